# SPDX-License-Identifier: GPL-2.0-or-later
# cmake -DFOLDER=name -DSEES="a;b;c/file.h" -DFILES="f1;f2" -P check_includes.cmake
#
# Fails when one of FILES includes a header of the project that FOLDER may
# not see. SEES names folders (every header right in them may be included)
# and single headers; a folder always sees itself. A header's folder is the
# path it is included by, less its file name ("host/capture/writers" for
# "host/capture/writers/wav_writer.h"), so a folder's subfolders are folders
# of their own. Only includes of the project's folders are looked at, so
# system and library headers pass.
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
        set(top "${CMAKE_MATCH_2}")
        if(NOT top IN_LIST known)
            continue()
        endif()
        get_filename_component(folder "${header}" DIRECTORY)
        if(folder STREQUAL FOLDER OR folder IN_LIST SEES OR header IN_LIST SEES)
            continue()
        endif()
        string(APPEND wrong "  ${file}: ${header}\n")
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "${FOLDER}/ includes what lies above it or beside it "
                        "(it may see: ${SEES}):\n${wrong}")
endif()
