# One case of the folder layering (see CMakeLists.txt beside this file). The project has a folder "low"
# and a folder "high" that uses it; "low" may include only itself, so every case but "sound" puts an
# include of "high" into "low" by another way and expects the build to refuse it.

cmake_minimum_required(VERSION 3.22)

foreach(_variable CASE PROJECT_ROOT WORK CXX_COMPILER GENERATOR)
    if(NOT DEFINED ${_variable})
        message(FATAL_ERROR "FolderIncludeCheck.cmake needs -D${_variable}=...")
    endif()
endforeach()

set(_source "${WORK}/source")
set(_build "${WORK}/build")
file(REMOVE_RECURSE "${WORK}")

file(WRITE "${_source}/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.22)
project(FolderLayering LANGUAGES CXX)
add_library(quelvora_framework INTERFACE)
set(QUELVORA_WARNINGS -Wall)
include(\"${PROJECT_ROOT}/cmake/FolderLibraries.cmake\")
quelvora_add_folder_library(low SOURCES low/Low.cpp)
quelvora_add_folder_library(high USES low SOURCES high/High.cpp)
")

file(WRITE "${_source}/low/Low.h" "#pragma once\nint low();\n")
file(WRITE "${_source}/high/High.h" "#pragma once\nint high();\n")
file(WRITE "${_source}/high/High.cpp" "#include \"high/High.h\"\n#include \"low/Low.h\"\nint high() { return low(); }\n")

set(_sound_low "#include \"low/Low.h\"\nint low() { return 1; }\n")

# What low/Low.cpp holds in each case, whether the build must succeed, and else what its refusal says.
set(_expect_success FALSE)
set(_refusal "climbs through")

if(CASE STREQUAL "sound" OR CASE STREQUAL "climbs-in-an-incremental-build")
    set(_low "${_sound_low}")
    set(_expect_success TRUE)
elseif(CASE STREQUAL "climbs-through-a-folder")
    set(_low "#include \"low/../high/High.h\"\nint low() { return 1; }\n")
elseif(CASE STREQUAL "climbs-from-its-own-folder")
    set(_low "#include \"./../high/High.h\"\nint low() { return 1; }\n")
elseif(CASE STREQUAL "climbs-in-angle-brackets")
    set(_low "#include <../high/high/High.h>\nint low() { return 1; }\n")
elseif(CASE STREQUAL "header-no-file-of-its-folder-includes")
    # Only "high" includes this header of "low", so only "high"'s include root would ever compile it.
    set(_low "${_sound_low}")
    set(_refusal "high/High.h: No such file")
    file(WRITE "${_source}/low/Lonely.h" "#pragma once\n#include \"high/High.h\"\ninline int lonely() { return high(); }\n")
    file(WRITE "${_source}/high/High.cpp" "#include \"high/High.h\"\n#include \"low/Lonely.h\"\n#include \"low/Low.h\"\nint high() { return low(); }\n")
else()
    message(FATAL_ERROR "Unknown case ${CASE}")
endif()

file(WRITE "${_source}/low/Low.cpp" "${_low}")

execute_process(COMMAND "${CMAKE_COMMAND}" -S "${_source}" -B "${_build}" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
                RESULT_VARIABLE _configured OUTPUT_VARIABLE _output ERROR_VARIABLE _output)

if(NOT _configured EQUAL 0)
    message(FATAL_ERROR "The project does not configure:\n${_output}")
endif()

function(build_project result)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${_build}"
                    RESULT_VARIABLE _built OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
    set(${result} ${_built} PARENT_SCOPE)
    set(build_output "${_output}" PARENT_SCOPE)
endfunction()

build_project(_built)

if(CASE STREQUAL "climbs-in-an-incremental-build")
    if(NOT _built EQUAL 0)
        message(FATAL_ERROR "The sound project does not build:\n${build_output}")
    endif()

    # An edit after the configuration: only the build sees it.
    file(WRITE "${_source}/low/Low.cpp" "#include \"../high/High.h\"\nint low() { return 1; }\n")
    build_project(_built)
    set(_expect_success FALSE)
endif()

if(_expect_success AND NOT _built EQUAL 0)
    message(FATAL_ERROR "The build failed:\n${build_output}")
endif()

if(NOT _expect_success AND _built EQUAL 0)
    message(FATAL_ERROR "The build let an include of \"high\" from \"low\" through:\n${build_output}")
endif()

if(NOT _expect_success AND NOT build_output MATCHES "${_refusal}")
    message(FATAL_ERROR "The build failed, but not by refusing the include (\"${_refusal}\"):\n${build_output}")
endif()

message(STATUS "${build_output}")
file(REMOVE_RECURSE "${WORK}")
