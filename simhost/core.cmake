set(SIMHOST_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/context.cpp)
set(SIMHOST_CORE_LIBS ${CMAKE_DL_LIBS} Threads::Threads)
find_package(Threads REQUIRED)
