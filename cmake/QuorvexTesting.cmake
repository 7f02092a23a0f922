# quorvex_add_test(<target> SOURCES <src>... LIBS <lib>...)
#
# One GoogleTest executable; every test in it becomes a CTest test. A broken caller contract
# (support/contract.h) aborts it.
include(GoogleTest)
find_package(GTest REQUIRED)
enable_testing()

# The checked-in sample X-Plane folder is recorded before the first test and compared after
# the last: tests run the host on copies (simhost/testing/host_test.h, scripts/sample-xplane).
if(QUORVEX_BUILD_TESTS)
    set(sample_state_args -DFOLDER=${CMAKE_SOURCE_DIR}/examples/xplane
        -DSTATE=${CMAKE_BINARY_DIR}/sample-folder-state.txt -P ${CMAKE_CURRENT_LIST_DIR}/sample_folder_state.cmake)
    add_test(NAME sample_folder_recorded COMMAND ${CMAKE_COMMAND} -DMODE=record ${sample_state_args})
    add_test(NAME sample_folder_unchanged COMMAND ${CMAKE_COMMAND} -DMODE=compare ${sample_state_args})
    set_tests_properties(sample_folder_recorded PROPERTIES FIXTURES_SETUP sample_folder)
    set_tests_properties(sample_folder_unchanged PROPERTIES FIXTURES_CLEANUP sample_folder)
endif()

function(quorvex_add_test target)
    if(NOT QUORVEX_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} support_test_contracts GTest::gtest GTest::gtest_main)
    # The discovered tests' properties pass through a list that is split at every ';', so no
    # value here may hold one: the two folders go in as two properties of one entry each.
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QUORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                   ENVIRONMENT_MODIFICATION "QUORVEX_BINARY_DIR=set:${CMAKE_BINARY_DIR}"
                   FIXTURES_REQUIRED sample_folder)
endfunction()

# quorvex_test_properties(<test>...): what a test added with add_test in the calling folder
# needs (test properties can be set only there): both folders, and the sample folder's
# record, so that its check runs after the very last test.
function(quorvex_test_properties)
    set_tests_properties(${ARGN} PROPERTIES
        ENVIRONMENT "QUORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        ENVIRONMENT_MODIFICATION "QUORVEX_BINARY_DIR=set:${CMAKE_BINARY_DIR}"
        FIXTURES_REQUIRED sample_folder)
endfunction()

# quorvex_add_host_test(<target> SOURCES <src>... LIBS <lib>...)
#
# A GoogleTest executable that is itself the substitute host: it links every XPLM function
# of simhost/ and exports them, so the code under test (linked in, or a .xpl it loads)
# resolves the host API from the process as it would inside X-Plane. It links the test
# fixture (simhost/testing/host_test.h).
set(QUORVEX_HOST_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/host_exports.list)

function(quorvex_add_host_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    quorvex_add_test(${target} SOURCES ${ARG_SOURCES} LIBS simhost_lib simhost_testing ${ARG_LIBS})
    if(TARGET ${target})
        target_link_options(${target} PRIVATE -Wl,--dynamic-list=${QUORVEX_HOST_EXPORTS})
    endif()
endfunction()

# Every test, this one included, has both folders and needs the sample folder's record.
if(QUORVEX_BUILD_TESTS)
    add_test(NAME test_properties COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
        -DCTEST=${CMAKE_CTEST_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/test_properties_check.cmake)
    quorvex_test_properties(test_properties)
endif()
