quorvex_add_host_test(xplm_zq_wrappers_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/wrappers_test.cpp
    LIBS xplm_zq xplm zqxp)
