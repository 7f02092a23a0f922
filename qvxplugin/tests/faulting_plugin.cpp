// A plug-in whose datarefs fault when read, for the crash guard's tests. It publishes three
// int datarefs, "qvx_fault/segv", "qvx_fault/fpe" and "qvx_fault/ill", that read 0 while the
// writable "qvx_fault/arm" is 0 and otherwise raise their signal by a real fault (an access
// to address 16, an integer division by zero, an undefined instruction). The faults are
// written in assembly so that no sanitizer or optimiser steps in first.
//
// Two more stand for the datarefs a user lists to be left alone: "qvx_fault/listed" and
// "sim/private/controls/ag/lod_bias" (a name of the built-in ignore list) count each read in
// "qvx_fault/withheld_reads" and then always fault.
#include "xplm/sdk/xplm_sdk.h"

#include <csignal>
#include <cstring>

namespace {

int ARMED = 0;
int WITHHELD_READS = 0;
XPLMDataRef REFS[7] = {};

[[gnu::noinline]] void fault(int signal)
{
#if defined(__x86_64__)
    if (signal == SIGSEGV)
        asm volatile("movl $1, 0x10" ::: "memory");
    else if (signal == SIGFPE)
        asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
    else if (signal == SIGILL)
        asm volatile("ud2");
#else
    std::raise(signal);
#endif
}

int read_segv(void*) { return ARMED ? (fault(SIGSEGV), 1) : 0; }
int read_fpe(void*) { return ARMED ? (fault(SIGFPE), 1) : 0; }
int read_ill(void*) { return ARMED ? (fault(SIGILL), 1) : 0; }
int read_arm(void*) { return ARMED; }
int read_withheld(void*)
{
    ++WITHHELD_READS;
    fault(SIGSEGV);
    return 1;
}
int read_withheld_reads(void*) { return WITHHELD_READS; }
void write_arm(void*, int value) { ARMED = value; }

XPLMDataRef publish(const char* name, XPLMGetDatai_f read, XPLMSetDatai_f write)
{
    return XPLMRegisterDataAccessor(name, xplmType_Int, write != nullptr, read, write, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

extern "C" {

XPLM_API int XPluginStart(char* name, char* signature, char* description)
{
    std::strcpy(name, "Faulting datarefs");
    std::strcpy(signature, "com.tavrenko.quorvex.faulting_test");
    std::strcpy(description, "Datarefs that crash when read");
    REFS[0] = publish("qvx_fault/segv", read_segv, nullptr);
    REFS[1] = publish("qvx_fault/fpe", read_fpe, nullptr);
    REFS[2] = publish("qvx_fault/ill", read_ill, nullptr);
    REFS[3] = publish("qvx_fault/arm", read_arm, write_arm);
    REFS[4] = publish("qvx_fault/listed", read_withheld, nullptr);
    REFS[5] = publish("sim/private/controls/ag/lod_bias", read_withheld, nullptr);
    REFS[6] = publish("qvx_fault/withheld_reads", read_withheld_reads, nullptr);
    return 1;
}

XPLM_API void XPluginStop(void)
{
    for (auto& ref : REFS) {
        if (ref)
            XPLMUnregisterDataAccessor(ref);
        ref = nullptr;
    }
    ARMED = 0;
    WITHHELD_READS = 0;
}

XPLM_API int XPluginEnable(void) { return 1; }
XPLM_API void XPluginDisable(void) { }
XPLM_API void XPluginReceiveMessage(XPLMPluginID, int, void*) { }

} // extern "C"
