find_package(X11 REQUIRED)
# The host's own tests, and the small plug-in they load.
quorvex_add_plugin(simhost_test_plugin OUTPUT_NAME simhost_test_plugin
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_plugin.cpp
    LIBS xplm_sdk)
# The same plug-in under another name and signature, for messages between two plug-ins.
quorvex_add_plugin(simhost_test_peer OUTPUT_NAME simhost_test_peer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_plugin.cpp
    LIBS xplm_sdk)
target_compile_definitions(simhost_test_peer PRIVATE SIMHOST_TEST_PEER)

quorvex_add_host_test(simhost_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/data_access_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/plugins_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/commands_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/processing_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/menus_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/scenario_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/testing_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/draw_checks_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/messenger_test.cpp
    LIBS X11::X11 zqxp_dbus)
if(TARGET simhost_tests)
    target_compile_definitions(simhost_tests PRIVATE SIMHOST_TEST_PLUGIN="$<TARGET_FILE:simhost_test_plugin>"
                                                     SIMHOST_TEST_PEER="$<TARGET_FILE:simhost_test_peer>"
                                                     SIMHOST_MESSENGER="$<TARGET_FILE:simhost_messenger>")
    add_dependencies(simhost_tests simhost_test_plugin simhost_test_peer simhost_messenger)
endif()

# The runner's exit status: 0 when every step holds, non-zero when an expectation fails.
# Each run gets a fresh copy of the sample X-Plane folder.
if(TARGET simhost AND QUORVEX_BUILD_TESTS)
    foreach(script passes fails)
        set(run_dir ${CMAKE_CURRENT_BINARY_DIR}/runner_${script})
        add_test(NAME simhost_runner_${script}
            COMMAND ${CMAKE_SOURCE_DIR}/scripts/sample-xplane ${run_dir}/xplane
                    $<TARGET_FILE:simhost> --xplane ${run_dir}/xplane
                    --plugin $<TARGET_FILE:simhost_test_plugin>
                    --script ${CMAKE_CURRENT_LIST_DIR}/tests/scripts/${script}.txt
                    --log-dir ${run_dir})
    endforeach()
    # At twice the pixels per boxel, with synthetic datarefs, in and out of VR.
    set(run_dir ${CMAKE_CURRENT_BINARY_DIR}/runner_scaled)
    add_test(NAME simhost_runner_scaled
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/sample-xplane ${run_dir}/xplane
                $<TARGET_FILE:simhost> --xplane ${run_dir}/xplane
                --plugin $<TARGET_FILE:simhost_test_plugin>
                --pixels-per-boxel 2 --synthetic-datarefs 1000 --synthetic-commands 1000
                --script ${CMAKE_CURRENT_LIST_DIR}/tests/scripts/scaled.txt
                --screenshot ${run_dir}/scaled.png --log-dir ${run_dir})
    # As X-Plane 11 in Spanish.
    set(run_dir ${CMAKE_CURRENT_BINARY_DIR}/runner_options)
    add_test(NAME simhost_runner_options
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/sample-xplane ${run_dir}/xplane
                $<TARGET_FILE:simhost> --xplane ${run_dir}/xplane
                --plugin $<TARGET_FILE:simhost_test_plugin> --language 5 --xplane-version 11550
                --script ${CMAKE_CURRENT_LIST_DIR}/tests/scripts/options.txt --log-dir ${run_dir})
    quorvex_test_properties(simhost_runner_passes simhost_runner_fails simhost_runner_scaled simhost_runner_options)
    set_tests_properties(simhost_runner_options PROPERTIES PASS_REGULAR_EXPRESSION "simhost: as X-Plane 11550, language 5\n")
    # The failing run must say which line failed and why (a crash would not).
    set_tests_properties(simhost_runner_fails PROPERTIES
        PASS_REGULAR_EXPRESSION "fails.txt:2: expected Log.txt to contain \"a line nobody writes\"")
endif()

# The messenger: sends name registrations, search requests and other ids to another plug-in
# under its own id, also from inside its callbacks (messenger/messenger.h).
quorvex_add_plugin(simhost_messenger OUTPUT_NAME simhost_messenger
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/messenger/messenger.cpp
    LIBS xplm_sdk)
target_include_directories(simhost_messenger PRIVATE ${CMAKE_SOURCE_DIR})
