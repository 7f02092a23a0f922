// The binary scan: every run of bytes in a file that looks like a dataref or command name.
//
// Name characters are the ASCII letters and digits and "_", "+", "-", ".", "/"; any other
// byte ends a run. A run is a candidate when it is ended by such a byte (a run that reaches
// the end of the file is not), is at least 9 bytes long, does not start with "/", holds a
// "/" and does not end in ".obj", ".png" or ".txt" (lower case), and is no longer than
// MAX_NAME_LENGTH bytes: no dataref or command name comes near that, while a long run (a
// base64 blob, say) would otherwise become one name of any size. The result lists the
// candidates sorted by their bytes, each once. It over-collects on purpose: the catalogue
// keeps only the names the simulator knows.
//
// The file is read in pieces, never mapped: a mapped file that another process shortens
// raises SIGBUS, which would end the simulator. A file that shrinks while it is read ends
// where the reads end. The stop token is looked at before each piece (stop.h), and between
// the steps of the sort at the end.
#pragma once

#include "support/regular_file.h"
#include "support/error.h"

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace qvxscan::scan::file {

// The longest candidate kept.
inline constexpr std::size_t MAX_NAME_LENGTH = 1024;

// The sorted, distinct candidates of the file, or its input-output error, or the stop.
[[nodiscard]] support::Result<std::vector<std::string>>
scan_file_for_dataref_strings(const std::filesystem::path& path, const std::stop_token& stop = {});

// The same rule over bytes handed over in pieces: a run may span any number of pieces.
class NameScanner {
public:
    void feed(std::string_view bytes);
    // The candidates, sorted and distinct. A run still open is dropped: it reached the end.
    [[nodiscard]] std::vector<std::string> finish() &&;
    // The same, unless a stop is requested before the sort is done.
    [[nodiscard]] support::Result<std::vector<std::string>> finish(const std::stop_token& stop) &&;

private:
    void consider(std::string_view run);
    void grow_slots();
    static std::uint64_t slot_value(std::uint64_t hash, std::size_t index);

    // A distinct candidate: its bytes in the arena, and their hash.
    struct Entry {
        std::uint64_t hash;
        std::size_t offset;
        std::size_t length;
    };

    // Name characters at the end of the pieces so far; only the first MAX_NAME_LENGTH + 1 of
    // them, which is enough to know the run is too long.
    std::string m_open_run;
    std::string m_arena;                // the distinct candidates' bytes, back to back
    std::vector<Entry> m_entries;       // in the order first found
    // Open addressing over m_entries: the hash's high half, then index + 1; 0 is free. The
    // hash half spares most misses a look at the entry.
    std::vector<std::uint64_t> m_slots;
};

// The candidates of bytes held in memory.
[[nodiscard]] std::vector<std::string> scan_bytes_for_dataref_strings(std::string_view bytes);
// The same, fed PIECE_SIZE bytes at a time with the stop token looked at before each.
[[nodiscard]] support::Result<std::vector<std::string>> scan_bytes_for_dataref_strings(std::string_view bytes,
                                                                                     const std::stop_token& stop);

// Feeds the rest of an open file to `scanner`, PIECE_SIZE bytes at a time, with the stop
// token looked at before each.
[[nodiscard]] support::Result<void> feed_file(support::RegularFile& file, NameScanner& scanner, const std::stop_token& stop);

} // namespace qvxscan::scan::file
