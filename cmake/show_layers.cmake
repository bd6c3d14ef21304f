# SPDX-License-Identifier: GPL-2.0-or-later
# The show's folders are layers: each is a library that links only the
# layers below it, and a check at build time refuses an include of a folder
# the library does not link, so a new cycle between folders fails the build.
set(SHOW_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

# Makes target wait for a check that every file right in folder includes
# only its own headers, the folders of the layers it links, and the single
# headers named. A subfolder is a layer of its own.
#   layer_include_check(TARGET target FOLDER folder LINKS layers... HEADERS headers...)
function(layer_include_check)
    cmake_parse_arguments(PARSE_ARGV 0 CHECK "" "TARGET;FOLDER" "LINKS;HEADERS")
    set(sees ${CHECK_HEADERS})
    foreach(below IN LISTS CHECK_LINKS)
        get_property(below_sees GLOBAL PROPERTY SHOW_LAYER_SEES_${below})
        list(APPEND sees ${below_sees})
    endforeach()
    list(REMOVE_DUPLICATES sees)
    set_property(GLOBAL PROPERTY SHOW_LAYER_SEES_${CHECK_TARGET} ${CHECK_FOLDER} ${sees})

    file(GLOB files CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/${CHECK_FOLDER}/*.cpp ${CMAKE_SOURCE_DIR}/${CHECK_FOLDER}/*.h)
    string(REPLACE "/" "_" name ${CHECK_FOLDER})
    set(stamp ${CMAKE_BINARY_DIR}/layering/${name}.ok)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DFOLDER=${CHECK_FOLDER} "-DSEES=${sees}" "-DFILES=${files}"
                -P ${SHOW_LAYER_SCRIPT}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files} ${SHOW_LAYER_SCRIPT}
        COMMENT "Checking that ${CHECK_FOLDER}/ includes only what lies below it"
        VERBATIM)
    add_custom_target(${name}_layering DEPENDS ${stamp})
    add_dependencies(${CHECK_TARGET} ${name}_layering)
endfunction()

# One folder of the show as a library of its own, linked to the layers right
# below it (and through them to the rest below).
#   show_layer(library FOLDER folder LINKS layers...)
function(show_layer library)
    cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "FOLDER" "LINKS")
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${LAYER_FOLDER}/*.cpp)
    add_library(${library} STATIC ${sources})
    target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${library} PUBLIC ${LAYER_LINKS})
    layer_include_check(TARGET ${library} FOLDER ${LAYER_FOLDER} LINKS ${LAYER_LINKS})
endfunction()
