// simhost: runs X-Plane plug-ins inside the substitute host.
//
//   simhost --xplane <folder> --plugin <file.xpl> [--plugin …] [--script <file>] [--frames N]
//           [--screenshot <png>] [--log-dir <dir>] [--fake-plugin <signature>[=<folder>]]
//           [--synthetic-datarefs N] [--synthetic-commands N] [--pixels-per-boxel S]
//           [--language N] [--xplane-version N]
//
// --language is the code XPLMGetLanguage answers (5 is Spanish), --xplane-version the version
// XPLMGetVersions answers (11xxx for X-Plane 11, 12xxx for X-Plane 12).
//
// --pixels-per-boxel runs the display at X-Plane's UI scale S and writes it into the
// X-Plane folder's Miscellaneous.prf, where the plug-in reads it: give it a scratch copy.
//
// Loads the plug-ins, runs the script (scenario.h), then N more frames (10 without a script),
// writes the screenshot, and unloads everything. Exit status: 0 when all went well, 1 when
// an expectation or a step failed or a plug-in did not start, 2 for bad arguments or a
// plug-in that could not be loaded.
//
// A fake plug-in (--fake-plugin) gets a stand-in binary under the X-Plane folder's
// Resources/plugins/, in a folder named after its signature or the one given after "=" (the
// last "=" of the value): run the host on a copy of the sample folder (scripts/sample-xplane).
#include "simhost/context.h"
#include "simhost/host.h"
#include "simhost/scenario.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::filesystem::path xplane = "examples/xplane";
    std::vector<std::filesystem::path> plugins;
    std::optional<std::filesystem::path> script;
    std::optional<int> frames;
    std::optional<std::filesystem::path> screenshot;
    std::filesystem::path log_dir;
    std::vector<std::string> fakes;
    int synthetic_datarefs = 0;
    int synthetic_commands = 0;
    std::optional<float> pixels_per_boxel;
    std::optional<int> language;
    std::optional<int> xplane_version;
};

constexpr const char* USAGE =
    "usage: simhost --xplane <folder> --plugin <file.xpl> [--plugin <file.xpl>]... [--script <file>]\n"
    "               [--frames N] [--screenshot <png>] [--log-dir <dir>] [--fake-plugin <signature>[=<folder>]]\n"
    "               [--synthetic-datarefs N] [--synthetic-commands N] [--pixels-per-boxel S]\n"
    "               [--language N] [--xplane-version N]\n";

// A whole number from 0 to `max`; nullopt (with a line on stderr) for anything else.
std::optional<int> count_option(const std::string& option, const std::string& value, long max)
{
    char* end = nullptr;
    long n = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end || n < 0 || n > max) {
        std::fprintf(stderr, "simhost: %s wants a count from 0 to %ld, not %s\n", option.c_str(), max, value.c_str());
        return std::nullopt;
    }
    return static_cast<int>(n);
}

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return std::nullopt;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "simhost: %s needs a value\n", arg.c_str());
            return std::nullopt;
        }
        std::string value = argv[++i];
        if (arg == "--xplane")
            options.xplane = value;
        else if (arg == "--plugin")
            options.plugins.emplace_back(value);
        else if (arg == "--script")
            options.script = value;
        else if (arg == "--screenshot")
            options.screenshot = value;
        else if (arg == "--log-dir")
            options.log_dir = value;
        else if (arg == "--fake-plugin")
            options.fakes.push_back(value);
        else if (arg == "--pixels-per-boxel") {
            float scale = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
            if (value.empty() || ec != std::errc {} || end != value.data() + value.size() || !(scale >= 0.5f && scale <= 4.0f)) {
                std::fprintf(stderr, "simhost: --pixels-per-boxel wants a scale from 0.5 to 4, not %s\n", value.c_str());
                return std::nullopt;
            }
            options.pixels_per_boxel = scale;
        }
        else if (arg == "--language" || arg == "--xplane-version") {
            auto n = count_option(arg, value, arg == "--language" ? 100 : 999'999);
            if (!n)
                return std::nullopt;
            (arg == "--language" ? options.language : options.xplane_version) = *n;
        }
        else if (arg == "--frames" || arg == "--synthetic-datarefs" || arg == "--synthetic-commands") {
            auto n = count_option(arg, value, arg == "--frames" ? 1'000'000 : simhost::MAX_SYNTHETIC);
            if (!n)
                return std::nullopt;
            if (arg == "--frames")
                options.frames = *n;
            else
                (arg == "--synthetic-datarefs" ? options.synthetic_datarefs : options.synthetic_commands) = *n;
        } else {
            std::fprintf(stderr, "simhost: unknown option %s\n", arg.c_str());
            return std::nullopt;
        }
    }
    return options;
}

int run(const Options& options)
{
    simhost::HostConfig config;
    config.xplane_folder = options.xplane;
    config.log_folder = options.log_dir;
    config.synthetic_datarefs = options.synthetic_datarefs;
    config.synthetic_commands = options.synthetic_commands;
    if (options.language)
        config.language = *options.language;
    if (options.xplane_version)
        config.xplane_version = *options.xplane_version;
    if (!std::filesystem::is_directory(options.xplane)) {
        std::fprintf(stderr, "simhost: %s is not a folder\n", options.xplane.c_str());
        return 2;
    }
    if (options.pixels_per_boxel) {
        config.display.pixels_per_boxel = *options.pixels_per_boxel;
        if (auto written = simhost::write_pixel_multiplier(options.xplane, *options.pixels_per_boxel); !written) {
            std::fprintf(stderr, "simhost: %s\n", written.error().full().c_str());
            return 2;
        }
    }
    for (const auto& value : options.fakes) {
        auto split = value.rfind('=');
        std::string signature = value.substr(0, split);
        std::string folder = split == std::string::npos ? std::string() : value.substr(split + 1);
        auto fake = simhost::make_fake_plugin(options.xplane, signature, signature, "A fake plug-in", folder);
        if (!fake) {
            std::fprintf(stderr, "simhost: %s\n", fake.error().full().c_str());
            return 2;
        }
        config.fake_plugins.push_back(std::move(*fake));
    }
    if (options.language || options.xplane_version)
        std::fprintf(stderr, "simhost: as X-Plane %d, language %d\n", config.xplane_version, config.language);
    simhost::Host host(std::move(config));
    int status = 0;

    for (const auto& path : options.plugins) {
        auto id = host.load_plugin(path);
        if (!id) {
            std::fprintf(stderr, "simhost: %s\n", id.error().full().c_str());
            return 2;
        }
        auto identity = host.plugin_identity(*id);
        std::fprintf(stderr, "simhost: loaded %s as plug-in %d: \"%s\" (%s)\n", path.c_str(), *id,
                     identity->name.c_str(), identity->signature.c_str());
        if (identity->start_result != 1 || identity->enable_result != 1) {
            std::fprintf(stderr, "simhost: plug-in %d did not %s\n", *id, identity->start_result != 1 ? "start" : "enable");
            status = 1;
        }
    }

    if (options.script && status == 0) {
        std::ifstream in(*options.script);
        if (!in) {
            std::fprintf(stderr, "simhost: cannot read the script %s\n", options.script->c_str());
            return 2;
        }
        if (auto result = simhost::run_script(host, in, options.script->string()); !result) {
            std::fprintf(stderr, "simhost: %s\n", result.error().full().c_str());
            status = 1;
        }
    }

    host.run_frames(options.frames.value_or(options.script ? 0 : 10));
    if (options.screenshot) {
        if (host.frame_count() == 0)
            host.run_frames(1); // something must have been drawn
        std::error_code ec;
        if (options.screenshot->has_parent_path())
            std::filesystem::create_directories(options.screenshot->parent_path(), ec);
        if (!simhost::display::save_screenshot(*options.screenshot)) {
            std::fprintf(stderr, "simhost: could not write the screenshot %s\n", options.screenshot->c_str());
            status = 1;
        }
    }
    std::fprintf(stderr, "simhost: %lld frames; log in %s\n", static_cast<long long>(host.frame_count()),
                 host.log_path().c_str());
    if (int off_main = simhost::off_main_thread_calls())
        std::fprintf(stderr, "simhost: %d XPLM calls came from other threads than the main one\n", off_main);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    auto options = parse(argc, argv);
    if (!options) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    try {
        return run(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simhost: %s\n", e.what());
        return 2;
    }
}
