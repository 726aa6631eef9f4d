# The project's own code is layered: each top-level folder is a static library of its own that links only
# the folders it names with USES, and through them the folders those use. From the bottom up:
#
#   app, audio_codecs        (paths, log, localization, command line, file reading; the codecs use nothing)
#   assets, clap_host, crash (use app)
#   scanning                 (uses app, clap_host)
#   generator_sounds         (uses app, clap_host, scanning)
#   theme                    (uses app, assets)
#   painters                 (uses theme)
#   look_and_feel            (uses painters)
#   dialogs                  (uses look_and_feel)
#   windows                  (uses dialogs, scanning, generator_sounds, crash)
#   program                  (uses windows: the application object and main)
#
# A folder's sources see, through an include root of their own, only their own folder and the folders
# it may use, so an include that points upwards does not compile. The include root is a folder in the
# build tree holding one link per folder the library may use. A build step of each library
# (cmake/CheckFolderIncludes.cmake) refuses an include that climbs past the root through "..", and
# compiles in the folder's own root every header that no file of the folder includes.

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
    quelvora_check_folder_includes(${_target} ${folder})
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

# quelvora_check_folder_includes(<target> <folder>): the build step of cmake/CheckFolderIncludes.cmake for
# the folder, run again whenever one of its files changes; its list of headers is a source of the target.
function(quelvora_check_folder_includes target folder)
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h" "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    set(_script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckFolderIncludes.cmake")
    set(_headers "${CMAKE_BINARY_DIR}/include_checks/${folder}/HeadersNoFileOfTheFolderIncludes.cpp")
    add_custom_command(OUTPUT "${_headers}"
        COMMAND "${CMAKE_COMMAND}" -DFOLDER=${folder} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR} -DOUTPUT=${_headers}
                -P "${_script}"
        DEPENDS ${_files} "${_script}"
        COMMENT "Checking the includes of ${folder}/"
        VERBATIM)
    target_sources(${target} PRIVATE "${_headers}")
endfunction()
