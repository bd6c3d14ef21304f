# SPDX-License-Identifier: GPL-2.0-or-later
# cmake -DFOLDER=name -DSEES="a;b;c/file.h" -DFILES="f1;f2" -P check_includes.cmake
#
# Fails when one of FILES includes a header of the project that FOLDER may
# not see. SEES names folders (every header in them may be included) and
# single headers; a folder always sees itself. Only includes of the form
# "folder/..." are looked at, so system and library headers pass.
cmake_minimum_required(VERSION 3.25)
set(known platform clock raster warp text music scenes show host tools tests bench fuzz)
set(wrong "")
foreach(file IN LISTS FILES)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "\"(([^/\"]+)/[^\"]+)\"")
            continue()
        endif()
        set(header "${CMAKE_MATCH_1}")
        set(folder "${CMAKE_MATCH_2}")
        if(NOT folder IN_LIST known OR folder STREQUAL FOLDER)
            continue()
        endif()
        if(folder IN_LIST SEES OR header IN_LIST SEES)
            continue()
        endif()
        string(APPEND wrong "  ${file}: ${header}\n")
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "${FOLDER}/ includes what lies above it or beside it "
                        "(it may see: ${SEES}):\n${wrong}")
endif()
