// Reference sources: their order, debugging text, hashing, and descriptions in both
// languages, with the host's language and plug-in list behind them.
#include "qvxplugin/l10n/language.h"
#include "qvxplugin/search/ref_source.h"
#include "qvxplugin/tests/search_fixture.h"

#include <algorithm>
#include <unordered_set>

namespace qvxplugin::search::testing {
namespace {

using S = RefSource;
using O = xplane_parse::obj::Obj8RefSourceOwned;
using xplm_zq::xplm::plugin::Plugin;

// One of every kind, in order, each with a payload that a second value of its kind follows.
std::vector<RefSource> one_of_each()
{
    // The order here has to be that of the alternatives in S::Variant. The order test compares
    // neighbours and the hash test counts the values, so a new kind needs its own entry at its own
    // place.
    return {
        S::IgnoreBuiltin {},
        S::IgnoreList { "/a/b.txt" },
        S::DeprecatedDatarefList { "/x/DataRefs.txt" },
        S::DeprecationOverride {},
        S::Quorvex {},
        S::UserMessage { Plugin(7) },
        S::XplaneNotification {},
        S::XplaneKeyBinding { "/p/X-Plane Keys.prf", { KeyModifier::Shift, KeyModifier::Control }, "A" },
        S::XplaneJoystickButtonBinding { "/p/j.prf" },
        S::XplaneJoystickAxisBinding { "/p/j.prf" },
        S::File { "/a/a.txt" },
        S::Obj8 { "/o/a.obj", O { O::ManipulatorDataref { "Flaps" } } },
        S::Snd { "/s/a.snd", "" },
        S::PssFile { "/e/a.pss" },
        S::PssEmitter { "/e/a.pss", "smoke" },
    };
}

TEST(RefSourceTest, OrderKindFirstThenFieldByField)
{
    const auto all = one_of_each();
    // Stops the test when a kind has no entry in one_of_each(), since the loop below would pass
    // without ever comparing that kind.
    ASSERT_EQ(all.size(), std::variant_size_v<S::Variant>);
    // Neighbours are enough because the order is transitive: 15 kinds give 14 pairs. Writing i + 1
    // < size() instead of i < size() - 1 avoids unsigned wrap-around on an empty list.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        SCOPED_TRACE(debug_text(all[i]));
        EXPECT_LT(all[i], all[i + 1]) << "kind " << i << " before kind " << i + 1;
    }

    struct Row {
        const char* what;
        RefSource a, b;
        std::strong_ordering expected;
    };
    // Several rows separate rules that are easily confused. As text, "/a/b-c" comes before
    // "/a/b/c" because '-' is 0x2d and '/' is 0x2f; by component, "b" is a prefix of "b-c", so
    // "/a/b/c" is less. Byte 0xc3 read as a signed char is -61 and would come before 'z'. Plug-in
    // id -1 read as unsigned would come after 3. In "/a//b/" a std::filesystem::path iterates over
    // an empty last component, which must not count here.
    const Row rows[] = {
        { "kind before path", S::IgnoreList { "/a/b.txt" }, S::File { "/a/a.txt" }, std::strong_ordering::less },
        { "paths", S::File { "/a/a.txt" }, S::File { "/a/b.txt" }, std::strong_ordering::less },
        { "component prefix", S::File { "/a/b" }, S::File { "/a/b/c" }, std::strong_ordering::less },
        { "by component, not by text", S::File { "/a/b/c" }, S::File { "/a/b-c" }, std::strong_ordering::less },
        { "doubled separator", S::File { "/a//b/" }, S::File { "/a/b" }, std::strong_ordering::equal },
        { "unsigned bytes", S::File { "/z" }, S::File { "/\xc3\xa9" }, std::strong_ordering::less },
        { "plug-in ids signed", S::UserMessage { Plugin(-1) }, S::UserMessage { Plugin(3) },
          std::strong_ordering::less },
        { "modifiers before key", S::XplaneKeyBinding { "/k", { KeyModifier::Shift }, "Z" },
          S::XplaneKeyBinding { "/k", { KeyModifier::Control }, "A" }, std::strong_ordering::less },
        { "shorter modifier list", S::XplaneKeyBinding { "/k", { KeyModifier::Shift }, "A" },
          S::XplaneKeyBinding { "/k", { KeyModifier::Shift, KeyModifier::Shift }, "A" }, std::strong_ordering::less },
        { "keys", S::XplaneKeyBinding { "/k", {}, "A" }, S::XplaneKeyBinding { "/k", {}, "B" },
          std::strong_ordering::less },
        { "obj8 kinds", S::Obj8 { "/o", O { O::LightDataref {} } }, S::Obj8 { "/o", O { O::AnimationDataref {} } },
          std::strong_ordering::less },
        { "obj8 tooltips", S::Obj8 { "/o", O { O::ManipulatorCommand { "b" } } },
          S::Obj8 { "/o", O { O::ManipulatorCommand { "a" } } }, std::strong_ordering::greater },
        { "obj8 path first", S::Obj8 { "/a", O { O::ManipulatorCommand { "z" } } },
          S::Obj8 { "/b", O { O::IceDataref {} } }, std::strong_ordering::less },
        { "events", S::Snd { "/s", "" }, S::Snd { "/s", "a" }, std::strong_ordering::less },
        { "emitters", S::PssEmitter { "/e", "b" }, S::PssEmitter { "/e", "a" }, std::strong_ordering::greater },
        { "unit kinds", S::Quorvex {}, S::Quorvex {}, std::strong_ordering::equal },
    };
    std::unordered_set<RefSource> set;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.a <=> row.b, row.expected);
        // 0 <=> x turns an ordering round: less becomes greater and equal stays equal. Swapping
        // the operands must give exactly that.
        EXPECT_EQ(row.b <=> row.a, 0 <=> (row.a <=> row.b));
        // Equality must agree with the ordering, or sorted and hashed containers would disagree
        // about which sources are the same.
        EXPECT_EQ(row.a == row.b, row.expected == 0);
        if (row.expected == 0) {
            // Only equal values must hash alike; unequal ones may collide, so they are not
            // checked. The row that matters most is "/a//b/" against "/a/b": two spellings of one
            // path must land in the same bucket.
            EXPECT_EQ(std::hash<RefSource> {}(row.a), std::hash<RefSource> {}(row.b));
        }
    }
    // The two loops build separate values, so the second pass tests equality by content. The set
    // holds 15 entries after the first pass and must still hold 15, not 30, after the second.
    for (const auto& s : one_of_each())
        set.insert(s);
    for (const auto& s : one_of_each())
        set.insert(s); // a copy is the same key
    EXPECT_EQ(set.size(), std::variant_size_v<S::Variant>);
}

TEST(RefSourceTest, DebugText)
{
    struct Row {
        RefSource source;
        const char* expected;
    };
    // Three shapes occur: a bare name for kinds without payload, parentheses round a single
    // unnamed value, and braces with field names. Strings are quoted and escaped: the emitter
    // "tab\t" holds a real tab, while the raw string expects a backslash and a t. An empty
    // modifier list still prints as [].
    const Row rows[] = {
        { S::IgnoreBuiltin {}, "IgnoreBuiltin" },
        { S::IgnoreList { "/x/qvx_ignore.txt" }, R"(IgnoreList("/x/qvx_ignore.txt"))" },
        { S::DeprecatedDatarefList { "/x/DataRefs.txt" }, R"(DeprecatedDatarefList("/x/DataRefs.txt"))" },
        { S::DeprecationOverride {}, "DeprecationOverride" },
        { S::Quorvex {}, "Quorvex" },
        { S::UserMessage { Plugin(7) }, "UserMessage(Plugin { plugin_id: 7 })" },
        { S::XplaneNotification {}, "XplaneNotification" },
        { S::XplaneKeyBinding { "/p/k.prf", { KeyModifier::Shift, KeyModifier::Option }, "F1" },
          R"(XplaneKeyBinding { path: "/p/k.prf", modifiers: [Shift, Option], key: "F1" })" },
        { S::XplaneKeyBinding { "/p/k.prf", {}, "\"" }, R"(XplaneKeyBinding { path: "/p/k.prf", modifiers: [], key: "\"" })" },
        { S::XplaneJoystickButtonBinding { "/j" }, R"(XplaneJoystickButtonBinding { path: "/j" })" },
        { S::XplaneJoystickAxisBinding { "/j" }, R"(XplaneJoystickAxisBinding { path: "/j" })" },
        { S::File { "/a \"b\"\\c" }, R"(File("/a \"b\"\\c"))" },
        { S::Obj8 { "/o.obj", O { O::IceDataref {} } }, R"(Obj8 { path: "/o.obj", source: IceDataref })" },
        { S::Obj8 { "/o.obj", O { O::ManipulatorCommand { "Flaps" } } },
          R"(Obj8 { path: "/o.obj", source: ManipulatorCommand { tooltip: "Flaps" } })" },
        { S::Snd { "/s.snd", "rain" }, R"(Snd { path: "/s.snd", event: "rain" })" },
        { S::PssFile { "/e.pss" }, R"(PssFile { path: "/e.pss" })" },
        { S::PssEmitter { "/e.pss", "tab\t" }, R"(PssEmitter { path: "/e.pss", emitter: "tab\t" })" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(debug_text(row.source), row.expected);
        // The fmt formatter must give the same text as debug_text, so log lines can use either.
        EXPECT_EQ(fmt::format("{}", row.source), row.expected);
    }
}

class DescriptionTest : public SearchHostTest {
protected:
    simhost::HostConfig config() override
    {
        // The base configuration comes first because the fake plug-ins below are created inside
        // its X-Plane folder.
        auto c = SearchHostTest::config();
        // The member is read when config() runs. A derived fixture that wants another language
        // must set it before the host is configured; a later change does not reach this
        // configuration.
        c.language = language;
        c.fake_plugins = { simhost::make_fake_plugin(c.xplane_folder, "Sender", "com.example.sender", "Sends names")
                               .value(),
                           simhost::fake_plugin_with_bad_description(c.xplane_folder).value() };
        return c;
    }
    int language = xplm_Language_English;
};

TEST_F(DescriptionTest, EveryKindInBothLanguages)
{
    // The host gives out the ids, so they are looked up by signature rather than written as
    // numbers.
    const XPLMPluginID sender = host->find_plugin("com.example.sender").value();
    const XPLMPluginID broken = host->find_plugin("com.example.broken_text").value();
    struct Row {
        RefSource source;
        const char* en;
        const char* es;
    };
    // Paths never appear in a description, so the shortest ones will do. An empty tooltip or event
    // name reads "unnamed". In Spanish the modifier names are translated (Shift becomes Mayús),
    // but the details in brackets such as "manip:" and "event:" stay English, and so does the
    // whole deprecation override text.
    const Row rows[] = {
        { S::IgnoreBuiltin {}, "Ignore list (built-in)", "Datarefs ignorados integrados" },
        { S::IgnoreList { "/i" }, "Ignore list", "Datarefs ignorados" },
        { S::DeprecatedDatarefList { "/d" }, "Deprecated datarefs", "Datarefs obsoletos" },
        { S::DeprecationOverride {}, "Deprecation override clicked", "Deprecation override clicked" },
        { S::Quorvex {}, "Quorvex internal", "Integrado en Quorvex" },
        { S::UserMessage { Plugin(sender) }, "Plugin message from com.example.sender",
          "Mensaje del plugin de com.example.sender" },
        { S::XplaneNotification {}, "X-Plane message", "Mensaje de X-Plane" },
        { S::XplaneKeyBinding { "/k", { KeyModifier::Shift, KeyModifier::Control }, "A" }, "Key binding (Shift-Ctrl-A)",
          "Asignación de tecla (Mayús-Ctrl-A)" },
        { S::XplaneKeyBinding { "/k", {}, "F1" }, "Key binding (F1)", "Asignación de tecla (F1)" },
        { S::XplaneJoystickButtonBinding { "/j" }, "Joystick button", "Botón del joystick" },
        { S::XplaneJoystickAxisBinding { "/j" }, "Joystick axis", "Eje del joystick" },
        { S::File { "/f" }, "File", "Archivo" },
        { S::Obj8 { "/o", O { O::IceDataref {} } }, "OBJ8 file (ice)", "Archivo OBJ8 (ice)" },
        { S::Obj8 { "/o", O { O::LightDataref {} } }, "OBJ8 file (light)", "Archivo OBJ8 (light)" },
        { S::Obj8 { "/o", O { O::AnimationDataref {} } }, "OBJ8 file (animation)", "Archivo OBJ8 (animation)" },
        { S::Obj8 { "/o", O { O::ManipulatorDataref { "" } } }, "OBJ8 file (manip: unnamed)",
          "Archivo OBJ8 (manip: unnamed)" },
        { S::Obj8 { "/o", O { O::ManipulatorCommand { "Flaps" } } }, "OBJ8 file (manip: Flaps)",
          "Archivo OBJ8 (manip: Flaps)" },
        { S::Snd { "/s", "" }, "Sound file (event: unnamed)", "Archivo de sonido (event: unnamed)" },
        { S::Snd { "/s", "rain" }, "Sound file (event: rain)", "Archivo de sonido (event: rain)" },
        { S::PssFile { "/p" }, "Particle system", "Sistema de partículas" },
        { S::PssEmitter { "/p", "smoke" }, "Particle system (emitter: smoke)",
          "Sistema de partículas (emitter: smoke)" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(debug_text(row.source));
        // Without an argument the description follows the host's language, which this fixture
        // leaves at English. The next two calls name a language and must not depend on the host's.
        EXPECT_EQ(row.source.description(), row.en) << "the host's language, English";
        EXPECT_EQ(row.source.description("en"), row.en);
        EXPECT_EQ(row.source.description("es"), row.es);
    }
    // A plug-in whose texts the host cannot give as UTF-8, or one that is gone, is named
    // by its id.
    EXPECT_EQ(S(S::UserMessage { Plugin(broken) }).description(),
              "Plugin message from plugin " + std::to_string(broken));
    EXPECT_EQ(S(S::UserMessage { Plugin(999) }).description(), "Plugin message from plugin 999");
}

class SpanishHostTest : public DescriptionTest {
protected:
    void SetUp() override
    {
        // This has to come before the base SetUp, because config() copies the member into the
        // host's configuration.
        language = xplm_Language_Spanish;
        DescriptionTest::SetUp();
    }
};

TEST_F(SpanishHostTest, TheHostsLanguageIsAskedAtEveryDescription)
{
    EXPECT_EQ(l10n::current_language_tag(), "es");
    EXPECT_EQ(S(S::File { "/f" }).description(), "Archivo");
    // A text without a translation comes out in English on a Spanish host, not empty.
    EXPECT_EQ(S(S::DeprecationOverride {}).description(), "Deprecation override clicked");
}

class LanguageTagTest : public simhost::testing::HostFixture { };

TEST_F(LanguageTagTest, OnlySpanishGivesSpanish)
{
    // Unknown and 99 stand for codes with no language of their own, French and Chinese for real
    // languages without texts here. All of them must fall back to "en".
    for (int code : std::vector<int> { xplm_Language_Unknown, xplm_Language_English, xplm_Language_French,
                                       xplm_Language_Spanish, xplm_Language_Chinese, 99 }) {
        SCOPED_TRACE(code);
        // Made anew in each pass because start_host takes the configuration by move.
        auto config = simhost::testing::test_config();
        config.language = code;
        start_host(std::move(config));
        EXPECT_EQ(l10n::current_language_tag(), code == xplm_Language_Spanish ? "es" : "en");
    }
}

} // namespace
} // namespace qvxplugin::search::testing
