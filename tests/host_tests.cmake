# Tests that run the probe plug-in inside the substitute host.
if(TARGET simhost_lib)
    quorvex_add_host_test(probe_host_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_points_test.cpp ${CMAKE_CURRENT_LIST_DIR}/probe_test.cpp
        LIBS ${CMAKE_DL_LIBS})
    if(TARGET probe_host_test)
        target_compile_definitions(probe_host_test PRIVATE QUORVEX_PROBE="$<TARGET_FILE:probe>")
        add_dependencies(probe_host_test probe)
    endif()

    quorvex_add_host_test(widgets_probe_host_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets_probe_test.cpp
        LIBS zqxp_font)
    if(TARGET widgets_probe_host_test)
        target_compile_definitions(widgets_probe_host_test PRIVATE QUORVEX_WIDGETS_PROBE="$<TARGET_FILE:widgets_probe>")
        add_dependencies(widgets_probe_host_test widgets_probe)
    endif()

    quorvex_add_host_test(scroll_probe_host_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/scroll_probe_test.cpp
        LIBS support)
    if(TARGET scroll_probe_host_test)
        target_compile_definitions(scroll_probe_host_test PRIVATE QUORVEX_SCROLL_PROBE="$<TARGET_FILE:scroll_probe>")
        add_dependencies(scroll_probe_host_test scroll_probe)
    endif()

    quorvex_add_host_test(about_probe_host_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_probe_test.cpp
        LIBS support)
    if(TARGET about_probe_host_test)
        target_compile_definitions(about_probe_host_test PRIVATE QUORVEX_ABOUT_PROBE="$<TARGET_FILE:about_probe>")
        add_dependencies(about_probe_host_test about_probe)
    endif()
endif()

# make demo's run on its own copy of the sample folder: the script's expectations hold.
if(TARGET quorvex AND TARGET simhost AND QUORVEX_BUILD_TESTS)
    add_test(NAME quorvex_demo COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-demo ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/demo-test)
    quorvex_test_properties(quorvex_demo)
endif()
