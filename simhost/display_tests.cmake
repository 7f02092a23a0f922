quorvex_add_host_test(simhost_display_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/display_window_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/display_input_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/display_render_test.cpp
    LIBS PNG::PNG ${CMAKE_DL_LIBS})
