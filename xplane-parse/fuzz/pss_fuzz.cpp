// libFuzzer target for the particle-system file parse: beyond "no crash, no hang, no
// sanitizer report" it checks what the scanner relies on (pss_check.h).
//
// Built by the `fuzz` preset (clang, -fsanitize=fuzzer,address,undefined); `make test`
// runs it for a bounded time from a fixed seed, `make fuzz` explores longer (README).
#include "xplane-parse/fuzz/pss_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto fault = xplane_parse::fuzz::check_pss(text)) {
        std::fprintf(stderr, "pss_fuzz: %s\n", fault->c_str());
        __builtin_trap();
    }
    return 0;
}
