/*
 * Finds, creates and triggers host commands and ties C++ callbacks to them. Names are turned into
 * C strings first, and a failed conversion or a null handle from the host comes back as an error
 * value. A CommandHandler keeps its callback in a heap record whose address the host holds as the
 * reference constant; the host calls command_handler, which gets from that address back to the
 * callback. The record must outlive the registration, so release() unregisters before it frees.
 */
#include "xplm-zq/xplm/command.h"

#include "support/barrier.h"
#include "support/conversion.h"

#include <fmt/format.h>

namespace xplm_zq::xplm::command {

std::string CommandFindError::debug() const
{
    if (auto* e = std::get_if<NotFound>(&value))
        return fmt::format("NotFound(\"{}\")", e->name);
    return "NulError";
}

std::string CommandCreateError::message() const
{
    if (auto* e = std::get_if<CreationFailed>(&m_value))
        return "command creation failed: `" + e->name + "`";
    return "Invalid name or description";
}

std::string CommandCreateError::debug() const
{
    if (auto* e = std::get_if<CreationFailed>(&m_value))
        return fmt::format("CreationFailed(\"{}\")", e->name);
    return "InvalidNameOrDescription";
}

std::expected<CommandRef, CommandFindError> CommandRef::find(std::string_view name)
{
    auto c_name = support::conversion::to_c_string(name);
    if (!c_name)
        return std::unexpected(CommandFindError { CommandFindError::NulError {} });
    XPLMCommandRef handle = XPLMFindCommand(c_name->c_str());
    if (!handle)
        return std::unexpected(CommandFindError { CommandFindError::NotFound { std::string(name) } });
    return CommandRef(handle);
}

std::expected<CommandRef, CommandCreateError> CommandRef::create(std::string_view name,
                                                                 std::string_view description)
{
    auto c_name = support::conversion::to_c_string(name);
    auto c_description = support::conversion::to_c_string(description);
    // A bad name and a bad description end in the same error, so one check covers both; the host
    // is called only when both conversions worked.
    if (!c_name || !c_description)
        return std::unexpected(CommandCreateError(CommandCreateError::InvalidNameOrDescription {}));
    XPLMCommandRef handle = XPLMCreateCommand(c_name->c_str(), c_description->c_str());
    if (!handle)
        return std::unexpected(CommandCreateError(CommandCreateError::CreationFailed { std::string(name) }));
    return CommandRef(handle);
}

void CommandRef::once() const { XPLMCommandOnce(m_handle); }
void CommandRef::begin() const { XPLMCommandBegin(m_handle); }
void CommandRef::end() const { XPLMCommandEnd(m_handle); }

int command_handler(XPLMCommandRef, XPLMCommandPhase phase, void* refcon)
{
    // 1 lets the host go on to the other handlers and its own handling: the answer that
    // leaves the command working when our side cannot take part (also for a null reference
    // constant, which we never register).
    return support::behind_barrier("command handler", 1, [&] {
        auto* data = static_cast<CommandHandler::CallbackData*>(refcon);
        if (!data || !data->callback)
            return 1;
        // The callback's answer is inverted for the host: true (handled) becomes 0, which stops
        // further processing, and false becomes 1.
        return data->callback(phase) ? 0 : 1;
    });
}

CommandHandler CommandHandler::create(CommandRef command, bool before, CommandCallback callback)
{
    auto data = std::make_unique<CallbackData>(CallbackData { std::move(callback) });
    // The host keeps the address of the heap record, not of the CommandHandler, so moving the
    // unique_ptr on return leaves the reference constant valid.
    XPLMRegisterCommandHandler(command.handle(), &command_handler, before ? 1 : 0, data.get());
    return CommandHandler(std::move(data), command, before);
}

CommandHandler::CommandHandler(std::unique_ptr<CallbackData> data, CommandRef command, bool before)
    : m_data(std::move(data))
    , m_command(command)
    , m_before(before)
{
}

// Taking m_data leaves the source with null, which release() reads as no registration, so the
// source's destructor unregisters nothing.
CommandHandler::CommandHandler(CommandHandler&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_command(other.m_command)
    , m_before(other.m_before)
{
}

CommandHandler& CommandHandler::operator=(CommandHandler&& other) noexcept
{
    if (this != &other) {
        // The registration held so far must go before m_data is overwritten; otherwise its record
        // would be freed while the host still points at it.
        release();
        m_data = std::move(other.m_data);
        m_command = other.m_command;
        m_before = other.m_before;
    }
    return *this;
}

CommandHandler::~CommandHandler() { release(); }

void CommandHandler::release()
{
    if (!m_data)
        return;
    XPLMUnregisterCommandHandler(m_command.handle(), &command_handler, m_before ? 1 : 0, m_data.get());
    m_data.reset();
}

} // namespace xplm_zq::xplm::command
