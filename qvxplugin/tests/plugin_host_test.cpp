// quorvex.xpl inside the substitute host: start-up and shutdown, the per-frame loop and the
// messages, seen through Log.txt, the files it writes and the host's counters. Other
// plug-ins' messages come from the messenger plug-in (simhost/messenger/messenger.h).
#include "qvxplugin/prefs/prefs.h"
#include "qvxplugin/tests/intake_wait.h"
#include "simhost/context.h"
#include "simhost/display.h"
#include "simhost/fixtures.h"
#include "simhost/messenger/messenger.h"
#include "simhost/testing/host_test.h"
#include "support/system_calls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Failures the test can make on demand, through quorvex.xpl's own system-call table
// (support/system_calls.h): the plug-in's copy is found through the image's symbol table.

// The table inside the loaded image whose file is `image`, or null (image not loaded, or
// without a symbol table).
support::system::Calls* calls_in(const std::filesystem::path& image)
{
    struct Search {
        std::string name;
        std::uintptr_t base = 0;
        bool found = false;
    } search { std::filesystem::canonical(image).string() };
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            std::error_code ec;
            if (!info->dlpi_name || !*info->dlpi_name
                || std::filesystem::canonical(info->dlpi_name, ec).string() != s->name)
                return 0;
            s->base = info->dlpi_addr;
            s->found = true;
            return 1;
        },
        &search);
    if (!search.found)
        return nullptr;
    std::ifstream in(image, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(Elf64_Ehdr))
        return nullptr;
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    auto section = [&](std::size_t i) {
        Elf64_Shdr s;
        std::memcpy(&s, file.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    if (header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > file.size())
        return nullptr;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const auto symbols = section(i);
        if (symbols.sh_type != SHT_SYMTAB || symbols.sh_link >= header.e_shnum)
            continue;
        const auto names = section(symbols.sh_link);
        for (std::size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + at, sizeof symbol);
            if (names.sh_offset + symbol.st_name >= file.size())
                continue;
            if (std::string_view(file.data() + names.sh_offset + symbol.st_name) == "_ZN7support6system5CALLSE")
                return reinterpret_cast<support::system::Calls*>(search.base + symbol.st_value);
        }
    }
    return nullptr;
}

// The kernel's inotify limit: the next `count` instances the plug-in asks for fail.
std::atomic<int> INOTIFY_FAILURES { 0 };

int failing_inotify_init1(int flags)
{
    if (INOTIFY_FAILURES.load() > 0) {
        INOTIFY_FAILURES.fetch_sub(1);
        errno = EMFILE;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_inotify_init1, flags));
}

// Memory running out: the next allocation the plug-in makes on the arming thread fails.
std::atomic<bool> FAIL_NEXT_ALLOCATION { false };
pthread_t FAILING_THREAD;
void* (*ALLOCATE)(std::size_t) = nullptr; // the plug-in's own

void* failing_allocate(std::size_t size)
{
    if (FAIL_NEXT_ALLOCATION.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), FAILING_THREAD)
        && FAIL_NEXT_ALLOCATION.exchange(false))
        return nullptr;
    return ALLOCATE(size);
}

namespace qvxplugin_testing {
namespace {

using namespace simhost::testing;
namespace messenger = simhost::messenger;

const std::filesystem::path QUORVEX = QUORVEX_XPL;
const std::filesystem::path MESSENGER = SIMHOST_MESSENGER_XPL;
const std::filesystem::path FAULTING = QVX_FAULTING_PLUGIN;
constexpr const char* SIGNATURE = "com.tavrenko.quorvex";
constexpr const char* TRACE_PREFS = R"({ "debug_mode": true, "debug_trace": true, "auto_reload_plugins": false, "impersonate_dre": false })";

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::filesystem::path preferences() { return sample_xplane() / "Output" / "preferences"; }

std::size_t count_of(const std::string& text, std::string_view part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Quorvex's settings with debug and trace on and auto-reload as given.
std::string trace_prefs(bool auto_reload)
{
    return std::string(R"({ "debug_mode": true, "debug_trace": true, "impersonate_dre": false, "auto_reload_plugins": )")
           + (auto_reload ? "true }" : "false }");
}

class PluginTest : public HostFixture {
protected:
    // Starts a host on the sample copy, with quorvex.json holding `prefs` (none: no file).
    // `first` are loaded before it.
    void start(std::optional<std::string> prefs, bool with_messenger = false,
               std::vector<simhost::FakePlugin> fakes = {}, const std::vector<std::filesystem::path>& first = {})
    {
        host.reset(); // a running plug-in would save its own settings over these
        if (prefs)
            write_file(preferences() / "quorvex.json", *prefs);
        auto config = test_config();
        config.fake_plugins = std::move(fakes);
        config.synthetic_datarefs = synthetic_datarefs;
        config.refused_commands = refused_commands;
        start_host(std::move(config));
        if (with_messenger) {
            auto loaded = host->load_plugin(MESSENGER);
            ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
            messenger_id = *loaded;
        }
        for (const auto& plugin : first)
            ASSERT_TRUE(host->load_plugin(plugin).has_value()) << plugin;
        auto loaded = host->load_plugin(QUORVEX);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
        id = *loaded;
    }

    [[nodiscard]] bool started() const { return host->plugin_identity(id)->start_result == 1; }

    // Log lines added while `action` runs.
    template<typename F>
    std::string log_during(F&& action)
    {
        std::string before = host->log_text();
        action();
        return host->log_text().substr(before.size());
    }

    // The messenger carries out `order` at once, under its own id.
    void send(messenger::Order& order)
    {
        order.target_signature = SIGNATURE;
        host->send_message_to(messenger_id, XPLM_PLUGIN_XPLANE, messenger::ORDER, &order);
        ASSERT_TRUE(order.target_found);
    }

    // Frames in real time until the log holds `text`, at most 10 s of them.
    void wait_for(std::string_view text)
    {
        auto waited = host->run_until([&] { return host->log_contains(text); }, 600, text);
        ASSERT_TRUE(waited.has_value()) << waited.error().full() << "\n" << host->log_text();
    }

    // Frames in real time for a while: long enough for a watcher to have sent what it would.
    void run_for(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        (void)host->run_until([&] { return std::chrono::steady_clock::now() >= end; }, 100000);
    }

    // The start-up scans in the catalogue (intake_wait.h).
    void wait_for_scans()
    {
        auto scanned = qvxplugin_testing::wait_for_scans(*host);
        ASSERT_TRUE(scanned.has_value()) << scanned.error().full() << "\n" << host->log_text();
    }

    // quorvex.xpl's system-call table before the host starts it: the image is loaded ahead of
    // the host (which then gets the same image) and stays loaded until the test ends.
    support::system::Calls& calls_before_start()
    {
        if (!m_preloaded)
            m_preloaded = ::dlopen(QUORVEX.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_preloaded, nullptr) << ::dlerror();
        return calls_after_start();
    }

    // The table of the loaded quorvex.xpl.
    support::system::Calls& calls_after_start()
    {
        auto* calls = calls_in(QUORVEX);
        if (!calls)
            throw std::runtime_error("no system-call table found in " + QUORVEX.string());
        return *calls;
    }

    // Until the test ends the plug-in's allocations pass through failing_allocate: the next
    // one on this thread fails once FAIL_NEXT_ALLOCATION is set.
    void route_allocations(support::system::Calls& calls)
    {
        ALLOCATE = calls.allocate.load();
        FAILING_THREAD = pthread_self();
        m_allocations.emplace(calls.allocate, &failing_allocate);
    }

    void TearDown() override
    {
        m_allocations.reset(); // while the image, whose table it writes, is still there
        host.reset();
        if (m_preloaded)
            ::dlclose(m_preloaded);
    }

    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
    XPLMPluginID messenger_id = XPLM_NO_PLUGIN_ID;
    int synthetic_datarefs = 0; // for the host `start` makes
    std::vector<std::string> refused_commands; // … and the commands it refuses to create

private:
    void* m_preloaded = nullptr;
    std::optional<support::system::Replaced<void* (*)(std::size_t)>> m_allocations;
};

simhost::FakePlugin fake(const std::string& name)
{
    auto made = simhost::make_fake_plugin(sample_xplane(), name, "com.example." + name, "A fake plug-in");
    EXPECT_TRUE(made.has_value());
    return made.value_or(simhost::FakePlugin {});
}

// A file written anew, as a linker writes a plug-in binary.
void rewrite(const std::filesystem::path& path, std::string_view text) { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; }

// A file replaced by renaming another over it, as editors and some linkers do.
void replace_by_rename(const std::filesystem::path& path, std::string_view text)
{
    auto temporary = path;
    temporary += ".new";
    rewrite(temporary, text);
    std::filesystem::rename(temporary, path);
}

// Each line appears, in this order.
void expect_in_order(const std::string& log, const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    for (const auto& line : lines) {
        auto found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << log;
        at = found + line.size();
    }
}

// ---- Start-up and shutdown ----------------------------------------------------------------

struct StartCase {
    const char* name;
    std::optional<std::string> prefs;
    bool remove_misc_prefs = false;
    bool starts = true;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartUp : public PluginTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, LogsAndFailsAsTheSettingsSay)
{
    const auto& c = GetParam();
    if (c.remove_misc_prefs)
        std::filesystem::remove(preferences() / "Miscellaneous.prf");
    if (!c.starts)
        expect_report("failed to start");
    start(c.prefs);
    EXPECT_EQ(started(), c.starts) << host->log_text();
    auto log = host->log_text();
    for (const auto& line : c.present)
        EXPECT_NE(log.find(line), std::string::npos) << "missing: " << line << "\n" << log;
    for (const auto& line : c.absent)
        EXPECT_EQ(log.find(line), std::string::npos) << "unexpected: " << line << "\n" << log;
}

const std::string BANNER = "Quorvex:INFO - Quorvex by Tavrenko\nQuorvex:INFO - Version 2.5.0-b1\nQuorvex:INFO - https://";

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUp,
    ::testing::Values(
        // First run: the fallback record, level INFO; the TRACE line before the level is set.
        StartCase { "FirstRun", std::nullopt, false, true,
                    { BANNER, "Quorvex:TRACE - Plugin init: load prefs from ", "Quorvex:ERROR - Error loading prefs from " },
                    { "Plugin init: default font", "Plugin init: done", "Impersonating" } },
        // debug_trace without debug_mode changes nothing.
        StartCase { "TraceAloneIsInfo", R"({ "debug_trace": true })", false, true,
                    { BANNER, "Quorvex:TRACE - Plugin init: load prefs from " },
                    { "Error loading prefs", "Plugin init: done" } },
        StartCase { "TraceLevel", TRACE_PREFS, false, true,
                    { "Quorvex:TRACE - Plugin init: default font\n", "Quorvex:TRACE - Plugin init: scanner init\n",
                      "Quorvex:TRACE - Starting initial scan...", "Quorvex:TRACE - Initial scan completed in ",
                      "Quorvex:TRACE - Plugin init: file watcher init", "Quorvex:TRACE - Plugin init: prefs watcher init",
                      // Separate lines: the scanner thread's own lines may come in between.
                      "Quorvex:TRACE - Plugin init: plugin object\n", "Quorvex:TRACE - Plugin init: flight loop callback\n",
                      "Quorvex:TRACE - Plugin init: done\n" },
                    { "Error loading prefs" } },
        // A missing key turns impersonation on; no plug-in has that signature.
        StartCase { "Impersonates", R"({ "debug_mode": false })", false, true,
                    { "Quorvex:INFO - Impersonating DataRefEditor" }, {} },
        // The font parameters cannot be read: the load fails at step 8.
        StartCase { "NoMiscellaneousPrf", TRACE_PREFS, true, false,
                    { "Plugin init: default font", "Plugin failed to start: " },
                    { "Plugin init: scanner init", "Plugin init: done" } }),
    [](const auto& info) { return std::string(info.param.name); });

// A list the start-up scan cannot read is named in its ERROR line, and the start goes on.
TEST_F(PluginTest, AStartUpScanErrorNamesItsFile)
{
    const auto ignore = sample_xplane() / "Resources" / "plugins" / "qvx_ignore.txt";
    write_file(ignore, "sim/a/b\n\xff\n");
    start(TRACE_PREFS);
    EXPECT_TRUE(started());
    EXPECT_TRUE(host->log_contains("Quorvex:ERROR - Error scanning " + ignore.string() + ": Not valid UTF-8 text"))
        << host->log_text();
}

TEST_F(PluginTest, IdentityIsChosenOnceAndYieldsToTheRealDataRefEditor)
{
    start(R"({ "impersonate_dre": true })");
    EXPECT_EQ(host->plugin_identity(id)->name, "DataRefEditor");
    EXPECT_EQ(host->plugin_identity(id)->signature, "xplanesdk.examples.DataRefEditor");
    EXPECT_EQ(host->plugin_identity(id)->description, "A plugin that shows all data refs!.");

    auto config = test_config();
    auto dre = simhost::make_fake_plugin(sample_xplane(), "DataRefEditor", "xplanesdk.examples.DataRefEditor", "x");
    ASSERT_TRUE(dre.has_value());
    config.fake_plugins.push_back(*dre);
    start_host(config);
    auto loaded = host->load_plugin(QUORVEX);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(host->plugin_identity(*loaded)->signature, SIGNATURE);
    EXPECT_EQ(host->plugin_identity(*loaded)->name, "Quorvex");
    EXPECT_FALSE(host->log_contains("Impersonating"));
}

TEST_F(PluginTest, StopWritesThePreferencesAndBothLastRunFilesAndTheNextStartReadsThem)
{
    start(TRACE_PREFS);
    ASSERT_TRUE(started());
    wait_for_scans();
    auto stop_log = log_during([&] { host->unload_plugin(id); });
    expect_in_order(stop_log, { "Quorvex:TRACE - Plugin saving windows\n", "Quorvex:TRACE - Plugin saving preferences file\n",
                                "Quorvex:TRACE - Plugin saving all refs files\n", "Quorvex:TRACE - Plugin dropping.\n" });
    EXPECT_EQ(stop_log.find("ERROR"), std::string::npos) << stop_log;

    auto saved = read_file(preferences() / "quorvex.json");
    EXPECT_NE(saved.find("\"debug_mode\": true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"auto_reload_plugins\": false"), std::string::npos) << saved;
    auto datarefs = read_file(preferences() / "qvx_last_run_datarefs.txt");
    auto commands = read_file(preferences() / "qvx_last_run_commandrefs.txt");
    EXPECT_NE(datarefs.find("sim/flightmodel/position/latitude\n"), std::string::npos) << datarefs;
    EXPECT_NE(commands.find("sim/operation/pause_toggle\n"), std::string::npos) << commands;

    // A second run on the same folder: the settings as saved, the lists scanned back in.
    start_host(test_config());
    auto again = host->load_plugin(QUORVEX);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(host->plugin_identity(*again)->start_result, 1);
    EXPECT_FALSE(host->log_contains("Error loading prefs")) << host->log_text();
    EXPECT_TRUE(host->log_contains("Plugin init: done"));
    host->run_frames(1);
    EXPECT_TRUE(host->log_contains("Requesting scan of QVX last run files"));
}

TEST_F(PluginTest, WhatNoPartOfThisRunChangedIsSavedAsItWasRead)
{
    // Every kind of record the file holds: saved search windows in each placing mode, the
    // watch window with a rectangle, the command log window without one.
    auto read = qvxplugin::prefs::QVXPrefs::load(source_dir() / "qvxplugin" / "tests" / "golden" / "quorvex.json");
    ASSERT_TRUE(read.has_value()) << read.error().full();
    auto prefs = *read;
    prefs.auto_reload_plugins = false;
    prefs.debug_mode = prefs.debug_trace = true;
    prefs.watch_list = { "nobody/has/this", "sim/flightmodel/position/latitude", "sim/operation/quit" };
    start(prefs.to_json());
    ASSERT_TRUE(started());
    wait_for_scans();
    host->unload_plugin(id);

    auto saved = qvxplugin::prefs::QVXPrefs::load(preferences() / "quorvex.json");
    ASSERT_TRUE(saved.has_value()) << saved.error().full();
    // The watched names that met a record, in the order they did, then the others.
    auto expected = prefs;
    expected.watch_list = { "sim/flightmodel/position/latitude", "sim/operation/quit", "nobody/has/this" };
    EXPECT_EQ(saved->watch_list, expected.watch_list);
    EXPECT_EQ(saved->windows, expected.windows);
    // The two windows this run reopened are saved where they are: the watch window at its
    // saved top-left corner in its own size, the command log at the default place it opened
    // at, having had no rectangle.
    ASSERT_TRUE(saved->watch_window && saved->watch_window->window);
    ASSERT_TRUE(expected.watch_window && expected.watch_window->window);
    EXPECT_EQ(saved->watch_window->window->left, expected.watch_window->window->left);
    EXPECT_EQ(saved->watch_window->window->top, expected.watch_window->window->top);
    ASSERT_TRUE(expected.command_log_window && !expected.command_log_window->window);
    ASSERT_TRUE(saved->command_log_window && saved->command_log_window->window);
    expected.watch_window = saved->watch_window;
    expected.command_log_window = saved->command_log_window;
    EXPECT_TRUE(*saved == expected) << read_file(preferences() / "quorvex.json");
}

// A FIFO in place of a user file, where a plain open would wait for a writer for ever. A
// start that ever does so gets one after a few seconds, so the test fails instead of hanging.
class FifoInPlace {
public:
    explicit FifoInPlace(std::filesystem::path path)
        : m_path(std::move(path))
    {
        std::filesystem::create_directories(m_path.parent_path());
        std::filesystem::remove(m_path);
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
        m_writer = std::jthread([this](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            if (wake.wait_for(lock, stop, std::chrono::seconds(5), [] { return false; }) || stop.stop_requested())
                return;
            m_reader_waited = true;
            while (!stop.stop_requested()) {
                if (const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~FifoInPlace()
    {
        m_writer.request_stop();
        m_writer.join();
    }

    // A reader was still waiting on the FIFO after the few seconds.
    [[nodiscard]] bool reader_waited() const { return m_reader_waited; }

private:
    std::filesystem::path m_path;
    std::atomic<bool> m_reader_waited { false };
    std::jthread m_writer;
};

TEST_F(PluginTest, AQuorvexJsonThatCannotBeReadIsNeitherMovedNorSavedOver)
{
    const auto path = preferences() / "quorvex.json";
    FifoInPlace fifo(path);
    start(std::nullopt);
    EXPECT_FALSE(fifo.reader_waited()) << "the start waited on the FIFO";
    ASSERT_TRUE(started()) << host->log_text();
    EXPECT_TRUE(host->log_contains("Quorvex:ERROR - Error loading prefs from " + path.string() +
                                   ": Unable to read file: Not a regular file; the file is left as it is, and this run "
                                   "does not save the preferences\n"))
        << host->log_text();
    const auto stop_log = log_during([&] { host->unload_plugin(id); });
    EXPECT_NE(stop_log.find("Quorvex:ERROR - Error saving preferences file to " + path.string() +
                            ": the file could not be read at start-up, so this run leaves it as it is\n"),
              std::string::npos)
        << stop_log;
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), std::filesystem::file_type::fifo);
    EXPECT_FALSE(std::filesystem::exists(preferences() / "quorvex.json.unreadable"));
}

// The host's file is read as any user file: a FIFO there fails the start at once.
TEST_F(PluginTest, AMiscellaneousPrfThatIsNoFileFailsTheStartAtOnce)
{
    const auto path = preferences() / "Miscellaneous.prf";
    FifoInPlace fifo(path);
    expect_report("failed to start");
    start(TRACE_PREFS);
    EXPECT_FALSE(fifo.reader_waited()) << "the start waited on the FIFO";
    EXPECT_FALSE(started());
    EXPECT_TRUE(host->log_contains("Quorvex:ERROR - Error reading " + path.string() +
                                   ": Not a regular file\n"))
        << host->log_text();
}

// A save keeps what the user arranged: a quorvex.json that is a link stays one and its
// target gets the save, a read-only last-run list stays as it is; temporary files that a
// crash in the middle of a save left behind are gone after the start.
TEST_F(PluginTest, SavesKeepLinksAndReadOnlyFilesAndTheStartClearsLeftoverTemporaryFiles)
{
    const auto elsewhere = test_folder() / "settings" / "quorvex.json";
    write_file(elsewhere, TRACE_PREFS);
    std::filesystem::create_directories(preferences());
    std::filesystem::create_symlink(elsewhere, preferences() / "quorvex.json");
    const auto datarefs = preferences() / "qvx_last_run_datarefs.txt";
    write_file(datarefs, "sim/kept/as/it/was\n");
    std::filesystem::permissions(datarefs, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    const std::vector<std::filesystem::path> leftovers {
        preferences() / ".quorvex.json.tmp4242-1",
        test_folder() / "settings" / ".quorvex.json.tmp4242-2",
        preferences() / ".qvx_last_run_datarefs.txt.tmp4242-3",
        preferences() / ".qvx_last_run_commandrefs.txt.tmp4242-4",
    };
    for (const auto& leftover : leftovers)
        write_file(leftover, "half a save");

    start(std::nullopt);
    ASSERT_TRUE(started()) << host->log_text();
    for (const auto& leftover : leftovers) {
        EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;
        EXPECT_TRUE(host->log_contains("Quorvex:INFO - Removed " + leftover.string() + ", left by a save that did not finish"));
    }
    wait_for_scans();
    const auto stop_log = log_during([&] { host->unload_plugin(id); });

    EXPECT_TRUE(std::filesystem::is_symlink(preferences() / "quorvex.json"));
    const auto saved = read_file(elsewhere);
    EXPECT_NE(saved.find("\"debug_mode\": true"), std::string::npos) << saved;
    EXPECT_EQ(read_file(datarefs), "sim/kept/as/it/was\n");
    EXPECT_NE(stop_log.find("Unable to replace " + datarefs.string() + ": The file is read-only"), std::string::npos)
        << stop_log;
}

// ---- The last-run lists ----------------------------------------------------------------------

TEST_F(PluginTest, LastRunListsAreReplacedOnlyOnceReadBackAndLoseOnlyTheirBadLines)
{
    // Unsorted, with names no scan finds (the messenger's command exists, but only a
    // registration or this list names it) and a line that is not UTF-8.
    const auto datarefs_file = preferences() / "qvx_last_run_datarefs.txt";
    const auto commands_file = preferences() / "qvx_last_run_commandrefs.txt";
    const std::string datarefs = "sim/flightmodel/position/latitude\nnobody/has/this\n";
    const std::string commands = "simhost/messenger/registered\nsim/\xff/bad\nsim/operation/pause_toggle\n";
    write_file(datarefs_file, datarefs);
    write_file(commands_file, commands);

    // A stop before the first frame, as a reload in the first frames is: both stay as they are.
    start(TRACE_PREFS, /*with_messenger=*/true);
    ASSERT_TRUE(started());
    const auto stop = log_during([&] { host->unload_plugin(id); });
    EXPECT_NE(stop.find("DEBUG - The last-run lists are not all taken in yet; leaving both files as they are\n"),
              std::string::npos)
        << stop;
    EXPECT_EQ(read_file(datarefs_file), datarefs);
    EXPECT_EQ(read_file(commands_file), commands);

    // Read back, the bad line costs itself alone, with one warning naming the file.
    start(TRACE_PREFS, /*with_messenger=*/true);
    ASSERT_TRUE(started());
    wait_for_scans();
    EXPECT_EQ(count_of(host->log_text(), "WARN - Skipped 1 line of " + commands_file.string() + ": not valid UTF-8 text\n"),
              1u)
        << host->log_text();
    host->unload_plugin(id);
    const auto saved = read_file(commands_file);
    EXPECT_NE(saved.find("simhost/messenger/registered\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("sim/operation/pause_toggle\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("bad"), std::string::npos) << saved;
}

// A start that fails once the object exists releases it without saving: here the step after
// the flight loop is scheduled runs out of memory.
TEST_F(PluginTest, AStartThatFailsAfterTheObjectExistsSavesNothing)
{
    const std::string prefs = R"({"debug_mode":false,"impersonate_dre":false})"; // not the writer's layout
    expect_report("failed to start");
    route_allocations(calls_before_start());
    simhost::set_api_call_observer([](const char* function) {
        if (std::string_view(function) == "XPLMScheduleFlightLoop")
            FAIL_NEXT_ALLOCATION = true;
    });
    ::testing::internal::CaptureStderr();
    start(prefs);
    const std::string err = ::testing::internal::GetCapturedStderr();
    simhost::set_api_call_observer(nullptr);
    EXPECT_FALSE(FAIL_NEXT_ALLOCATION.exchange(false));
    EXPECT_FALSE(started());
    EXPECT_TRUE(host->log_contains("Plugin failed to start: std::bad_alloc\n")) << host->log_text() << err;
    EXPECT_EQ(read_file(preferences() / "quorvex.json"), prefs);
}

// The own commands and datarefs come between the object and its flight loop. When the host
// refuses one of the commands, what was registered is undone, the scanner is joined and the
// previous run's files stay as they were, byte for byte.
TEST_F(PluginTest, AnOwnCommandTheHostRefusesFailsTheStartAndLeavesThePreviousRunsFiles)
{
    const std::string prefs = R"({"debug_mode":true,"debug_trace":true,"impersonate_dre":false})";
    const std::string datarefs = "sim/aircraft/view/acf_tailnum\n";
    const std::string commands = "sim/operation/pause_toggle\n";
    write_file(preferences() / "qvx_last_run_datarefs.txt", datarefs);
    write_file(preferences() / "qvx_last_run_commandrefs.txt", commands);
    refused_commands = { "tavrenko/quorvex/watch_clear" };
    expect_report("failed to start");
    start(prefs);
    EXPECT_FALSE(started());
    const auto log = host->log_text();
    const std::string error = "command creation failed: `tavrenko/quorvex/watch_clear`";
    expect_in_order(log, { "TRACE - Plugin init: plugin object\n", "TRACE - Plugin init: provided datarefs init\n",
                           "TRACE - Worker stopping\n", "ERROR - " + error + "\n", "Plugin failed to start: " + error });
    EXPECT_EQ(log.find("Plugin init: flight loop callback"), std::string::npos) << log;
    for (const char* name : { "tavrenko/quorvex/update_rate", "tavrenko/quorvex/debug" })
        EXPECT_FALSE(host->set_dataref(name, "1")) << name << " is still registered";
    host.reset();
    EXPECT_EQ(read_file(preferences() / "quorvex.json"), prefs);
    EXPECT_EQ(read_file(preferences() / "qvx_last_run_datarefs.txt"), datarefs);
    EXPECT_EQ(read_file(preferences() / "qvx_last_run_commandrefs.txt"), commands);

    refused_commands.clear();
    start(prefs);
    ASSERT_TRUE(started());
    expect_in_order(host->log_text(), { "TRACE - Plugin init: plugin object\n",
                                        "TRACE - Plugin init: provided datarefs init\n",
                                        "TRACE - Plugin init: flight loop callback\n", "TRACE - Plugin init: done\n" });
    EXPECT_EQ(host->dataref_text("tavrenko/quorvex/debug"), "1");
}

// ---- The per-frame loop -------------------------------------------------------------------

TEST_F(PluginTest, FirstFrameQueuesTheFullAndTheAircraftScansAndTakesInTheHostsDatarefs)
{
    start(TRACE_PREFS);
    ASSERT_TRUE(started());
    auto first = log_during([&] { host->run_frames(1); });
    int count = XPLMCountDataRefs();
    // Our own datarefs made the host send message 114, which comes first and takes in the
    // host's list; the rescan's count check then finds nothing new.
    const auto all = std::to_string(count);
    expect_in_order(first, { "Quorvex:TRACE - Plugin message: datarefs added\n",
                             "Quorvex:TRACE - Datarefs added: 0 -> " + all + "\n",
                             "Quorvex:DEBUG - Requesting scan of internal list\n",
                             "Quorvex:DEBUG - Requesting scan of QVX last run files\n",
                             "Quorvex:DEBUG - Requesting scan of X-Plane at ",
                             "Quorvex:DEBUG - FlyWithLua not found\n",
                             "Quorvex:TRACE - Datarefs added: " + all + " -> " + all + "\n",
                             "Quorvex:TRACE - New aircraft\n",
                             "Quorvex:DEBUG - Requesting scan of aircraft at " });
    // Nothing is asked again in the frames after.
    auto later = log_during([&] { host->run_frames(3); });
    EXPECT_EQ(later.find("Requesting scan"), std::string::npos) << later;
    EXPECT_EQ(later.find("Datarefs added"), std::string::npos) << later;
}

// Far more names than one frame's budget takes in: the host's list and a scanner batch go in
// over several frames, and each still gives its lines once, the totals when it is all in.
TEST_F(PluginTest, BatchesLargerThanAFrameGoInOverSeveralFrames)
{
    constexpr int SYNTHETIC = 12000;
    synthetic_datarefs = SYNTHETIC;
    start(TRACE_PREFS);
    ASSERT_TRUE(started());
    const int count = XPLMCountDataRefs();
    const auto first = log_during([&] { host->run_frames(1); });
    EXPECT_NE(first.find("Requesting scan of aircraft at "), std::string::npos) << "the frame goes on to its end";
    EXPECT_EQ(first.find("Datarefs added"), std::string::npos) << "the host's list is not all in yet";
    const std::string added = "TRACE - Datarefs added: 0 -> " + std::to_string(count) + "\n";
    wait_for(added);
    wait_for_scans();

    // The aircraft scan finds every synthetic name again, in one batch.
    const auto script = sample_xplane() / "Aircraft" / "Laminar Research" / "Cessna 172 SP" / "many_names.lua";
    {
        std::ofstream out(script, std::ios::binary);
        for (int i = 0; i < SYNTHETIC; ++i)
            out << simhost::synthetic_dataref(i).name << '\n';
    }
    const std::string batch_done = "DEBUG - Done adding 0 new datarefs, 0 new commands and "
                                   + std::to_string(SYNTHETIC) + " existing datarefs/commands for source: File(\""
                                   + script.string() + "\")\n";
    const auto before = host->log_text().size();
    host->send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, nullptr);
    wait_for(batch_done);
    run_for(std::chrono::milliseconds(200));
    const auto log = host->log_text();
    EXPECT_EQ(count_of(log, added), 1u);
    EXPECT_EQ(count_of(log, "DEBUG - Adding " + std::to_string(count) + " datarefs from source "), 1u);
    // The host's list: one line, its totals covering every dataref (a few were met before).
    ASSERT_EQ(count_of(log, " existing datarefs for source: "), 1u);
    std::size_t fresh = 0, existing = 0;
    const auto host_line = log.rfind("DEBUG - Done adding ", log.find(" existing datarefs for source: "));
    ASSERT_EQ(std::sscanf(log.c_str() + host_line, "DEBUG - Done adding %zu new and %zu existing", &fresh, &existing), 2);
    EXPECT_EQ(fresh + existing, static_cast<std::size_t>(count));
    EXPECT_EQ(count_of(log.substr(before), batch_done), 1u);
    EXPECT_EQ(count_of(log, " candidates\n"), count_of(log, " existing datarefs/commands for source: "))
        << "each batch begun once and done once";

    host->unload_plugin(id);
    const auto saved = read_file(preferences() / "qvx_last_run_datarefs.txt");
    EXPECT_GE(count_of(saved, "\n"), static_cast<std::size_t>(count));
    for (int i : { 0, SYNTHETIC / 2, SYNTHETIC - 1 })
        EXPECT_NE(saved.find(simhost::synthetic_dataref(i).name + "\n"), std::string::npos) << i;
}

// Another plug-in's accessor that throws: that dataref fails its first read, and the ones
// after it are taken in as ever.
TEST_F(PluginTest, AThrowingAccessorFailsItsOwnDatarefAlone)
{
    const auto throwing = [](void*) -> int { throw std::runtime_error("accessor failed"); };
    const auto steady = [](void*) -> int { return 7; };
    start(TRACE_PREFS);
    ASSERT_TRUE(started());
    XPLMDataRef refs[] = {
        XPLMRegisterDataAccessor("qvx_test/throws", xplmType_Int, 0, throwing, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        XPLMRegisterDataAccessor("qvx_test/after", xplmType_Int, 0, steady, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
    };
    wait_for_scans();
    host->unload_plugin(id);
    for (auto ref : refs)
        XPLMUnregisterDataAccessor(ref);
    const auto log = host->log_text();
    EXPECT_NE(log.find("ERROR - Error creating dataref from info: Reading qvx_test/throws failed: accessor failed\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("ERROR - Error in the"), std::string::npos) << log;
    const auto saved = read_file(preferences() / "qvx_last_run_datarefs.txt");
    EXPECT_NE(saved.find("qvx_test/after\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("qvx_test/throws"), std::string::npos) << saved;
}

TEST_F(PluginTest, ASavedWatchListOpensTheWatchWindowAtTheFirstFrameAndStopClosesIt)
{
    // A deprecated name is in the catalogue from the start-up scan on.
    auto prefs = qvxplugin::prefs::QVXPrefs {};
    prefs.watch_list = { "sim/cockpit/autopilot/heading" };
    start(prefs.to_json());
    ASSERT_TRUE(started());
    EXPECT_TRUE(simhost::display::windows().empty());
    host->run_frames(1);
    const auto windows = simhost::display::windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NE(simhost::display::window_title(windows[0]).value_or("").find("watch"), std::string::npos);
    // A click on the line (below the logo) opens the record's window.
    const auto place = simhost::display::window_geometry(windows[0]);
    ASSERT_TRUE(place);
    simhost::display::click(place->left + 100, place->top - 3 - 19 - 5);
    host->run_frames(1);
    EXPECT_EQ(simhost::display::windows().size(), 2u) << host->log_text();
    // The window would otherwise keep itself and the catalogue alive past the stop, its host
    // window and command handlers still registered (the fixture fails on the host's report).
    host->unload_plugin(id);
    EXPECT_TRUE(simhost::display::windows().empty());
}

TEST_F(PluginTest, NoValueIsReadWhileNoWindowIsOpen)
{
    start(TRACE_PREFS, /*with_messenger=*/true);
    host->run_frames(2); // the first read of every host dataref, as it enters the catalogue
    messenger::Order order;
    order.target_signature = SIGNATURE;
    order.message = 0x7E00FFFF;
    host->send_message_to(messenger_id, XPLM_PLUGIN_XPLANE, messenger::ARM, &order);
    host->run_frames(10);
    EXPECT_FALSE(order.carried_out);
}

TEST_F(PluginTest, ReloadWhileScansAreQueuedRestartsWithTheFilesReadBack)
{
    write_file(preferences() / "qvx_last_run_datarefs.txt", "sim/flightmodel/position/latitude\n");
    start(TRACE_PREFS);
    ASSERT_TRUE(started());
    host->run_frames(1); // the full scan and the aircraft scan are queued
    host->request_plugin_reload();
    auto reload = log_during([&] { host->run_frames(1); });
    EXPECT_EQ(host->plugin_reloads(), 1);
    expect_in_order(reload, { "Quorvex:TRACE - Plugin saving preferences file\n", "Quorvex:TRACE - Plugin dropping.\n",
                              BANNER, "Quorvex:TRACE - Plugin init: done\n" });
    EXPECT_EQ(reload.find("Error loading prefs"), std::string::npos) << reload;
    // Left as it was, or written again once read back: its name is kept either way.
    EXPECT_NE(read_file(preferences() / "qvx_last_run_datarefs.txt").find("sim/flightmodel/position/latitude\n"),
              std::string::npos);
    host->run_frames(1);
    EXPECT_TRUE(host->log_contains("Datarefs added: 0 -> "));
}

TEST_F(PluginTest, TwoPluginFilesChangedWithinTheDebounceGiveOneBatch)
{
    struct Case {
        bool auto_reload;
        int reloads;
        std::size_t aircraft_scans; // queued by the file step, before the reload
    };
    for (const Case c : { Case { true, 1, 1 }, Case { false, 0, 0 } }) {
        SCOPED_TRACE(c.auto_reload ? "auto-reload" : "no auto-reload");
        auto alpha = fake("alpha");
        auto beta = fake("beta");
        start(trace_prefs(c.auto_reload), false, { alpha, beta });
        ASSERT_TRUE(started());
        wait_for_scans(); // the first frame's rescan watched every plug-in's file
        const auto before = host->log_text().size();
        rewrite(alpha.path, "alpha, rebuilt");
        rewrite(beta.path, "beta, rebuilt");
        wait_for("File changed event: ");
        host->run_frames(1); // a reload is carried out once the frame's callbacks are done
        run_for(std::chrono::milliseconds(1500));
        const auto log = host->log_text().substr(before);
        EXPECT_EQ(count_of(log, "DEBUG - File changed event: "), 1u) << log;
        const auto event = log.substr(log.find("File changed event: "));
        const auto line = event.substr(0, event.find('\n'));
        EXPECT_NE(line.find("\"" + alpha.path + "\""), std::string::npos) << line;
        EXPECT_NE(line.find("\"" + beta.path + "\""), std::string::npos) << line;
        EXPECT_EQ(host->plugin_reloads(), c.reloads);
        const auto until_stop = event.substr(0, event.find("Plugin saving windows"));
        EXPECT_EQ(count_of(until_stop, "DEBUG - Requesting scan of aircraft at "), c.aircraft_scans) << until_stop;
    }
}

TEST_F(PluginTest, APluginFileReplacedByRenameIsStillReportedAtItsSecondChange)
{
    auto alpha = fake("alpha");
    start(trace_prefs(false), false, { alpha });
    ASSERT_TRUE(started());
    host->run_frames(1);
    replace_by_rename(alpha.path, "alpha, first build");
    wait_for("File changed event: ");
    replace_by_rename(alpha.path, "alpha, second build");
    auto waited = host->run_until([&] { return count_of(host->log_text(), "File changed event: ") == 2; }, 600,
                                  "the second change");
    EXPECT_TRUE(waited.has_value()) << waited.error().full() << "\n" << host->log_text();
}

TEST_F(PluginTest, TouchingMiscellaneousPrfRebuildsTheFontsOnce)
{
    start(trace_prefs(false));
    ASSERT_TRUE(started());
    host->run_frames(1);
    const auto misc = preferences() / "Miscellaneous.prf";
    const auto text = read_file(misc);
    const auto before = host->log_text().size();
    rewrite(misc, text); // the host writes the whole file; several events, one batch
    wait_for("DEBUG - Prefs file changed: ");
    run_for(std::chrono::milliseconds(1500));
    const auto log = host->log_text().substr(before);
    EXPECT_EQ(count_of(log, "DEBUG - Prefs file changed: "), 1u) << log;
    expect_in_order(log, { "TRACE - Reloading fonts\n", "TRACE - Building font for Large", "TRACE - Redrawing windows\n" });
    EXPECT_EQ(count_of(log, "TRACE - Reloading fonts\n"), 1u) << log;
    EXPECT_EQ(count_of(log, "ERROR"), 0u) << log;
}

TEST_F(PluginTest, WatchersThatCannotBeCreatedLeaveTheirStepsQuiet)
{
    auto alpha = fake("alpha");
    {
        support::system::Replaced failing(calls_before_start().inotify_init1, &failing_inotify_init1);
        INOTIFY_FAILURES = 2;
        start(trace_prefs(true), false, { alpha });
        INOTIFY_FAILURES = 0;
    }
    ASSERT_TRUE(started());
    const auto start_log = host->log_text();
    EXPECT_EQ(count_of(start_log, "ERROR - Failed to create file watcher: Creating an inotify instance: "), 2u) << start_log;
    wait_for_scans();
    const auto before = host->log_text().size();
    rewrite(alpha.path, "alpha, rebuilt");
    rewrite(preferences() / "Miscellaneous.prf", read_file(preferences() / "Miscellaneous.prf"));
    run_for(std::chrono::milliseconds(1500));
    const auto log = host->log_text().substr(before);
    EXPECT_EQ(log.find("changed"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(host->plugin_reloads(), 0);
}

TEST_F(PluginTest, AStepThatThrowsLeavesTheLoopRunning)
{
    start(R"({ "debug_mode": true, "debug_trace": false })");
    ASSERT_TRUE(started());
    host->run_frames(2); // past the first frame's work; its scans may still come in (step 6)
    // The user's aircraft is loaded again; the first allocation of the frame that scans it
    // fails, so the new aircraft step throws std::bad_alloc.
    host->send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, nullptr);
    route_allocations(calls_after_start());
    FAIL_NEXT_ALLOCATION = true;
    auto failed = log_during([&] { host->run_frames(1); });
    EXPECT_FALSE(FAIL_NEXT_ALLOCATION.exchange(false));
    EXPECT_NE(failed.find("ERROR - Error in the new aircraft step: std::bad_alloc\n"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("Requesting scan of aircraft at"), std::string::npos) << failed;
    // The loop still runs, every step of it.
    auto again = log_during([&] {
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, nullptr);
        host->run_frames(1);
    });
    EXPECT_NE(again.find("DEBUG - Requesting scan of aircraft at "), std::string::npos) << again;
}

// ---- Ignore lists --------------------------------------------------------------------------

// A dataref an ignore list names is never read, whichever list names it and whenever and
// however its provider's dataref reaches the catalogue. The provider's datarefs count their
// reads and fault when read, as the one that made the user list them did.
TEST_F(PluginTest, IgnoreListNamesAreNeverRead)
{
    enum class Provider { BeforeUs, AfterUs, AfterTheFirstFrames, AfterUsAndRegistered };
    struct Case {
        const char* name;
        const char* dataref;
        Provider provider;
    };
    constexpr const char* BUILT_IN = "sim/private/controls/ag/lod_bias";
    constexpr const char* LISTED = "qvx_fault/listed"; // in qvx_ignore.txt
    const Case cases[] = {
        { "built-in, provider before us", BUILT_IN, Provider::BeforeUs },
        { "built-in, provider after us", BUILT_IN, Provider::AfterUs },
        { "built-in, provider after the first frames", BUILT_IN, Provider::AfterTheFirstFrames },
        { "built-in, registered by message", BUILT_IN, Provider::AfterUsAndRegistered },
        { "file, provider before us", LISTED, Provider::BeforeUs },
        { "file, provider after us", LISTED, Provider::AfterUs },
        { "file, provider after the first frames", LISTED, Provider::AfterTheFirstFrames },
        { "file, registered by message", LISTED, Provider::AfterUsAndRegistered },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(sample_xplane() / "Resources" / "plugins" / "qvx_ignore.txt", std::string(LISTED) + "\n");
        const bool first = c.provider == Provider::BeforeUs;
        start(TRACE_PREFS, /*with_messenger=*/true, {}, first ? std::vector { FAULTING } : std::vector<std::filesystem::path> {});
        ASSERT_TRUE(started());
        if (c.provider == Provider::AfterUs || c.provider == Provider::AfterUsAndRegistered) {
            ASSERT_TRUE(host->load_plugin(FAULTING).has_value());
        }
        if (c.provider == Provider::AfterUsAndRegistered) {
            messenger::Order order;
            order.message = 0x01000000;
            order.param = const_cast<char*>(c.dataref);
            send(order);
        }
        wait_for_scans();
        if (c.provider == Provider::AfterTheFirstFrames) {
            ASSERT_TRUE(host->load_plugin(FAULTING).has_value());
            host->run_frames(3); // the host's notification of new datarefs
        }
        EXPECT_EQ(host->dataref_text("qvx_fault/withheld_reads"), "0");
        host->unload_plugin(id);
        const auto datarefs = read_file(preferences() / "qvx_last_run_datarefs.txt");
        EXPECT_NE(datarefs.find(std::string(c.dataref) + "\n"), std::string::npos) << "in the catalogue";
    }
}

// ---- Messages -----------------------------------------------------------------------------

struct RegistrationCase {
    const char* name;
    std::uint32_t message;
    const char* text; // null: a null parameter
    bool known;       // the host knows it, so it reaches the last-run file
    const char* logged;
};

TEST_F(PluginTest, RegistrationMessages)
{
    static const char BAD[] = { 's', 'i', 'm', '/', '\xff', '\0' };
    const RegistrationCase cases[] = {
        { "known", 0x01000000, "simhost/messenger/registered", true,
          "TRACE - Got message about a dataref or command: simhost/messenger/registered\n" },
        { "repeat", 0x01000000, "simhost/messenger/registered", true,
          "TRACE - Got message about a dataref or command: simhost/messenger/registered\n" },
        { "other id", 0x01000099, "simhost/messenger/registered", true,
          "TRACE - Got message about a dataref or command: simhost/messenger/registered\n" },
        { "unknown", 0x01000000, "simhost/messenger/nobody_has_this", false,
          "TRACE - Got message about a dataref or command: simhost/messenger/nobody_has_this\n" },
        { "not UTF-8", 0x01000000, BAD, false, "DEBUG - Error interpreting dataref from message: " },
        { "null", 0x01000099, nullptr, false, nullptr },
    };
    start(TRACE_PREFS, /*with_messenger=*/true);
    host->run_frames(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messenger::Order order;
        order.message = static_cast<int>(c.message);
        order.param = const_cast<char*>(c.text);
        auto logged = log_during([&] { send(order); });
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
    }
    wait_for_scans(); // the last-run lists are written once the previous ones are read back
    host->unload_plugin(id);
    auto commands = read_file(preferences() / "qvx_last_run_commandrefs.txt");
    EXPECT_NE(commands.find("simhost/messenger/registered\n"), std::string::npos);
    EXPECT_EQ(commands.find("nobody_has_this"), std::string::npos);
}

TEST_F(PluginTest, HostMessagesAndUnknownIds)
{
    start(TRACE_PREFS, /*with_messenger=*/true);
    host->run_frames(2);
    auto plane1 = log_during([&] {
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, reinterpret_cast<void*>(1));
        host->run_frames(1);
    });
    EXPECT_NE(plane1.find("TRACE - Plugin message: plane 1 loaded\n"), std::string::npos) << plane1;
    EXPECT_EQ(plane1.find("New aircraft"), std::string::npos) << plane1;
    auto plane0 = log_during([&] {
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, nullptr);
        host->run_frames(1);
    });
    expect_in_order(plane0, { "TRACE - Plugin message: plane 0 loaded\n", "TRACE - New aircraft\n",
                              "DEBUG - New aircraft path at ", "DEBUG - Requesting scan of aircraft at " });

    auto vr = log_during([&] {
        host->enter_vr();
        host->exit_vr();
    });
    expect_in_order(vr, { "TRACE - Plugin message: entering VR\n", "TRACE - Plugin message: exiting VR\n" });

    int count = XPLMCountDataRefs();
    auto added = log_during([&] { host->send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_DATAREFS_ADDED, nullptr); });
    expect_in_order(added, { "TRACE - Plugin message: datarefs added\n",
                             "TRACE - Datarefs added: " + std::to_string(count) + " -> " + std::to_string(count) + "\n" });

    messenger::Order order;
    order.message = 0x12345678;
    order.param = reinterpret_cast<void*>(0xABCDEF);
    auto known = log_during([&] { send(order); });
    EXPECT_NE(known.find("DEBUG - Received unexpected message from plugin: Simhost Messenger message 305419896 param abcdef\n"),
              std::string::npos)
        << known;
    auto unknown = log_during([&] { host->send_message_to(id, 999, 0x12345678, reinterpret_cast<void*>(0x10)); });
    EXPECT_NE(unknown.find("DEBUG - Received unexpected message from plugin: Unknown (999) message 305419896 param 10\n"),
              std::string::npos)
        << unknown;
}

TEST_F(PluginTest, RegistrationFromInsideOurFirstValueReadArrivesAtTheNextFrame)
{
    start(TRACE_PREFS, /*with_messenger=*/true);
    messenger::Order order;
    order.target_signature = SIGNATURE;
    order.message = 0x01000000;
    order.param = const_cast<char*>("simhost/messenger/registered");
    host->send_message_to(messenger_id, XPLM_PLUGIN_XPLANE, messenger::ARM, &order);
    // The first frame takes in the host's datarefs, reading each once: the messenger's read
    // accessor sends the name while the catalogue is being changed.
    auto first = log_during([&] { host->run_frames(2); });
    EXPECT_TRUE(order.carried_out);
    expect_in_order(first, { "TRACE - Got message about a dataref or command: simhost/messenger/registered\n",
                             "DEBUG - Catalogue busy; registering simhost/messenger/registered at the next frame\n" });
    wait_for_scans();
    host->unload_plugin(id);
    auto commands = read_file(preferences() / "qvx_last_run_commandrefs.txt");
    EXPECT_NE(commands.find("simhost/messenger/registered\n"), std::string::npos) << commands;
}

// ---- The search request ---------------------------------------------------------------------

constexpr std::int32_t UNTOUCHED = 0x7FFFFFFF; // the messenger's value before the answer
constexpr std::int32_t ALL = -100;             // every record, counted by the empty search
constexpr std::int32_t SOME = -101;            // more than none

struct SearchCase {
    const char* name;
    std::uint32_t size = 40;
    std::uint32_t flags = 0x003;
    const char* query = "";
    bool with_callback = true;
    bool null_record = false;
    messenger::InCallback in_callback = messenger::InCallback::Record;
    std::int32_t result = 0;
    int callbacks = 0; // with ALL: every record but the two withheld ones
    const char* logged = nullptr;
};

TEST_F(PluginTest, SearchRequestsFromAnotherPlugin)
{
    static const char NOT_UTF8[] = { 'l', 'a', 't', '\xff', '\0' };
    using messenger::InCallback;
    const SearchCase cases[] = {
        { .name = "size 36", .size = 36, .result = -2 },
        { .name = "size 0: nothing written", .size = 0, .result = UNTOUCHED },
        { .name = "no kind", .flags = 0, .result = -2 },
        { .name = "both change filters", .flags = 0x601, .result = -2 },
        { .name = "null query", .query = nullptr, .result = -2 },
        { .name = "null record", .null_record = true, .result = UNTOUCHED,
          .logged = "DEBUG - Search request without a record: ignored\n" },
        { .name = "empty query", .result = ALL, .callbacks = ALL },
        { .name = "count alone", .flags = 0x002, .with_callback = false, .result = SOME },
        { .name = "byte 0xFF", .query = NOT_UTF8, .result = 0 },
        // A dataref and a command of one name are one match.
        { .name = "dataref and command", .query = "sim/flightmodel/position/latitude", .result = 1, .callbacks = 1 },
        { .name = "the command alone", .flags = 0x002, .query = "sim/flightmodel/position/latitude", .result = 1,
          .callbacks = 1 },
        // Ignore-listed and never read: counted, not told.
        { .name = "withheld", .flags = 0x001, .query = "sim/flightmodel/position/longitude", .result = 1 },
        { .name = "callback registers", .query = "sim/flightmodel/position/local_", .in_callback = InCallback::Register,
          .result = 3, .callbacks = 3 },
        { .name = "callback searches again", .query = "sim/flightmodel/position/local_",
          .in_callback = InCallback::SearchAgain, .result = 3, .callbacks = 3 },
        { .name = "callback throws", .query = "sim/flightmodel/position/local_", .in_callback = InCallback::Throw,
          .result = 3, .callbacks = 1,
          .logged = "ERROR - Search request callback failed at \"sim/flightmodel/position/local_x\": "
                    "messenger callback failed; the rest of the answer is dropped\n" },
    };

    write_file(sample_xplane() / "Resources" / "plugins" / "qvx_ignore.txt", "sim/flightmodel/position/longitude\n");
    start(TRACE_PREFS, /*with_messenger=*/true);
    ASSERT_TRUE(started());
    // A command with a dataref's name, registered before the first frame takes in the host's
    // datarefs: the catalogue holds both records.
    XPLMCreateCommand("sim/flightmodel/position/latitude", "A command with a dataref's name");
    messenger::Order both;
    both.message = 0x01000000;
    both.param = const_cast<char*>("sim/flightmodel/position/latitude");
    send(both);
    wait_for_scans();
    host->run_frames(2);

    auto count_all = [&] {
        messenger::Order order;
        order.search = true;
        order.flags = 0x003;
        order.with_callback = false;
        send(order);
        return order.result;
    };
    std::int32_t all = count_all();
    ASSERT_GT(all, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messenger::Order order;
        order.search = true;
        order.size = c.size;
        order.flags = c.flags;
        order.query = c.query;
        order.with_callback = c.with_callback;
        order.null_record = c.null_record;
        order.in_callback = c.in_callback;
        order.register_name = "simhost/messenger/registered";
        auto logged = log_during([&] { send(order); });
        if (c.result == SOME) {
            EXPECT_GT(order.result, 0) << logged;
        } else {
            EXPECT_EQ(order.result, c.result == ALL ? all : c.result) << logged;
        }
        // Withheld: the ignore file's name and our own update rate, which the built-in
        // ignore list names.
        EXPECT_EQ(order.callbacks, c.callbacks == ALL ? all - 2 : c.callbacks) << logged;
        if (c.logged) {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        }
        if (c.in_callback == InCallback::SearchAgain) {
            EXPECT_EQ(order.nested_result, all); // nothing was added in between
        }
        if (c.in_callback == InCallback::Register) {
            EXPECT_EQ(count_all(), all + 1) << "the registered command is in, after the answer";
            all = count_all();
        }
    }
    // Datarefs and commands apart: the one name of both is counted in each.
    auto count = [&](std::uint32_t flags) {
        messenger::Order order;
        order.search = true;
        order.flags = flags;
        order.with_callback = false;
        send(order);
        return order.result;
    };
    EXPECT_EQ(count(0x001) + count(0x002), all + 1);
    // The names come whole, each once.
    messenger::Order names;
    names.search = true;
    names.flags = 0x003;
    names.query = "sim/flightmodel/position/local_";
    send(names);
    ASSERT_EQ(names.callbacks, 3);
    EXPECT_STREQ(names.names[0], "sim/flightmodel/position/local_x");
    EXPECT_STREQ(names.names[1], "sim/flightmodel/position/local_y");
    EXPECT_STREQ(names.names[2], "sim/flightmodel/position/local_z");
}

// Matching leaves nothing behind that pins the plug-in's image (no per-thread data with a
// destructor): after a regular-expression search and an unload the image is gone, and a
// second start in the same process begins on fresh statics.
TEST_F(PluginTest, UnloadAfterARegexSearchUnmapsTheImageAndTheNextStartIsClean)
{
    start(TRACE_PREFS, /*with_messenger=*/true);
    ASSERT_TRUE(started());
    wait_for_scans();
    host->run_frames(2);
    messenger::Order order;
    order.search = true;
    order.flags = 0x803;
    order.query = "^sim/flightmodel/pos.*_[xyz]$";
    order.with_callback = false;
    send(order);
    EXPECT_EQ(order.result, 3);

    host->unload_plugin(id);
    if (void* still = dlopen(QUORVEX.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(still);
        ADD_FAILURE() << QUORVEX << " is still mapped after its unload";
    }
    const auto second = log_during([&] {
        auto loaded = host->load_plugin(QUORVEX);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
        id = *loaded;
    });
    EXPECT_TRUE(started()) << second;
    EXPECT_EQ(second.find("Failed to set logger"), std::string::npos) << second;
    EXPECT_NE(second.find("Plugin init: done"), std::string::npos) << second;
}

// Another plug-in's worker thread that messages us is at fault, but the simulator goes on: the
// calls are dropped without a host call or a look at the catalogue, with one ERROR line.
TEST_F(PluginTest, MessagesFromAnotherThreadAreDroppedWithOneErrorLine)
{
    expect_report("XPLM call(s) made off the main thread"); // the messenger's own sends
    start(TRACE_PREFS, /*with_messenger=*/true);
    ASSERT_TRUE(started());
    wait_for_scans();
    const int calls_before = simhost::off_main_thread_calls();
    const auto dropped = log_during([&] {
        messenger::Order registration;
        registration.message = 0x01000000;
        registration.param = const_cast<char*>("simhost/messenger/registered");
        registration.from_thread = true;
        send(registration);
        for (int i = 0; i < 2; ++i) {
            messenger::Order search;
            search.search = true;
            search.flags = 0x003;
            search.from_thread = true;
            send(search);
            EXPECT_EQ(search.result, UNTOUCHED);
            EXPECT_EQ(search.callbacks, 0);
        }
        host->run_frames(1); // the logger writes a line of another thread at the next frame
    });
    EXPECT_EQ(simhost::off_main_thread_calls() - calls_before, 3) << "the three sends, nothing of ours";
    EXPECT_EQ(count_of(dropped, "ERROR - Ignoring message "), 1u) << dropped;
    EXPECT_NE(dropped.find("ERROR - Ignoring message 16777216 from plug-in " + std::to_string(messenger_id) +
                           ", sent from a thread other than the simulator's main thread"),
              std::string::npos)
        << dropped;
    EXPECT_EQ(dropped.find("Got message about a dataref"), std::string::npos) << dropped;

    // The same request from the main thread is answered.
    messenger::Order search;
    search.search = true;
    search.flags = 0x003;
    send(search);
    EXPECT_GT(search.result, 0);
    host->unload_plugin(id);
    EXPECT_EQ(read_file(preferences() / "qvx_last_run_commandrefs.txt").find("simhost/messenger/registered"),
              std::string::npos);
}

} // namespace
} // namespace qvxplugin_testing
