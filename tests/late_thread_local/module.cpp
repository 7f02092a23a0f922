// A module with a small thread-local block of its own: loaded after the program started, its
// block is allocated with malloc at the first access from each thread.
extern "C" [[gnu::visibility("default")]] void* late_thread_local_touch()
{
    thread_local char block[24];
    block[0] = 1;
    return block;
}
