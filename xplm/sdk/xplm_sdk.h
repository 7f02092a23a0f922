// Our own declarations of the X-Plane plug-in C API (XPLM), x86-64 Linux and macOS.
//
// Written from the published ABI: signatures, enumeration values and struct layouts.
// The plug-in leaves every XPLM symbol undefined and resolves it from the host process;
// the substitute host (simhost/) defines them. Both sides include only this header.
//
// Sections: basic types, callbacks, data access, utilities and commands, plug-ins and
// features, processing, menus, display, planes, graphics.
#pragma once

#include <cstddef>

#if defined(__GNUC__)
// Keeps the symbols visible in code built with -fvisibility=hidden; a plug-in can bind to the
// substitute host's definitions only if they are exported.
#    define XPLM_API __attribute__((visibility("default")))
#else
#    define XPLM_API
#endif

extern "C" {

// ---- Basic types -------------------------------------------------------------------

using XPLMPluginID = int;
// Not 0, which is the simulator's id. Compare with this constant: a plain truth test would take -1
// for a plug-in and 0 for none.
inline constexpr XPLMPluginID XPLM_NO_PLUGIN_ID = -1;
inline constexpr XPLMPluginID XPLM_PLUGIN_XPLANE = 0;

using XPLMDataRef = void*;
using XPLMCommandRef = void*;
using XPLMMenuID = void*;
using XPLMWindowID = void*;
using XPLMFlightLoopID = void*;

using XPLMDataTypeID = int;
// Bits, not ordinals: a data ref that offers several forms carries their sum, so float and double
// together are 6. Test with a mask, as equality misses such combinations.
enum : int {
    xplmType_Unknown = 0,
    xplmType_Int = 1,
    xplmType_Float = 2,
    xplmType_Double = 4,
    xplmType_FloatArray = 8,
    xplmType_IntArray = 16,
    xplmType_Data = 32,
};

using XPLMCommandPhase = int;
// Holding a command gives one Begin, then Continue while it is held, then one End.
enum : int { xplm_CommandBegin = 0, xplm_CommandContinue = 1, xplm_CommandEnd = 2 };

using XPLMMenuCheck = int;
// NoCheck is an item without a check mark, Unchecked one whose mark is off. A bool must be mapped
// first, because true would arrive as 1, which is Unchecked.
enum : int { xplm_Menu_NoCheck = 0, xplm_Menu_Unchecked = 1, xplm_Menu_Checked = 2 };

using XPLMKeyFlags = int;
// Combinable bits: pressing a key with Shift and Control gives 1 + 4 + 8 = 13.
enum : int {
    xplm_ShiftFlag = 1,
    xplm_OptionAltFlag = 2,
    xplm_ControlFlag = 4,
    xplm_DownFlag = 8,
    xplm_UpFlag = 16,
};

// The host's numbering, which differs from the plug-in's own MouseStatus.
using XPLMMouseStatus = int;
// Starts at 1, so a zero-initialised status matches none of the three.
enum : int { xplm_MouseDown = 1, xplm_MouseDrag = 2, xplm_MouseUp = 3 };

using XPLMCursorStatus = int;
enum : int {
    xplm_CursorDefault = 0,
    xplm_CursorHidden = 1,
    xplm_CursorArrow = 2,
    xplm_CursorCustom = 3,
};

using XPLMWindowLayer = int;
// Ordered from back to front: a window in a higher layer covers those in lower ones.
enum : int {
    xplm_WindowLayerFlightOverlay = 0,
    xplm_WindowLayerFloatingWindows = 1,
    xplm_WindowLayerModal = 2,
    xplm_WindowLayerGrowlNotifications = 3,
};

using XPLMWindowDecoration = int;
// Chosen at creation through the window record; no function below changes it afterwards.
enum : int {
    xplm_WindowDecorationNone = 0,
    xplm_WindowDecorationRoundRectangle = 1,
    xplm_WindowDecorationSelfDecorated = 2,
    xplm_WindowDecorationSelfDecoratedResizable = 3,
};

using XPLMWindowPositioningMode = int;
// PopOut and VR take the window off the global desktop, and its geometry then goes through the OS
// or VR functions.
enum : int {
    xplm_WindowPositionFree = 0,
    xplm_WindowCenterOnMonitor = 1,
    xplm_WindowFullScreenOnMonitor = 2,
    xplm_WindowFullScreenOnAllMonitors = 3,
    xplm_WindowPopOut = 4,
    xplm_WindowVR = 5,
};

using XPLMFlightLoopPhaseType = int;
// A callback that reads the aircraft's position gets the previous frame's value in the first phase
// and the current one in the second.
enum : int {
    xplm_FlightLoop_Phase_BeforeFlightModel = 0,
    xplm_FlightLoop_Phase_AfterFlightModel = 1,
};

using XPLMLanguageCode = int;
enum : int {
    xplm_Language_Unknown = 0,
    xplm_Language_English = 1,
    xplm_Language_French = 2,
    xplm_Language_German = 3,
    xplm_Language_Italian = 4,
    xplm_Language_Spanish = 5,
    xplm_Language_Korean = 6,
    xplm_Language_Russian = 7,
    xplm_Language_Greek = 8,
    xplm_Language_Japanese = 9,
    xplm_Language_Chinese = 10,
    xplm_Language_Ukrainian = 11,
};

using XPLMHostApplicationID = int;
enum : int { xplm_Host_Unknown = 0, xplm_Host_XPlane = 1 };

// Messages the host sends.
enum : int {
    // Messages from other plug-ins arrive through the same entry point and may use the same
    // numbers, so a receiver also compares the sender with XPLM_PLUGIN_XPLANE.
    XPLM_MSG_PLANE_CRASHED = 101,
    XPLM_MSG_PLANE_LOADED = 102,
    XPLM_MSG_AIRPORT_LOADED = 103,
    XPLM_MSG_SCENERY_LOADED = 104,
    XPLM_MSG_AIRPLANE_COUNT_CHANGED = 105,
    XPLM_MSG_PLANE_UNLOADED = 106,
    XPLM_MSG_WILL_WRITE_PREFS = 107,
    XPLM_MSG_LIVERY_LOADED = 108,
    XPLM_MSG_ENTERED_VR = 109,
    XPLM_MSG_EXITING_VR = 110,
    XPLM_MSG_RELEASE_PLANES = 111,
    XPLM_MSG_FMOD_BANK_LOADED = 112,
    XPLM_MSG_FMOD_BANK_UNLOADING = 113,
    XPLM_MSG_DATAREFS_ADDED = 114,
};

inline constexpr int XPLM_USER_AIRCRAFT = 0;

// ---- Callbacks ---------------------------------------------------------------------

using XPLMGetDatai_f = int (*)(void* refcon);
using XPLMSetDatai_f = void (*)(void* refcon, int value);
using XPLMGetDataf_f = float (*)(void* refcon);
using XPLMSetDataf_f = void (*)(void* refcon, float value);
using XPLMGetDatad_f = double (*)(void* refcon);
using XPLMSetDatad_f = void (*)(void* refcon, double value);
using XPLMGetDatavi_f = int (*)(void* refcon, int* outValues, int offset, int max);
using XPLMSetDatavi_f = void (*)(void* refcon, int* values, int offset, int count);
using XPLMGetDatavf_f = int (*)(void* refcon, float* outValues, int offset, int max);
using XPLMSetDatavf_f = void (*)(void* refcon, float* values, int offset, int count);
using XPLMGetDatab_f = int (*)(void* refcon, void* outValue, int offset, int maxBytes);
using XPLMSetDatab_f = void (*)(void* refcon, void* value, int offset, int length);

// Returns 1 to let processing continue, 0 to stop it.
using XPLMCommandCallback_f = int (*)(XPLMCommandRef command, XPLMCommandPhase phase, void* refcon);
using XPLMMenuHandler_f = void (*)(void* menuRef, void* itemRef);
using XPLMFlightLoop_f = float (*)(float elapsedSinceLastCall, float elapsedTimeSinceLastFlightLoop,
                                   int counter, void* refcon);

using XPLMDrawWindow_f = void (*)(XPLMWindowID window, void* refcon);
using XPLMHandleMouseClick_f = int (*)(XPLMWindowID window, int x, int y, XPLMMouseStatus status,
                                       void* refcon);
using XPLMHandleKey_f = void (*)(XPLMWindowID window, char key, XPLMKeyFlags flags, char virtualKey,
                                 void* refcon, int losingFocus);
using XPLMHandleCursor_f = XPLMCursorStatus (*)(XPLMWindowID window, int x, int y, void* refcon);
using XPLMHandleMouseWheel_f = int (*)(XPLMWindowID window, int x, int y, int wheel, int clicks,
                                       void* refcon);
using XPLMReceiveMonitorBoundsGlobal_f = void (*)(int monitorIndex, int left, int top, int right,
                                                  int bottom, void* refcon);
using XPLMReceiveMonitorBoundsOS_f = void (*)(int monitorIndex, int left, int top, int right,
                                              int bottom, void* refcon);

// ---- Data access -------------------------------------------------------------------

struct XPLMDataRefInfo_t {
    // Filled in by the caller before the call, so that the host knows how much of the record it
    // may write.
    int structSize; // 32
    const char* name;
    XPLMDataTypeID type;
    // For example, a stale 0x7700 whose low byte is overwritten with 0 is still non-zero and reads
    // as writable.
    int writable; // some releases write only the first byte: zero the record first
    XPLMPluginID owner;
};
// 4 bytes, 4 of padding, the 8-byte pointer, three ints and 4 of tail padding. A change that
// alters the size stops the build instead of letting the host write past the record.
static_assert(sizeof(XPLMDataRefInfo_t) == 32);

// Null when the name is unknown, which can also mean that the plug-in publishing it has not
// started yet. The look-up is costly, so keep the handle rather than searching each frame.
XPLM_API XPLMDataRef XPLMFindDataRef(const char* name);
XPLM_API int XPLMCanWriteDataRef(XPLMDataRef ref);
// A set of xplmType_ bits. Choose the accessor by it, as the host does not convert between forms.
XPLM_API XPLMDataTypeID XPLMGetDataRefTypes(XPLMDataRef ref);
XPLM_API int XPLMGetDatai(XPLMDataRef ref);
XPLM_API void XPLMSetDatai(XPLMDataRef ref, int value);
XPLM_API float XPLMGetDataf(XPLMDataRef ref);
XPLM_API void XPLMSetDataf(XPLMDataRef ref, float value);
XPLM_API double XPLMGetDatad(XPLMDataRef ref);
XPLM_API void XPLMSetDatad(XPLMDataRef ref, double value);
// With null outValues the result is the array's length, so a caller can size its buffer first.
// Otherwise it is the number of elements copied: offset 6 and max 4 on an array of 8 give 2.
XPLM_API int XPLMGetDatavi(XPLMDataRef ref, int* outValues, int offset, int max);
XPLM_API void XPLMSetDatavi(XPLMDataRef ref, int* values, int offset, int count);
XPLM_API int XPLMGetDatavf(XPLMDataRef ref, float* outValues, int offset, int max);
XPLM_API void XPLMSetDatavf(XPLMDataRef ref, float* values, int offset, int count);
// Raw bytes with no promise of a closing NUL: cut text by the returned count.
XPLM_API int XPLMGetDatab(XPLMDataRef ref, void* outValue, int offset, int maxBytes);
XPLM_API void XPLMSetDatab(XPLMDataRef ref, void* value, int offset, int length);
// Read/write pairs per type, in the order int, float, double, int array, float array, data.
XPLM_API XPLMDataRef XPLMRegisterDataAccessor(
    const char* name, XPLMDataTypeID types, int isWritable, XPLMGetDatai_f readInt,
    XPLMSetDatai_f writeInt, XPLMGetDataf_f readFloat, XPLMSetDataf_f writeFloat,
    XPLMGetDatad_f readDouble, XPLMSetDatad_f writeDouble, XPLMGetDatavi_f readIntArray,
    XPLMSetDatavi_f writeIntArray, XPLMGetDatavf_f readFloatArray, XPLMSetDatavf_f writeFloatArray,
    XPLMGetDatab_f readData, XPLMSetDatab_f writeData, void* readRefcon, void* writeRefcon);
// Until this call the host may run the accessors with their refcons, so whatever those point to
// must live at least as long.
XPLM_API void XPLMUnregisterDataAccessor(XPLMDataRef ref);
XPLM_API int XPLMCountDataRefs(void);
// Writes up to count handles, so outDataRefs needs that much room; XPLMCountDataRefs bounds offset
// + count.
XPLM_API void XPLMGetDataRefsByIndex(int offset, int count, XPLMDataRef* outDataRefs);
XPLM_API void XPLMGetDataRefInfo(XPLMDataRef ref, XPLMDataRefInfo_t* outInfo);

// ---- Utilities and commands --------------------------------------------------------

XPLM_API void XPLMDebugString(const char* text);
// There is no length parameter, so the host cannot respect a short buffer; give it
// XPLM_PATH_BUFFER bytes.
XPLM_API void XPLMGetSystemPath(char* outSystemPath);
// Yields the path of a file inside the preferences folder; strip the last component to get the
// folder.
XPLM_API void XPLMGetPrefsPath(char* outPrefsPath);
XPLM_API void XPLMGetVersions(int* outXPlaneVersion, int* outXPLMVersion,
                              XPLMHostApplicationID* outHostID);
XPLM_API XPLMLanguageCode XPLMGetLanguage(void);
XPLM_API void XPLMReloadScenery(void);

// Null for an unknown name; unlike XPLMCreateCommand it does not create the command.
XPLM_API XPLMCommandRef XPLMFindCommand(const char* name);
// The command stays held until the matching XPLMCommandEnd, so each path that begins one must also
// end it.
XPLM_API void XPLMCommandBegin(XPLMCommandRef command);
XPLM_API void XPLMCommandEnd(XPLMCommandRef command);
XPLM_API void XPLMCommandOnce(XPLMCommandRef command);
// A name that already exists yields the existing command, so two callers can share one handle.
XPLM_API XPLMCommandRef XPLMCreateCommand(const char* name, const char* description);
// A non-zero before runs the handler ahead of the simulator's own handling, which a result of 0
// then suppresses.
XPLM_API void XPLMRegisterCommandHandler(XPLMCommandRef command, XPLMCommandCallback_f handler,
                                         int before, void* refcon);
// The arguments must equal those of the registration. With a different before or refcon the
// handler stays registered and may later be called with a refcon whose object is gone.
XPLM_API void XPLMUnregisterCommandHandler(XPLMCommandRef command, XPLMCommandCallback_f handler,
                                           int before, void* refcon);

// ---- Plug-ins and features ---------------------------------------------------------

XPLM_API XPLMPluginID XPLMGetMyID(void);
// Valid indexes for XPLMGetNthPlugin run from 0 to this count minus one.
XPLM_API int XPLMCountPlugins(void);
// An index is only a position; the returned id is what the other functions take.
XPLM_API XPLMPluginID XPLMGetNthPlugin(int index);
XPLM_API XPLMPluginID XPLMFindPluginBySignature(const char* signature);
// Each buffer is at least 256 bytes, or null.
XPLM_API void XPLMGetPluginInfo(XPLMPluginID plugin, char* outName, char* outFilePath,
                                char* outSignature, char* outDescription);
// Delivered synchronously: returns once the receiver's XPluginReceiveMessage has returned.
// XPLM_NO_PLUGIN_ID sends to every enabled plug-in; a disabled or unknown one gets nothing.
XPLM_API void XPLMSendMessageToPlugin(XPLMPluginID plugin, int message, void* param);
// The calling plug-in is reloaded too, so its state in memory does not survive.
XPLM_API void XPLMReloadPlugins(void);
XPLM_API int XPLMHasFeature(const char* feature);
// Applies to the calling plug-in alone. Ask XPLMHasFeature first, since the known names depend on
// the host's release.
XPLM_API void XPLMEnableFeature(const char* feature, int enable);

// ---- Processing --------------------------------------------------------------------

struct XPLMCreateFlightLoop_t {
    int structSize; // 24
    XPLMFlightLoopPhaseType phase;
    // Its result sets the next call: 0.5 means in half a second, -1 on the next frame, and 0
    // pauses the loop until it is scheduled again.
    XPLMFlightLoop_f callbackFunc;
    void* refcon;
};
// 4 + 4 + 8 + 8 with no padding, because phase fills the gap before the first pointer.
static_assert(sizeof(XPLMCreateFlightLoop_t) == 24);

// Resolution shrinks as the session grows: from 131072 s, about 36 hours, neighbouring float
// values lie 1/64 s apart.
XPLM_API float XPLMGetElapsedTime(void);
// The new loop is idle; its callback does not run before XPLMScheduleFlightLoop.
XPLM_API XPLMFlightLoopID XPLMCreateFlightLoop(XPLMCreateFlightLoop_t* params);
XPLM_API void XPLMDestroyFlightLoop(XPLMFlightLoopID flightLoop);
// interval reads like the callback's result. With relativeToNow 0 it counts from the loop's last
// call instead of from now.
XPLM_API void XPLMScheduleFlightLoop(XPLMFlightLoopID flightLoop, float interval, int relativeToNow);

// ---- Menus -------------------------------------------------------------------------

XPLM_API XPLMMenuID XPLMFindPluginsMenu(void);
// A submenu opens from an item of its parent, so that item is appended first and its index passed
// as parentItem. The handler gets menuRef first and the clicked item's itemRef second.
XPLM_API XPLMMenuID XPLMCreateMenu(const char* name, XPLMMenuID parentMenu, int parentItem,
                                   XPLMMenuHandler_f handler, void* menuRef);
XPLM_API void XPLMDestroyMenu(XPLMMenuID menu);
// The new item's index, negative on failure.
XPLM_API int XPLMAppendMenuItem(XPLMMenuID menu, const char* itemName, void* itemRef,
                                int deprecatedAndIgnored);
// A separator takes an index although none is returned: after an item at 0 and a separator, the
// next item is 2.
XPLM_API void XPLMAppendMenuSeparator(XPLMMenuID menu);
XPLM_API void XPLMCheckMenuItem(XPLMMenuID menu, int index, XPLMMenuCheck check);
XPLM_API void XPLMCheckMenuItemState(XPLMMenuID menu, int index, XPLMMenuCheck* outCheck);
XPLM_API void XPLMEnableMenuItem(XPLMMenuID menu, int index, int enabled);
// Later items move down by one. Removing 0, 1, 2 in that order would skip items; go downwards or
// keep removing 0.
XPLM_API void XPLMRemoveMenuItem(XPLMMenuID menu, int index);

// ---- Display -----------------------------------------------------------------------

struct XPLMCreateWindow_t {
    int structSize; // 88
    int left;
    int top;
    int right;
    // Coordinates grow upwards, so top is the larger value: a window 200 high may have top 500 and
    // bottom 300.
    int bottom;
    int visible;
    XPLMDrawWindow_f drawWindowFunc;
    XPLMHandleMouseClick_f handleMouseClickFunc; // left button
    XPLMHandleKey_f handleKeyFunc;
    XPLMHandleCursor_f handleCursorFunc;
    XPLMHandleMouseWheel_f handleMouseWheelFunc;
    void* refcon;
    XPLMWindowDecoration decorateAsFloatingWindow;
    XPLMWindowLayer layer;
    XPLMHandleMouseClick_f handleRightClickFunc; // after `layer`
};
// Six ints (24), six pointers (48), two ints (8) and the last pointer (8).
static_assert(sizeof(XPLMCreateWindow_t) == 88);
// The size alone is not enough: with the right-click pointer ahead of the two ints the record
// would still be 88 bytes long.
static_assert(offsetof(XPLMCreateWindow_t, decorateAsFloatingWindow) == 72);
static_assert(offsetof(XPLMCreateWindow_t, handleRightClickFunc) == 80);

XPLM_API XPLMWindowID XPLMCreateWindowEx(XPLMCreateWindow_t* params);
XPLM_API void XPLMDestroyWindow(XPLMWindowID window);
XPLM_API void XPLMGetWindowGeometry(XPLMWindowID window, int* outLeft, int* outTop, int* outRight,
                                    int* outBottom);
XPLM_API void XPLMSetWindowGeometry(XPLMWindowID window, int left, int top, int right, int bottom);
// For a popped-out window, in the operating system's coordinates rather than those of the global
// desktop.
XPLM_API void XPLMGetWindowGeometryOS(XPLMWindowID window, int* outLeft, int* outTop, int* outRight,
                                      int* outBottom);
XPLM_API void XPLMSetWindowGeometryOS(XPLMWindowID window, int left, int top, int right, int bottom);
// A window in VR has no place on a desktop, hence a size and no edges.
XPLM_API void XPLMGetWindowGeometryVR(XPLMWindowID window, int* outWidthBoxels, int* outHeightBoxels);
XPLM_API void XPLMSetWindowGeometryVR(XPLMWindowID window, int widthBoxels, int heightBoxels);
XPLM_API int XPLMGetWindowIsVisible(XPLMWindowID window);
XPLM_API void XPLMSetWindowIsVisible(XPLMWindowID window, int isVisible);
// The user can pop a window out or back in, so ask again instead of remembering the answer.
XPLM_API int XPLMWindowIsPoppedOut(XPLMWindowID window);
XPLM_API int XPLMWindowIsInVR(XPLMWindowID window);
// Boxels scale with the interface: at 200 % a minimum of 100 covers 200 pixels.
XPLM_API void XPLMSetWindowResizingLimits(XPLMWindowID window, int minWidthBoxels,
                                          int minHeightBoxels, int maxWidthBoxels,
                                          int maxHeightBoxels);
// A monitorIndex of -1 stands for the main monitor.
XPLM_API void XPLMSetWindowPositioningMode(XPLMWindowID window, XPLMWindowPositioningMode mode,
                                           int monitorIndex);
XPLM_API void XPLMSetWindowTitle(XPLMWindowID window, const char* title);
// A null window gives the keyboard back to the simulator.
XPLM_API void XPLMTakeKeyboardFocus(XPLMWindowID window);
XPLM_API void XPLMBringWindowToFront(XPLMWindowID window);
XPLM_API void XPLMGetScreenBoundsGlobal(int* outLeft, int* outTop, int* outRight, int* outBottom);
// The callback runs before this returns, so refcon may point to a local variable.
XPLM_API void XPLMGetAllMonitorBoundsGlobal(XPLMReceiveMonitorBoundsGlobal_f callback, void* refcon);
XPLM_API void XPLMGetAllMonitorBoundsOS(XPLMReceiveMonitorBoundsOS_f callback, void* refcon);
XPLM_API void XPLMGetMouseLocationGlobal(int* outX, int* outY);

// ---- Planes ------------------------------------------------------------------------

// File name buffer at least 256 bytes, path at least 512; either may be null.
XPLM_API void XPLMGetNthAircraftModel(int index, char* outFileName, char* outPath);
XPLM_API void XPLMSetUsersAircraft(const char* aircraftPath);

// ---- Graphics ----------------------------------------------------------------------

XPLM_API void XPLMSetGraphicsState(int enableFog, int numberTexUnits, int enableLighting,
                                   int enableAlphaTesting, int enableAlphaBlending,
                                   int enableDepthTesting, int enableDepthWriting);
// Binding through the host keeps its record of the OpenGL state correct; a direct glBindTexture
// could leave later drawing with the wrong texture.
XPLM_API void XPLMBindTexture2d(int textureNum, int textureUnit);
// Writes count numbers, so the array needs room for that many.
XPLM_API void XPLMGenerateTextureNumbers(int* outTextureIDs, int count);

} // extern "C"

// ---- Plug-in exports (defined by the plug-in, called by the host) -------------------

extern "C" {
using XPluginStart_f = int (*)(char* outName, char* outSignature, char* outDescription);
using XPluginStop_f = void (*)();
using XPluginEnable_f = int (*)();
using XPluginDisable_f = void (*)();
using XPluginReceiveMessage_f = void (*)(XPLMPluginID from, int message, void* param);
}

// Buffer sizes the host and the plug-in agree on.
inline constexpr std::size_t XPLM_PLUGIN_TEXT_BUFFER = 256;
// Includes the closing NUL, leaving 511 bytes for the path itself.
inline constexpr std::size_t XPLM_PATH_BUFFER = 512;
