find_package(Threads REQUIRED)
set(SIMHOST_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/context.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_access.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utilities.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/planes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scenario.cpp)
set(SIMHOST_CORE_LIBS ${CMAKE_DL_LIBS} Threads::Threads)
