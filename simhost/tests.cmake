# The host's own tests, and the small plug-in they load.
quorvex_add_plugin(simhost_test_plugin OUTPUT_NAME simhost_test_plugin
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_plugin.cpp
    LIBS xplm_sdk)

quorvex_add_host_test(simhost_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/data_access_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/plugins_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/commands_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/processing_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/menus_test.cpp)
if(TARGET simhost_tests)
    target_compile_definitions(simhost_tests PRIVATE SIMHOST_TEST_PLUGIN="$<TARGET_FILE:simhost_test_plugin>")
    add_dependencies(simhost_tests simhost_test_plugin)
endif()
