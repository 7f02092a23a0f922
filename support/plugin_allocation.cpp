// A plug-in image's operator new, through the system-call table (system_calls.h), so that a
// test can make the plug-in's allocations fail without interposing malloc. Linked into the
// plug-in only: the image's other allocation functions are the C++ runtime's, which pair
// with this one (malloc and free; the sanitizer's new and delete in sanitizer builds).
#include "support/system_calls.h"

#include <new>

void* operator new(std::size_t size)
{
    if (size == 0)
        size = 1;
    while (true) {
        if (void* memory = support::system::allocate(size))
            return memory;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
