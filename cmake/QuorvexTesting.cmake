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
