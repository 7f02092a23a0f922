# cmake -DFOLDER=<dir> -DSTATE=<file> -DMODE=record|compare -P sample_folder_state.cmake
#
# Records every entry of FOLDER (path, size, content hash, modification time) in STATE, or
# fails, naming what differs, when the folder no longer matches what was recorded. The tests
# record the checked-in sample X-Plane folder before any test runs and compare it after the
# last one: no run may write into it.
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT entries)
set(state "")
foreach(entry ${entries})
    set(path ${FOLDER}/${entry})
    if(IS_DIRECTORY ${path})
        string(APPEND state "${entry}/\n")
    else()
        file(SIZE ${path} size)
        file(SHA256 ${path} hash)
        file(TIMESTAMP ${path} time "%s" UTC)
        string(APPEND state "${entry} ${size} ${hash} ${time}\n")
    endif()
endforeach()

if(MODE STREQUAL "record")
    file(WRITE ${STATE} "${state}")
elseif(MODE STREQUAL "compare")
    file(READ ${STATE} recorded)
    if(NOT recorded STREQUAL state)
        file(WRITE ${STATE}.now "${state}")
        message(FATAL_ERROR "${FOLDER} was written during the tests; compare ${STATE} (before) with ${STATE}.now (after)")
    endif()
else()
    message(FATAL_ERROR "MODE must be record or compare")
endif()
