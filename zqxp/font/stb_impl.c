/* The one copy of the system's stb_truetype and stb_rect_pack in the program. The packer
   comes first: stb_truetype then uses it instead of its own simple packer. */
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
