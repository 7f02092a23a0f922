// Where a benchmark reads and writes. Its smoke run under CTest names the two trees in
// QUORVEX_SOURCE_DIR and QUORVEX_BINARY_DIR; run by hand, from any folder, it falls back to
// the trees it was built from. What it writes goes under the build tree, in a folder of its
// own per process, never into the system's temporary folder that every build shares.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace bench {

inline std::filesystem::path source_dir()
{
    const char* set = std::getenv("QUORVEX_SOURCE_DIR");
    return set && *set ? set : QUORVEX_BENCH_SOURCE_TREE;
}

inline std::filesystem::path binary_dir()
{
    const char* set = std::getenv("QUORVEX_BINARY_DIR");
    return set && *set ? set : QUORVEX_BENCH_BUILD_TREE;
}

inline std::filesystem::path sample_xplane() { return source_dir() / "examples" / "xplane"; }

// `<build>/bench-output/<name>-<pid>`, made empty; the caller removes it when done.
inline std::filesystem::path output_folder(std::string_view name)
{
    auto folder = binary_dir() / "bench-output" / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Removes an output folder when it goes; errors are ignored, the figures are what counts.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
    }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
    ~RemovedAtEnd()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::filesystem::path& path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

} // namespace bench
