# A build step of every folder library (cmake -P, see quelvora_add_folder_library): it runs again whenever
# one of the folder's files changes, so an incremental build applies it as well as a new configuration.
#
#   cmake -DFOLDER=<folder> -DSOURCE_ROOT=<project folder> -DOUTPUT=<file.cpp> -P CheckFolderIncludes.cmake
#
# It refuses an include whose path has a ".." component, quoted or angled: relative to the including
# file, to a folder link of the include root or to the include root itself, such a path reaches folders
# the include root leaves out.
#
# It writes OUTPUT, a source of the folder's library that includes every header of the folder that no
# file of the folder includes. Such a header is otherwise compiled only in the include roots of the
# folders above, where an upward include in it would compile; this way it is compiled once in its own.
# OUTPUT is rewritten only when its text changes, so an unchanged list compiles nothing again.

cmake_minimum_required(VERSION 3.22)

foreach(_variable FOLDER SOURCE_ROOT OUTPUT)
    if(NOT DEFINED ${_variable})
        message(FATAL_ERROR "CheckFolderIncludes.cmake needs -D${_variable}=...")
    endif()
endforeach()

file(GLOB_RECURSE _files "${SOURCE_ROOT}/${FOLDER}/*.h" "${SOURCE_ROOT}/${FOLDER}/*.cpp")
list(SORT _files)

set(_included)
set(_refusals)

foreach(_file IN LISTS _files)
    get_filename_component(_directory "${_file}" DIRECTORY)
    file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include(_next)?[ \t]*[\"<]")

    foreach(_line IN LISTS _lines)
        if(NOT _line MATCHES "#[ \t]*include(_next)?[ \t]*[\"<]([^\">]*)[\">]")
            continue()
        endif()

        set(_name "${CMAKE_MATCH_2}")

        if(_name MATCHES "(^|/)\\.\\.(/|$)")
            file(RELATIVE_PATH _shown "${SOURCE_ROOT}" "${_file}")
            list(APPEND _refusals "  ${_shown}: ${_line}")
        endif()

        # A quoted include is looked up beside the including file first, then in the include root, whose
        # folder links have the project folder's names.
        foreach(_candidate "${_directory}/${_name}" "${SOURCE_ROOT}/${_name}")
            get_filename_component(_candidate "${_candidate}" ABSOLUTE)
            list(APPEND _included "${_candidate}")
        endforeach()
    endforeach()
endforeach()

if(_refusals)
    list(JOIN _refusals "\n" _shown)
    message(FATAL_ERROR "An include in ${FOLDER}/ climbs through \"..\", past the folder's include root; "
                        "name the folder from the project's top instead:\n${_shown}")
endif()

set(_text "// Made by the build (cmake/CheckFolderIncludes.cmake): the headers of ${FOLDER}/ that no file of\n"
          "// ${FOLDER}/ includes, compiled in the folder's own include root.\n")

foreach(_file IN LISTS _files)
    if(_file MATCHES "\\.h$" AND NOT _file IN_LIST _included)
        file(RELATIVE_PATH _name "${SOURCE_ROOT}" "${_file}")
        string(APPEND _text "#include \"${_name}\"\n")
    endif()
endforeach()

set(_old_text "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" _old_text)
endif()

if(NOT _old_text STREQUAL _text)
    file(WRITE "${OUTPUT}" "${_text}")
endif()
