# quorvex_add_plugin(<target> OUTPUT_NAME <name> SOURCES <src>... LIBS <lib>...)
#
# A real X-Plane plug-in: an ELF shared object named <name>.xpl that exports exactly the
# five entry points and leaves every XPLM symbol undefined, to be resolved from the host
# process when it loads. Everything else is hidden, statically linked libraries included
# (so a host's same-named symbols can never interpose), and libstdc++ and libgcc are linked
# statically so the plug-in does not depend on the user's C++ runtime. Every versioned glibc
# symbol a plug-in needs must exist in glibc 2.35, the oldest the simulator supports; the
# runtime's one newer need, arc4random, is met inside the plug-in (support/arc4random.cpp).
#
# Every plug-in target is listed in the global property QUORVEX_PLUGIN_TARGETS, whose
# binaries the symbol test checks.
set(QUORVEX_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/plugin_exports.map)

function(quorvex_add_plugin target)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
    add_library(${target} MODULE ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        SUFFIX ".xpl"
        OUTPUT_NAME ${ARG_OUTPUT_NAME}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY QUORVEX_PLUGIN_TARGETS ${target})
    if(APPLE)
        target_link_libraries(${target} PRIVATE ${QUORVEX_XPLM_FRAMEWORKS} ${QUORVEX_MAC_FRAMEWORKS})
    else()
        # --as-needed: a shared library none of the linked code calls is not loaded with the
        # plug-in. librsvg in particular (GLib under it) must never be unloaded; the code that
        # draws SVG pins it (svg_raster.cpp), and without that code it must not come in at all.
        target_link_options(${target} PRIVATE
            -Wl,--as-needed
            -Wl,--exclude-libs,ALL
            -Wl,--version-script=${QUORVEX_PLUGIN_EXPORTS})
        if(QUORVEX_STATIC_RUNTIME)
            target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
            target_link_libraries(${target} PRIVATE support_plugin_runtime)
        endif()
        set_target_properties(${target} PROPERTIES LINK_DEPENDS ${QUORVEX_PLUGIN_EXPORTS})
    endif()
endfunction()
