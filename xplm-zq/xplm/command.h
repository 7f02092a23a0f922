// Host commands: finding, creating and triggering them, and handling a command's phases.
//
// Main thread only. The host calls handlers also while we are inside our own
// `CommandRef::once`, `begin` or `end`, so a handler must not assume exclusive use of state
// that the caller holds.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <string_view>
#include <variant>

namespace xplm_zq::xplm::command {

// No text of its own: callers treat it as the absence of a command of that name.
struct CommandFindError {
    struct NotFound {
        std::string name;
    };
    struct NulError { };
    std::variant<NotFound, NulError> value;

    [[nodiscard]] std::string debug() const;
};

class CommandCreateError {
public:
    struct InvalidNameOrDescription { };
    struct CreationFailed {
        std::string name;
    };
    using Variant = std::variant<InvalidNameOrDescription, CreationFailed>;

    explicit CommandCreateError(Variant v)
        : m_value(std::move(v))
    {
    }
    [[nodiscard]] const Variant& value() const { return m_value; }
    [[nodiscard]] std::string message() const;
    [[nodiscard]] std::string debug() const;

private:
    Variant m_value;
};

// One host command handle; it owns nothing.
class CommandRef {
public:
    CommandRef() = default;
    explicit CommandRef(XPLMCommandRef handle)
        : m_handle(handle)
    {
    }
    [[nodiscard]] XPLMCommandRef handle() const { return m_handle; }
    bool operator==(const CommandRef&) const = default;

    [[nodiscard]] static std::expected<CommandRef, CommandFindError> find(std::string_view name);
    // Creates the command, or returns the existing one of that name.
    [[nodiscard]] static std::expected<CommandRef, CommandCreateError> create(std::string_view name,
                                                                              std::string_view description);

    void once() const;
    // Every begin must be balanced by an end.
    void begin() const;
    void end() const;

private:
    XPLMCommandRef m_handle = nullptr;
};

// The host's command phase, passed on unchanged: 0 begin, 1 continue, 2 end.
using CommandPhase = int;

// Returns true when the command was handled and the host should stop processing it.
using CommandCallback = std::function<bool(CommandPhase)>;

// A handler registered for one command. Registered by the factory, unregistered (with the
// same four values) by the destructor; a move transfers the registration.
class CommandHandler {
public:
    [[nodiscard]] static CommandHandler create(CommandRef command, bool before, CommandCallback callback);

    CommandHandler(CommandHandler&& other) noexcept;
    CommandHandler& operator=(CommandHandler&& other) noexcept;
    CommandHandler(const CommandHandler&) = delete;
    CommandHandler& operator=(const CommandHandler&) = delete;
    ~CommandHandler();

    [[nodiscard]] CommandRef command() const { return m_command; }
    [[nodiscard]] bool before() const { return m_before; }

private:
    struct CallbackData {
        CommandCallback callback;
    };
    CommandHandler(std::unique_ptr<CallbackData> data, CommandRef command, bool before);
    void release();

    std::unique_ptr<CallbackData> m_data; // the reference constant points here
    CommandRef m_command;
    bool m_before = false;

    friend int command_handler(XPLMCommandRef, XPLMCommandPhase, void*);
};

// The C callback handed to the host.
int command_handler(XPLMCommandRef command, XPLMCommandPhase phase, void* refcon);

} // namespace xplm_zq::xplm::command
