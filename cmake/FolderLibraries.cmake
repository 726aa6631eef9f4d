# The project's own code is layered: each top-level folder is a static library of its own that links only
# the folders below it, from the services at the bottom to the program on top:
#
#   app (paths, log, localization, command line, file reading)
#   assets, audio_codecs, clap_host, scanning, generator_sounds, crash (the engine, no windows)
#   theme, painters (the drawing code)
#   look_and_feel
#   dialogs, windows
#   program (the application object and main)
#
# A folder's sources see, through an include root of their own, only their own folder and the folders
# below it, so an include that points upwards does not compile. The include root is a folder in the
# build tree holding one link per folder the library may use.

# quelvora_add_folder_library(<folder> [USES <folder>...] SOURCES <file>...): the library quelvora_<folder>
# from the folder's sources, linking the libraries of the folders it uses directly; it may include
# those folders and everything they may include.
function(quelvora_add_folder_library folder)
    cmake_parse_arguments(ARG "" "" "USES;SOURCES" ${ARGN})
    set(_target quelvora_${folder})
    add_library(${_target} STATIC ${ARG_SOURCES})
    target_link_libraries(${_target} PUBLIC quelvora_framework)
    set(_reach ${folder})
    foreach(_use IN LISTS ARG_USES)
        if(NOT TARGET quelvora_${_use})
            message(FATAL_ERROR "${folder} uses ${_use}, which is not defined below it")
        endif()
        target_link_libraries(${_target} PUBLIC quelvora_${_use})
        get_property(_used_reach GLOBAL PROPERTY QUELVORA_FOLDER_REACH_${_use})
        list(APPEND _reach ${_used_reach})
    endforeach()
    list(REMOVE_DUPLICATES _reach)
    set_property(GLOBAL PROPERTY QUELVORA_FOLDER_REACH_${folder} ${_reach})
    quelvora_folder_include_root(${_target} ${folder})
    quelvora_refuse_relative_includes(${folder})
    target_compile_options(${_target} PRIVATE ${QUELVORA_WARNINGS})
    set_property(GLOBAL APPEND PROPERTY QUELVORA_FOLDER_LIBRARIES ${_target})
endfunction()

# quelvora_folder_include_root(<target> <folder>): gives the target the include root of the folder: the
# folder itself and every folder below it.
function(quelvora_folder_include_root target folder)
    get_property(_reach GLOBAL PROPERTY QUELVORA_FOLDER_REACH_${folder})
    set(_root "${CMAKE_BINARY_DIR}/include_roots/${folder}")
    file(REMOVE_RECURSE "${_root}")
    file(MAKE_DIRECTORY "${_root}")
    foreach(_name IN LISTS _reach)
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${_name}" "${_root}/${_name}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} PRIVATE "${_root}")
endfunction()

# quelvora_refuse_relative_includes(<folder>): an include that climbs out of its folder ("../") would
# reach past the include root, so the configuration stops at one.
function(quelvora_refuse_relative_includes folder)
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h" "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    foreach(_file IN LISTS _files)
        file(STRINGS "${_file}" _climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
        if(_climbing)
            message(FATAL_ERROR "${_file} includes through \"../\": name the folder instead (${_climbing})")
        endif()
    endforeach()
endfunction()
