# quorvex_add_test(<target> SOURCES <src>... LIBS <lib>...)
#
# One GoogleTest executable; every test in it becomes a CTest test.
include(GoogleTest)
find_package(GTest REQUIRED)
enable_testing()

function(quorvex_add_test target)
    if(NOT QUORVEX_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QUORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUORVEX_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# quorvex_add_host_test(<target> SOURCES <src>... LIBS <lib>...)
#
# A GoogleTest executable that is itself the substitute host: it links every XPLM function
# of simhost/ and exports them, so the code under test (linked in, or a .xpl it loads)
# resolves the host API from the process as it would inside X-Plane.
set(QUORVEX_HOST_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/host_exports.list)

function(quorvex_add_host_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    quorvex_add_test(${target} SOURCES ${ARG_SOURCES} LIBS simhost_lib ${ARG_LIBS})
    if(TARGET ${target})
        target_link_options(${target} PRIVATE -Wl,--dynamic-list=${QUORVEX_HOST_EXPORTS})
    endif()
endfunction()
