# SPDX-License-Identifier: GPL-2.0-or-later
# The sanitizer build's list of outside libraries' leaks (leak_suppressions.txt)
# compiled into every program, so that a run by hand, each test and each
# program a test starts leave those leaks unreported alike, and every other
# leak still fails with LeakSanitizer's exit status.

set(LEAK_SUPPRESSIONS_LIST ${CMAKE_CURRENT_LIST_DIR}/leak_suppressions.txt)

# Gives every executable below folder (its subfolders too) the list.
function(suppress_outside_leaks folder)
    file(READ ${LEAK_SUPPRESSIONS_LIST} text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n\"\n    \"" text "${text}")
    set(source ${CMAKE_BINARY_DIR}/leak_suppressions.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT
        "// Made by cmake/leak_suppressions.cmake from leak_suppressions.txt.\n\
extern \"C\" const char* __lsan_default_suppressions() {\n\
    return \"${text}\";\n\
}\n\
// Which ones were used is no news on every run's standard error.\n\
extern \"C\" const char* __lsan_default_options() {\n\
    return \"print_suppressions=0\";\n\
}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LEAK_SUPPRESSIONS_LIST})
    _suppress_outside_leaks_in(${folder} ${source})
endfunction()

function(_suppress_outside_leaks_in folder source)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_sources(${target} PRIVATE ${source})
        endif()
    endforeach()
    get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(below IN LISTS folders)
        _suppress_outside_leaks_in(${below} ${source})
    endforeach()
endfunction()
