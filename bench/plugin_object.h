// A plug-in object of a benchmark's own, on an empty catalogue, for windows that hold it
// (weakly) and call into it. It never writes its files when released. A part that cannot be
// made ends the benchmark with the reason, under the benchmark's name.
#pragma once

#include "qvxplugin/plugin.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace bench {

inline support::Shared<qvxplugin::QVXPlugin> make_plugin_object(const char* bench_name,
                                                                 const std::filesystem::path& prefs_path)
{
    auto scanner = qvxplugin::ThreadedScanner::create();
    if (!scanner) {
        std::fprintf(stderr, "%s: %s\n", bench_name, scanner.error().full().c_str());
        std::exit(1);
    }
    auto plugin = qvxplugin::QVXPlugin::create(qvxplugin::QVXPlugin::Parts {
        .prefs_path = prefs_path,
        .prefs = {},
        .refs = support::Shared<qvxplugin::search::RefRecords>::make(qvxplugin::search::RefRecords::create({})),
        .scanner = support::Shared<qvxplugin::ThreadedScanner>::make(std::move(*scanner)),
        .plugin_watcher = std::nullopt,
        .plugin_events = std::nullopt,
        .prefs_watcher = std::nullopt,
        .prefs_events = std::nullopt,
    });
    (*plugin.try_borrow_mut())->discard_on_release();
    return plugin;
}

} // namespace bench
