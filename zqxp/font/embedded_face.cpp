#include "zqxp/font/embedded_face.h"

// The bytes are assembled straight from the installed file (.incbin), which keeps the build
// fast and the source free of a 300 KB array. QUORVEX_ROBOTO_REGULAR is the file's path.
__asm__(".pushsection .rodata.quorvex_roboto, \"a\", @progbits\n"
        ".balign 16\n"
        ".globl quorvex_roboto_regular_begin\n"
        ".hidden quorvex_roboto_regular_begin\n"
        "quorvex_roboto_regular_begin:\n"
        ".incbin \"" QUORVEX_ROBOTO_REGULAR "\"\n"
        ".globl quorvex_roboto_regular_end\n"
        ".hidden quorvex_roboto_regular_end\n"
        "quorvex_roboto_regular_end:\n"
        ".popsection\n");

extern "C" const unsigned char quorvex_roboto_regular_begin[];
extern "C" const unsigned char quorvex_roboto_regular_end[];

namespace zqxp::font {

std::span<const unsigned char> roboto_regular()
{
    return { quorvex_roboto_regular_begin,
             static_cast<std::size_t>(quorvex_roboto_regular_end - quorvex_roboto_regular_begin) };
}

} // namespace zqxp::font
