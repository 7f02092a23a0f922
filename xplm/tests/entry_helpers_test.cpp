// The entry layer's helpers on their own: identity texts into host buffers, and the store.
#include "xplm/internal.h"
#include "xplm/plugin/store.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(CopyToCBuffer, CutsChecksAndLeavesTheRestAlone)
{
    struct Row {
        const char* name;
        std::string text;
        std::string copied; // what the buffer starts with, before its NUL
    };
    // The last two rows fix the order of work: the cut to 255 bytes comes before the search for a
    // NUL, so one at byte 255 does no harm while one at byte 4 rejects the whole text.
    const Row rows[] = {
        { "short", "Quorvex", "Quorvex" },
        { "empty", "", "" },
        { "exactly 255", std::string(255, 'a'), std::string(255, 'a') },
        { "300 cut to 255", std::string(300, 'b'), std::string(255, 'b') },
        { "NUL inside", std::string("Quor\0vex", 8), "<invalid>" },
        { "NUL beyond the cut is cut away", std::string(255, 'c') + std::string(1, '\0'), std::string(255, 'c') },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::array<char, 256> buffer;
        // A zeroed buffer would hide both a missing NUL and needless padding.
        buffer.fill('x');
        xplm::internal::copy_to_c_buffer(row.text, buffer);
        EXPECT_EQ(std::string(buffer.data(), row.copied.size()), row.copied);
        EXPECT_EQ(buffer[row.copied.size()], '\0');
        // For Quorvex the NUL is at byte 7, and bytes 8 to 255 must still hold the filler.
        for (std::size_t i = row.copied.size() + 1; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 'x') << "byte " << i << " was touched";
    }
}

// The name tells entries with the same id apart, which the id alone cannot.
class Named final : public xplm::plugin::Plugin {
public:
    explicit Named(std::string name)
        : m_name(std::move(name))
    {
    }
    xplm::plugin::PluginInfo info() override { return { m_name, "", "" }; }

private:
    std::string m_name;
};

TEST(PluginDataStore, FirstEntryWinsAndRemovalTakesEveryEntryOfTheId)
{
    xplm::plugin::PluginDataStore store;
    const auto entry = [](const char* name) {
        xplm::plugin::PluginData data;
        data.plugin = std::make_unique<Named>(name);
        return data;
    };
    // The two entries for 3 are not adjacent, so removal has to scan the whole store and close the
    // gaps around 5.
    store.insert(3, entry("first of 3"));
    store.insert(5, entry("only 5"));
    store.insert(3, entry("second of 3"));
    store.insert(7, entry("only 7"));

    ASSERT_NE(store.find(3), nullptr);
    EXPECT_EQ(store.find(3)->data.plugin->info().name, "first of 3");
    EXPECT_EQ(store.find(9), nullptr);

    // Takes ownership of both entries, so their plug-in objects live on until the test ends.
    auto removed = store.remove(3);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.find(3), nullptr);
    EXPECT_EQ(store.find(5)->data.plugin->info().name, "only 5");
    EXPECT_EQ(store.find(7)->data.plugin->info().name, "only 7");
}

} // namespace
