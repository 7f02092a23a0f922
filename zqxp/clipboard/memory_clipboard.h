// MemoryClipboard: a clipboard that lives in memory, for tests of what cuts, copies and
// pastes; either direction can be made to fail with a given error text.
#pragma once

#include "zqxp/clipboard/clipboard.h"

#include <optional>
#include <string>
#include <utility>

namespace zqxp::clipboard {

class MemoryClipboard final : public Clipboard {
public:
    support::Result<void> set_text(std::string_view text) override
    {
        ++writes;
        if (write_error)
            return support::make_error(*write_error);
        this->text = std::string(text);
        return {};
    }
    support::Result<std::string> get_text() override
    {
        ++reads;
        if (read_error)
            return support::make_error(*read_error);
        if (!text)
            return support::make_error("the clipboard holds no text");
        return *text;
    }

    std::optional<std::string> text;        // none: the clipboard is empty
    std::optional<std::string> write_error; // set_text fails with it
    std::optional<std::string> read_error;  // get_text fails with it
    int writes = 0;
    int reads = 0;
};

// A clipboard handle and a typed handle on the same fake.
struct MemoryClipboardHandles {
    support::Shared<MemoryClipboard> fake = support::Shared<MemoryClipboard>::make();
    SharedClipboard handle = fake;
};

} // namespace zqxp::clipboard
