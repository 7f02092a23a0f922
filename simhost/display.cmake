# The display side of the substitute host: windows and input, OpenGL through EGL
# (surfaceless, Mesa), the XPLMGraphics calls, PNG screenshots.
find_package(OpenGL REQUIRED COMPONENTS EGL)
find_package(PNG REQUIRED)

# display/: one file per concern (window registry, geometry, positioning, monitors, VR,
# input, view datarefs, drawing, screenshots, set-up) behind the one interface of display.h.
set(SIMHOST_DISPLAY_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/display/drawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display/geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display/input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display/monitors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display/positioning.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display/screenshots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display/setup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display/view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display/vr.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display/windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/graphics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/png_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/render.cpp)
# Only EGL is linked: the host resolves its GL calls through eglGetProcAddress and pins
# libGL.so.1 for the plug-ins with dlopen at start-up.
set(SIMHOST_DISPLAY_LIBS OpenGL::EGL PNG::PNG ${CMAKE_DL_LIBS})

include(${CMAKE_CURRENT_LIST_DIR}/display_tests.cmake)
