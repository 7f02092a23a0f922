/*
 * Lets long reads end early. unless_stopped() turns a stop request into an error, which the
 * reading loop tests before each piece, so a stop waits for one piece at most and the bytes read
 * so far are dropped.
 */
#include "qvxscan/scan/stop.h"

#include "support/conversion.h"

#include <algorithm>

namespace qvxscan::scan {

support::Error stopped_error()
{
    return support::Error("Scan stopped");
}

support::Result<void> unless_stopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        return std::unexpected(stopped_error());
    return {};
}

support::Result<std::string> read_in_pieces(support::RegularFile& file, const std::stop_token& stop)
{
    // The size is fixed here: bytes added to the file later are not read.
    std::string bytes(file.size(), '\0');
    std::size_t used = 0;
    while (used < bytes.size()) {
        QVX_TRY_VOID(unless_stopped(stop));
        const std::size_t piece = std::min(PIECE_SIZE, bytes.size() - used);
        const std::size_t n = QVX_TRY(file.read(std::span(bytes.data() + used, piece)));
        if (n == 0)
            break; // shortened meanwhile
        used += n;
    }
    // Cuts off the unread zero bytes, which would otherwise pass the UTF-8 check as text.
    bytes.resize(used);
    return bytes;
}

support::Result<std::string> read_text_in_pieces(const std::filesystem::path& path, const std::stop_token& stop)
{
    auto file = QVX_TRY(support::RegularFile::open(path));
    auto bytes = QVX_TRY(read_in_pieces(file, stop));
    // Checked after joining, since a character may span two pieces.
    if (auto valid = support::conversion::validate_utf8(bytes); !valid)
        return std::unexpected(support::invalid_utf8_error(valid.error().valid_up_to));
    return bytes;
}

} // namespace qvxscan::scan
