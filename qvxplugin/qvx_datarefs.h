// The plug-in's own commands and datarefs, under "tavrenko/quorvex/": twelve commands for its
// main actions (open windows, reload, switch logging, write files, rescan, clear the watch
// list) and five datarefs for its settings and the number of watched references. Anything
// may trigger the commands and write the datarefs: that is what they are for.
//
// Every callback holds only a weak reference to the plug-in object; once the object is gone,
// a command does nothing (and lets the host go on), a read gives 0 and a write does nothing.
// A callback can run inside our own use of the catalogue or the preferences (another
// plug-in's accessor, run by our value read, triggering a command): a command or a write that
// finds what it needs in use does its work at the next frame; a read answers from what it
// can take for reading, never waiting.
//
// All log records carry the target qvxplugin::qvx_datarefs.
#pragma once

#include "support/error.h"
#include "support/shared.h"
#include "xplm-zq/xplm/command.h"
#include "xplm-zq/xplm/data_access.h"

#include <string_view>
#include <variant>
#include <vector>

namespace qvxplugin {

class QVXPlugin;

// What an own command does when it begins.
using CommandAction = void (*)(const QVXPlugin& plugin);

// Creates the host command, enters its name into the catalogue and registers a handler that
// runs before the host's own handling. The handler acts on the begin phase only, skips its
// action (a DEBUG line) while the action is already running, and always lets the host go on.
// A name or description holding a NUL, or a command the host refuses, is the error and
// nothing else happens.
[[nodiscard]] support::Result<xplm_zq::xplm::command::CommandHandler>
make_command(std::string_view name, std::string_view description, const support::Shared<QVXPlugin>& plugin,
             CommandAction action);

// Owns every registration of the own commands and datarefs; released, it unregisters them,
// the last registered first.
class QVXDatarefs {
public:
    // Registers, in this order, commands 1 to 11, the datarefs update_rate, debug, trace and
    // color_scheme, the command watch_clear and the dataref watch_count; a name enters the
    // catalogue only once its registration succeeded. On a failure whatever was registered
    // is undone and the failure is the error.
    [[nodiscard]] static support::Result<QVXDatarefs> create(const support::Shared<QVXPlugin>& plugin);

    QVXDatarefs(QVXDatarefs&& other) noexcept = default;
    QVXDatarefs& operator=(QVXDatarefs&& other) noexcept;
    QVXDatarefs(const QVXDatarefs&) = delete;
    QVXDatarefs& operator=(const QVXDatarefs&) = delete;
    ~QVXDatarefs();

private:
    QVXDatarefs() = default;
    void release();

    using Registration = std::variant<xplm_zq::xplm::command::CommandHandler, xplm_zq::xplm::data_access::OwnedDataRef>;
    std::vector<Registration> m_registrations; // in registration order
};

} // namespace qvxplugin
