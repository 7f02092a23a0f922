/*
 * Passes the path's native bytes to the lossy conversion, so odd names still print.
 */
#include "qvxscan/scan/path_text.h"

#include "support/conversion.h"

namespace qvxscan::scan {

std::string path_text(const std::filesystem::path& path)
{
    return support::conversion::string_from_bytes_lossy(path.native());
}

} // namespace qvxscan::scan
