// Log.txt: what XPLMDebugString writes, flushed after each call so a crash loses nothing.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace simhost {

class HostLog {
public:
    // Truncates (creates) the file; the folder is created when missing.
    explicit HostLog(std::filesystem::path path);
    ~HostLog();
    HostLog(const HostLog&) = delete;
    HostLog& operator=(const HostLog&) = delete;

    // Any thread may call it (X-Plane requires the main thread; calls from others are
    // counted so tests can insist on none).
    void append(std::string_view text);
    [[nodiscard]] std::string text() const;
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    [[nodiscard]] int off_main_thread_calls() const { return m_off_main.load(); }
    void note_off_main_thread() { m_off_main.fetch_add(1); }

private:
    std::filesystem::path m_path;
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::atomic<int> m_off_main { 0 };
};

} // namespace simhost
