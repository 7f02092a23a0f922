// The dataref edit field over datarefs the substitute host and the messenger plug-in publish:
// what it shows and writes, its invalid look, focus, an array that shrinks under its fields,
// byte data, and a window without a clipboard.
#include "qvxplugin/ui/dataref_edit_field.h"
#include "simhost/messenger/messenger.h"
#include "simhost/testing/host_test.h"
#include "zqxp/clipboard/memory_clipboard.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qvxplugin::ui {
namespace {

using search::RefRecords;
using search::RefSource;
using zqxp::xplane_ui::KEY_FLAG_CONTROL;
using zqxp::xplane_ui::KEY_FLAG_DOWN;
namespace vk = zqxp::xplane_ui::widgets::vk;
namespace messenger = simhost::messenger;

const std::filesystem::path MESSENGER = SIMHOST_MESSENGER_XPL;

class EditField : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));
    }
    void TearDown() override
    {
        zqxp::font::release_fonts();
        HostTest::TearDown();
    }

    // The messenger, loaded, and where it keeps what its accessors were handed.
    messenger::Records& load_messenger()
    {
        auto id = host->load_plugin(MESSENGER);
        EXPECT_TRUE(id) << id.error().full();
        messenger::Records* records = nullptr;
        host->send_message_to(*id, XPLM_PLUGIN_XPLANE, messenger::RECORDS, &records);
        EXPECT_NE(records, nullptr);
        return *records;
    }
    support::Shared<search::RefRecord> record(const std::string& name)
    {
        auto made = (*catalogue.try_borrow_mut())->add(std::vector { name }, RefSource::XplaneNotification {});
        EXPECT_EQ(made.size(), 1u) << name;
        return made.at(0);
    }
    support::Shared<DatarefEditField> field(const std::string& name, std::optional<std::size_t> element = {})
    {
        return DatarefEditField::create_with_clipboard(record(name), element, catalogue, clipboard.handle);
    }
    // The catalogue's refresh, as the frame runs it, then the owner's update of each field.
    void refresh(std::initializer_list<support::Shared<DatarefEditField>> fields)
    {
        auto changed = (*catalogue.try_borrow())->update_values();
        (*catalogue.try_borrow_mut())->update_search(changed);
        for (const auto& f : fields)
            (*f.try_borrow_mut())->update();
    }
    // A key down through the edit field, its deferred actions (the submit) run.
    static void key(const support::Shared<DatarefEditField>& f, char32_t c, std::uint8_t virtual_key, int flags = 0)
    {
        auto response = (*f.try_borrow_mut())->key_press(c, flags | KEY_FLAG_DOWN, virtual_key);
        (void)std::move(response).evaluate();
    }
    static void type(const support::Shared<DatarefEditField>& f, std::string_view text)
    {
        for (char c : text)
            key(f, static_cast<char32_t>(c), 0);
    }
    // Focus, the whole text replaced by `text`, Return.
    static void enter(const support::Shared<DatarefEditField>& f, std::string_view text)
    {
        (*f.try_borrow_mut())->give_keyboard_focus();
        key(f, 0, vk::A, KEY_FLAG_CONTROL);
        type(f, text);
        key(f, '\r', vk::RETURN);
    }
    static const zqxp::xplane_ui::widgets::TextFieldWidget& text_field(const support::Shared<DatarefEditField>& f)
    {
        return **(*f.try_borrow())->text_field().try_borrow();
    }

    static auto text_field_mut(const support::Shared<DatarefEditField>& f)
    {
        return (*f.try_borrow())->text_field().try_borrow_mut();
    }

    zqxp::testing::GlRecorder gl;
    zqxp::testing::LogCapture log;
    zqxp::clipboard::MemoryClipboardHandles clipboard;
    support::Shared<RefRecords> catalogue = support::Shared<RefRecords>::make(RefRecords::create({}));
};

TEST_F(EditField, ShowsTheValueAndWritesOnlyWhatParses)
{
    auto f = field("simhost/fixture/float");
    EXPECT_EQ(text_field(f).contents(), "1.5");
    EXPECT_EQ(text_field(f).placeholder(), "New value");
    EXPECT_TRUE(text_field(f).is_editable());

    struct Row {
        const char* what;
        const char* typed;
        const char* host_value;
    };
    const Row rows[] = {
        { "letters: nothing written", "abc", "1.5" },
        { "a number", "2.5", "2.5" },
        { "a comma is no decimal point", "3,5", "2.5" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        enter(f, row.typed);
        EXPECT_EQ(host->dataref_text("simhost/fixture/float"), row.host_value);
        // The value the host kept, all selected, so the next key replaces it.
        EXPECT_EQ(text_field(f).contents(), row.host_value);
        EXPECT_EQ(text_field(f).selection_start(), 0u);
        EXPECT_EQ(text_field(f).selection_end(), std::string_view(row.host_value).size());
    }
}

TEST_F(EditField, TheSameTextSubmittedTwiceIsWrittenTwice)
{
    messenger::Records& records = load_messenger();
    auto f = field(messenger::FLOATS_DATAREF, 2);
    EXPECT_EQ(text_field(f).contents(), "2.5") << "element 2 alone";
    enter(f, "9");
    enter(f, "9");
    ASSERT_EQ(records.float_write_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(records.float_writes[i].offset, 2);
        EXPECT_EQ(records.float_writes[i].count, 1);
        EXPECT_EQ(records.float_writes[i].floats[0], 9.0f);
    }
}

TEST_F(EditField, InvalidLookFollowsTheTextFromTheFirstFocusOn)
{
    auto f = field("simhost/fixture/int");
    EXPECT_FALSE(text_field(f).is_invalid()) << "a valid value, as built";
    // A click gives the field the focus before it reaches it: still valid, not entry 20.
    (*f.try_borrow_mut())->give_keyboard_focus();
    EXPECT_FALSE(text_field(f).is_invalid());

    struct Row {
        const char* typed; // after Control+A
        bool invalid;
    };
    const Row rows[] = { { "2147483647", false }, { "2147483648", true }, { "-2147483648", false },
                         { "12a", true }, { "", true } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        key(f, 0, vk::A, KEY_FLAG_CONTROL);
        key(f, 0, vk::BACK);
        type(f, row.typed);
        EXPECT_EQ(text_field(f).is_invalid(), row.invalid);
    }
    // A focus walk into the field checks the text it holds again.
    (*f.try_borrow_mut())->remove_keyboard_focus();
    key(f, 0, vk::A, KEY_FLAG_CONTROL); // no focus: ignored
    (*text_field_mut(f))->set_contents("17");
    EXPECT_TRUE((*f.try_borrow_mut())->next_keyboard_focus());
    EXPECT_FALSE(text_field(f).is_invalid());
}

TEST_F(EditField, AReadOnlyFieldTakesNoFocusNorKeysButFollowsTheValue)
{
    auto f = field("simhost/fixture/int_read_only");
    auto& e = **f.try_borrow_mut();
    EXPECT_EQ(text_field(f).contents(), "7");
    EXPECT_FALSE(e.accepts_keyboard_focus()) << "a click gives it no focus";
    EXPECT_FALSE(e.next_keyboard_focus()) << "Tab walks past it";
    EXPECT_FALSE(e.previous_keyboard_focus());
    EXPECT_FALSE(e.has_keyboard_focus());
    ASSERT_TRUE(host->set_dataref("simhost/fixture/int_read_only", "8"));
    refresh({});
    e.update();
    EXPECT_EQ(text_field(f).contents(), "8");
}

TEST_F(EditField, AFocusedFieldKeepsItsTextWhileTheValueChanges)
{
    auto f = field("simhost/fixture/double");
    auto other = field("simhost/fixture/int");
    (*f.try_borrow_mut())->give_keyboard_focus();
    type(f, "4");
    const std::string typed = text_field(f).contents();
    ASSERT_TRUE(host->set_dataref("simhost/fixture/double", "6.5"));
    ASSERT_TRUE(host->set_dataref("simhost/fixture/int", "5"));
    refresh({ f, other });
    EXPECT_EQ(text_field(f).contents(), typed);
    EXPECT_EQ(text_field(other).contents(), "5") << "the field without focus follows";
    // Focus gone: the change seen meanwhile shows at the next refresh.
    (*f.try_borrow_mut())->remove_keyboard_focus();
    refresh({ f });
    EXPECT_EQ(text_field(f).contents(), "6.5");
    // Text typed and left with no change since: it stays until the value changes.
    (*f.try_borrow_mut())->give_keyboard_focus();
    type(f, "1");
    (*f.try_borrow_mut())->remove_keyboard_focus();
    refresh({ f });
    EXPECT_EQ(text_field(f).contents(), "16.5");
    ASSERT_TRUE(host->set_dataref("simhost/fixture/double", "7.25"));
    refresh({ f });
    EXPECT_EQ(text_field(f).contents(), "7.25");
}

// Fields made while the messenger's array had 8 elements; then it shrinks to 1. The
// accessor keeps every write it is handed and reads each element of it (AddressSanitizer).
TEST_F(EditField, AnArrayThatShrankGetsNothingBeyondItsLength)
{
    messenger::Records& records = load_messenger();
    auto first = field(messenger::FLOATS_DATAREF, 0);
    auto fifth = DatarefEditField::create_with_clipboard((*first.try_borrow())->record(), 4, catalogue,
                                                         clipboard.handle);
    EXPECT_EQ(text_field(fifth).contents(), "4.5");

    // Shrunk before the catalogue read it again: the field still shows 4.5; Return writes
    // nothing, because the owner says the element is gone.
    records.float_length = 1;
    (*fifth.try_borrow_mut())->give_keyboard_focus();
    key(fifth, 0, vk::A, KEY_FLAG_CONTROL);
    type(fifth, "9");
    key(fifth, '\r', vk::RETURN);
    EXPECT_EQ(records.float_write_count, 0);

    // Read again: the element beyond the length shows nothing and cannot be edited.
    (*fifth.try_borrow_mut())->remove_keyboard_focus();
    refresh({ first, fifth });
    EXPECT_EQ(text_field(fifth).contents(), "");
    EXPECT_FALSE(text_field(fifth).is_editable());
    EXPECT_FALSE((*fifth.try_borrow_mut())->next_keyboard_focus());
    (*fifth.try_borrow_mut())->submit();
    EXPECT_EQ(records.float_write_count, 0);
    EXPECT_EQ(text_field(first).contents(), "0.5");

    // Element 0 is still there.
    enter(first, "3");
    ASSERT_EQ(records.float_write_count, 1);
    EXPECT_EQ(records.float_writes[0].offset, 0);
    EXPECT_EQ(records.float_writes[0].count, 1);

    // Grown back: the field shows and edits its element again.
    records.float_length = 8;
    refresh({ fifth });
    EXPECT_EQ(text_field(fifth).contents(), "4.5");
    EXPECT_TRUE(text_field(fifth).is_editable());
}

// The messenger's 10 bytes hold "N12345" and four zeros.
TEST_F(EditField, ByteDataIsEditedUpToItsNulAndWrittenWithinItsLength)
{
    messenger::Records& records = load_messenger();
    auto f = field(messenger::BYTES_DATAREF, 0);
    EXPECT_EQ(text_field(f).contents(), "N12345") << "no padding in the text";

    (*f.try_borrow_mut())->give_keyboard_focus();
    key(f, 0, vk::END);
    type(f, "7");
    key(f, '\r', vk::RETURN);
    ASSERT_EQ(records.byte_write_count, 1);
    EXPECT_EQ(records.byte_writes[0].offset, 0);
    EXPECT_EQ(records.byte_writes[0].count, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(records.byte_writes[0].bytes), 8),
              std::string("N123457\0", 8));
    EXPECT_EQ(text_field(f).contents(), "N123457");

    struct Row {
        const char* what;
        std::string typed;
        int count;
        std::string written;
    };
    const Row rows[] = {
        { "shorter: the text and its zero", "N999", 5, std::string("N999\0", 5) },
        { "nine characters: the zero still fits", "ABCDEFGHI", 10, std::string("ABCDEFGHI\0", 10) },
        { "sixty characters: cut at the ten bytes held", std::string(60, 'x'), 10, std::string(10, 'x') },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int before = records.byte_write_count;
        enter(f, row.typed);
        ASSERT_EQ(records.byte_write_count, before + 1);
        const messenger::Write& w = records.byte_writes[before];
        EXPECT_EQ(w.offset, 0);
        EXPECT_EQ(w.count, row.count);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.bytes), static_cast<std::size_t>(w.count)), row.written);
    }
}

TEST_F(EditField, WithoutAClipboardTheFieldEditsAndCopyAndPasteSayWhy)
{
    // No X display: the process's clipboard cannot be opened.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    auto f = DatarefEditField::create(record("simhost/fixture/float"), std::nullopt, catalogue);
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);

    (*f.try_borrow_mut())->give_keyboard_focus();
    key(f, 0, vk::A, KEY_FLAG_CONTROL);
    key(f, 0, vk::C, KEY_FLAG_CONTROL);
    EXPECT_EQ(log.count("ERROR - Failed to set clipboard contents: Error creating clipboard"), 1);
    key(f, 0, vk::V, KEY_FLAG_CONTROL);
    EXPECT_EQ(log.count("ERROR - Error accessing clipboard contents: Error creating clipboard"), 1);
    EXPECT_EQ(text_field(f).contents(), "1.5");
    enter(f, "4.5");
    EXPECT_EQ(host->dataref_text("simhost/fixture/float"), "4.5");
}

} // namespace
} // namespace qvxplugin::ui
