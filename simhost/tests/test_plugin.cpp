// A tiny plug-in the host's own tests load. It logs each entry point to Log.txt, keeps a
// menu, a flight loop and a dataref, and performs one action per private message so a test
// can drive it from outside:
//   ACT_RELOAD      XPLMReloadPlugins from inside the message handler
//   ACT_LEAK        registers a flight loop, a command handler, a menu and a window it never removes
//   ACT_BEGIN       XPLMCommandBegin on sim/none/none, never ended
//   ACT_SEND        XPLMSendMessageToPlugin with the SendRequest the parameter points to,
//                   logging "sending" before and "sent" after the call
//   ACT_PING        logs "ping from <sender> as <the id XPLMGetMyID answers>"
//   ACT_TEXT        logs "text " and the NUL-terminated text the parameter points to
//   ACT_PANEL       opens the window "Probe panel" (left 200, top 400, right 400, bottom 300),
//                   which logs "click <x> <y>" at each left press
// The widget dump message (0x51565402) writes a fixed tree for that panel to the file the
// parameter names: a button "Press me" at 250 380 350 360 and two texts "Twin".
// Entering VR (109) it puts a window of its own into VR and logs "vr entered <the VR
// dataref>"; exiting (110), "vr exiting <the dataref> <whether the window is in VR>".
// Set SIMHOST_TEST_FAIL_START=1 to make XPluginStart return 0.
//
// Built twice: as itself, and with SIMHOST_TEST_PEER as a second plug-in ("test_peer: "
// lines, its own signature) for tests of messages between plug-ins.
#include "xplm/sdk/xplm_sdk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#ifdef SIMHOST_TEST_PEER
#define SIMHOST_TEST_PREFIX "test_peer: "
#define SIMHOST_TEST_DATAREFS "simhost_test_peer/"
constexpr const char* NAME = "Simhost Test Peer";
constexpr const char* SIGNATURE = "com.tavrenko.simhost_test_peer";
#else
#define SIMHOST_TEST_PREFIX "test_plugin: "
#define SIMHOST_TEST_DATAREFS "simhost_test/"
constexpr const char* NAME = "Simhost Test";
constexpr const char* SIGNATURE = "com.tavrenko.simhost_test";
#endif

constexpr int ACT_RELOAD = 0x7E000003;
constexpr int ACT_LEAK = 0x7E000004;
constexpr int ACT_BEGIN = 0x7E000005;
constexpr int ACT_SEND = 0x7E000006;
constexpr int ACT_PING = 0x7E000007;
constexpr int ACT_TEXT = 0x7E000008;
constexpr int ACT_PANEL = 0x7E000009;
constexpr int WIDGET_DUMP = 0x51565402;

struct SendRequest {
    XPLMPluginID to;
    int message;
    void* param;
};

XPLMMenuID MENU = nullptr;
int MENU_ITEM = -1;
XPLMFlightLoopID LOOP = nullptr;
XPLMDataRef VALUE_REF = nullptr;
int VALUE = 0;
int LOOP_CALLS = 0;
XPLMWindowID VR_WINDOW = nullptr;

void say(const char* format, long a = 0, long b = 0)
{
    char line[256];
    std::snprintf(line, sizeof line, format, a, b);
    XPLMDebugString(line);
}

void on_menu(void* menu_ref, void* item_ref)
{
    say(SIMHOST_TEST_PREFIX "menu %ld %ld\n", reinterpret_cast<long>(menu_ref), reinterpret_cast<long>(item_ref));
}

float on_loop(float, float, int, void*)
{
    ++LOOP_CALLS;
    return -1.0f;
}

XPLMWindowID PANEL_WINDOW = nullptr;

int panel_click(XPLMWindowID, int x, int y, XPLMMouseStatus status, void*)
{
    if (status == xplm_MouseDown)
        say(SIMHOST_TEST_PREFIX "click %ld %ld\n", x, y);
    return 1;
}

int read_value(void*) { return VALUE; }
void write_value(void*, int value) { VALUE = value; }
int read_calls(void*) { return LOOP_CALLS; }

float leaked_loop(float, float, int, void*) { return -1.0f; }
int leaked_handler(XPLMCommandRef, XPLMCommandPhase, void*) { return 1; }

} // namespace

extern "C" {

XPLM_API int XPluginStart(char* name, char* signature, char* description)
{
    std::strcpy(name, NAME);
    std::strcpy(signature, SIGNATURE);
    std::strcpy(description, "Exercises the substitute host");
    say(SIMHOST_TEST_PREFIX "start id %ld\n", XPLMGetMyID());
    if (const char* fail = std::getenv("SIMHOST_TEST_FAIL_START"); fail && *fail == '1')
        return 0;
    XPLMEnableFeature("XPLM_WANTS_DATAREF_NOTIFICATIONS", 1);

    int item = XPLMAppendMenuItem(XPLMFindPluginsMenu(), NAME, nullptr, 0);
    MENU = XPLMCreateMenu(NAME, XPLMFindPluginsMenu(), item, on_menu, reinterpret_cast<void*>(11));
    MENU_ITEM = XPLMAppendMenuItem(MENU, "Say hello", reinterpret_cast<void*>(22), 0);

    XPLMCreateFlightLoop_t params { sizeof(XPLMCreateFlightLoop_t), xplm_FlightLoop_Phase_AfterFlightModel, on_loop, nullptr };
    LOOP = XPLMCreateFlightLoop(&params);
    XPLMScheduleFlightLoop(LOOP, -1.0f, 1);

    VALUE_REF = XPLMRegisterDataAccessor(SIMHOST_TEST_DATAREFS "value", xplmType_Int, 1, read_value, write_value,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
    XPLMRegisterDataAccessor(SIMHOST_TEST_DATAREFS "loop_calls", xplmType_Int, 0, read_calls, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
    return 1;
}

XPLM_API void XPluginStop(void)
{
    say(SIMHOST_TEST_PREFIX "stop\n");
    if (LOOP)
        XPLMDestroyFlightLoop(LOOP);
    LOOP = nullptr;
    if (MENU) {
        XPLMDestroyMenu(MENU);
        XPLMRemoveMenuItem(XPLMFindPluginsMenu(), 0);
    }
    MENU = nullptr;
    if (VALUE_REF)
        XPLMUnregisterDataAccessor(VALUE_REF);
    if (auto calls = XPLMFindDataRef(SIMHOST_TEST_DATAREFS "loop_calls"))
        XPLMUnregisterDataAccessor(calls);
    VALUE_REF = nullptr;
    LOOP_CALLS = 0;
    if (VR_WINDOW)
        XPLMDestroyWindow(VR_WINDOW);
    VR_WINDOW = nullptr;
    if (PANEL_WINDOW)
        XPLMDestroyWindow(PANEL_WINDOW);
    PANEL_WINDOW = nullptr;
}

XPLM_API int XPluginEnable(void)
{
    say(SIMHOST_TEST_PREFIX "enable\n");
    return 1;
}

XPLM_API void XPluginDisable(void) { say(SIMHOST_TEST_PREFIX "disable\n"); }

XPLM_API void XPluginReceiveMessage(XPLMPluginID from, int message, void* param)
{
    if (message == XPLM_MSG_DATAREFS_ADDED && param) {
        say(SIMHOST_TEST_PREFIX "datarefs added %ld\n", *static_cast<int*>(param));
        return;
    }
    say(SIMHOST_TEST_PREFIX "message %ld %ld\n", from, message);
    if (message == ACT_RELOAD) {
        XPLMReloadPlugins();
        say(SIMHOST_TEST_PREFIX "reload requested\n");
    } else if (message == ACT_LEAK) {
        XPLMCreateFlightLoop_t params { sizeof(XPLMCreateFlightLoop_t), 0, leaked_loop, nullptr };
        XPLMScheduleFlightLoop(XPLMCreateFlightLoop(&params), -1.0f, 1);
        XPLMRegisterCommandHandler(XPLMFindCommand("sim/none/none"), leaked_handler, 1, nullptr);
        XPLMCreateMenu("Leaked", nullptr, 0, on_menu, nullptr);
        XPLMCreateWindow_t window {};
        window.structSize = sizeof window;
        window.right = 100;
        window.top = 100;
        XPLMSetWindowTitle(XPLMCreateWindowEx(&window), "Leaked");
    } else if (message == ACT_BEGIN) {
        XPLMCommandBegin(XPLMFindCommand("sim/none/none"));
    } else if (message == ACT_SEND && param) {
        const auto& request = *static_cast<const SendRequest*>(param);
        say(SIMHOST_TEST_PREFIX "sending %ld to %ld\n", request.message, request.to);
        XPLMSendMessageToPlugin(request.to, request.message, request.param);
        say(SIMHOST_TEST_PREFIX "sent\n");
    } else if (message == ACT_PING) {
        say(SIMHOST_TEST_PREFIX "ping from %ld as %ld\n", from, XPLMGetMyID());
    } else if (message == XPLM_MSG_ENTERED_VR) {
        if (!VR_WINDOW) {
            XPLMCreateWindow_t window {};
            window.structSize = sizeof window;
            window.right = 100;
            window.top = 100;
            window.visible = 1;
            VR_WINDOW = XPLMCreateWindowEx(&window);
        }
        XPLMSetWindowPositioningMode(VR_WINDOW, xplm_WindowVR, -1);
        say(SIMHOST_TEST_PREFIX "vr entered %ld\n", XPLMGetDatai(XPLMFindDataRef("sim/graphics/VR/enabled")));
    } else if (message == XPLM_MSG_EXITING_VR) {
        say(SIMHOST_TEST_PREFIX "vr exiting %ld %ld\n", XPLMGetDatai(XPLMFindDataRef("sim/graphics/VR/enabled")),
            XPLMWindowIsInVR(VR_WINDOW));
    } else if (message == ACT_PANEL && !PANEL_WINDOW) {
        XPLMCreateWindow_t window {};
        window.structSize = sizeof window;
        window.left = 200;
        window.top = 400;
        window.right = 400;
        window.bottom = 300;
        window.visible = 1;
        window.handleMouseClickFunc = panel_click;
        window.layer = xplm_WindowLayerFloatingWindows;
        PANEL_WINDOW = XPLMCreateWindowEx(&window);
        XPLMSetWindowTitle(PANEL_WINDOW, "Probe panel");
    } else if (message == WIDGET_DUMP && param && PANEL_WINDOW) {
        if (FILE* out = std::fopen(static_cast<const char*>(param), "w")) {
            std::fputs("window 200 400 400 300\n"
                       "0\tflexbox\t200 400 400 300\t-\t0\t\n"
                       "1\tbutton\t250 380 350 360\t0.500 0.500 0.500\t0\tPress me\n"
                       "1\ttext\t210 350 260 340\t1.000 1.000 1.000\t0\tTwin\n"
                       "1\ttext\t210 330 260 320\t1.000 1.000 1.000\t0\tTwin\n"
                       "1\ttext field\t210 310 390 302\t-\t1\tline\\none\\ttab\n",
                       out);
            std::fclose(out);
        }
    } else if (message == ACT_TEXT && param) {
        XPLMDebugString(SIMHOST_TEST_PREFIX "text ");
        XPLMDebugString(static_cast<const char*>(param));
        XPLMDebugString("\n");
    }
}

} // extern "C"
