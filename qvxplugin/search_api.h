// The search request: another plug-in searches the catalogue without a window by sending
// message 0x51565853 ("QVXS") with a pointer to a `SearchRequest`. The answer is
// synchronous: when the sender's XPLMSendMessageToPlugin returns, `result` holds the number
// of matches (or -2 for a request that cannot be served) and the callback has been called
// once for each match it is told about.
//
//     void on_name(void* user_data, const char* name) { … }   // valid during the call only
//     SearchRequest request { .size = sizeof(SearchRequest), .flags = 0x003,
//                             .user_data = &mine, .callback = on_name, .query = "sim/cockpit2 -fuel" };
//     XPLMSendMessageToPlugin(quorvex, 0x51565853, &request);
//
// `flags`: 0x001 datarefs, 0x002 commands (at least one), 0x100 case-sensitive, 0x200 only
// recent changes, 0x400 only recent big changes (not both), 0x800 the terms are regular
// expressions; other bits are ignored. The query is the search window's text: terms split at
// white space, "-term" excludes; bytes that are not UTF-8 are searched as U+FFFD.
//
// What a sender should know:
// - Any plug-in may send a request; senders are not checked.
// - `result` counts every match, also datarefs withheld because an ignore list named them
//   and their value was never read: those get no callback, so the callback may run fewer
//   times than `result` says. A dataref and a command of one name are one match.
// - A callback may send further messages to this plug-in (another request, a name to
//   register); names it registers do not appear in the running request. A callback that
//   throws ends the answer there (the rest get no callback).
// - A request that arrives while the catalogue is being changed (sent from a dataref
//   accessor that the catalogue's own read has run) answers -2.
// - A request answers at once, whatever it asks: one of more than MAX_TERMS terms, or sent
//   from inside callbacks nested more than MAX_NESTING requests deep, answers -2 (a DEBUG
//   line says why).
// - The record is read and written byte-wise, so it need not be aligned. Pointers inside a
//   request that do not point where they should are beyond what this can check.
//
// All log records carry the target qvxplugin::search_api.
#pragma once

#include "qvxplugin/search/ref_records.h"
#include "support/shared.h"

#include <cstddef>
#include <cstdint>

namespace qvxplugin::search_api {

// The message id, the letters "QVXS" read as a big-endian number.
inline constexpr std::uint32_t SEARCH_MESSAGE = 0x51565853;

using SearchCallback = void (*)(void* user_data, const char* name);

// The record shared with other plug-ins: 40 bytes, native (little-endian) byte order,
// filled by the sender except `result`. Its layout is fixed for x86-64 Linux and macOS.
struct SearchRequest {
    std::uint32_t size;     // must be 40
    std::uint32_t flags;    // SearchFlags
    void* user_data;        // handed back unchanged to the callback
    SearchCallback callback; // once per reported match, or null for the count alone
    const char* query;      // NUL-terminated
    std::int32_t result;    // written here: the number of matches, or INVALID_REQUEST
    std::uint32_t padding;  // neither read nor written
};
static_assert(sizeof(SearchRequest) == 40);
static_assert(offsetof(SearchRequest, size) == 0);
static_assert(offsetof(SearchRequest, flags) == 4);
static_assert(offsetof(SearchRequest, user_data) == 8);
static_assert(offsetof(SearchRequest, callback) == 16);
static_assert(offsetof(SearchRequest, query) == 24);
static_assert(offsetof(SearchRequest, result) == 32);

namespace SearchFlags {
inline constexpr std::uint32_t DATAREFS = 0x001;
inline constexpr std::uint32_t COMMANDS = 0x002;
inline constexpr std::uint32_t CASE_SENSITIVE = 0x100;
inline constexpr std::uint32_t ALL_CHANGES = 0x200;
inline constexpr std::uint32_t BIG_CHANGES = 0x400;
inline constexpr std::uint32_t REGEX = 0x800;
} // namespace SearchFlags

inline constexpr std::int32_t INVALID_REQUEST = -2;

// The most terms ("-term" included) one request may have: every term is tried on every
// record, so more would hold up the simulator's frame.
inline constexpr std::size_t MAX_TERMS = 256;
// The most requests that may be running at once, each sent from a callback of the one
// before: the ninth answers -2 instead of going deeper into the sender's stack.
inline constexpr int MAX_NESTING = 8;

// Answers the request that `parameter` (the message's parameter) points to, over
// `catalogue`, whose handle is kept for the whole call so that a callback that releases the
// plug-in object cannot take the catalogue away mid-answer (the caller keeps its own handle
// on the plug-in object for the same reason). A null parameter is ignored (a DEBUG line).
// Never throws.
void perform_search_from_message(std::intptr_t parameter, support::Shared<search::RefRecords> catalogue) noexcept;

} // namespace qvxplugin::search_api
