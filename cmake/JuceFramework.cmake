# The framework library, quelvora_framework: the JUCE framework, built from a copy of Debian's module tree,
# in one static archive. The project's own folders are libraries of their own on top of it
# (cmake/FolderLibraries.cmake).
#
# The copy lives in the build folder so that the project's own framework edits (framework_patches/)
# can be applied to it without touching the system's files. Every target of the project (the program,
# the tests, the benchmarks and the test plug-ins) links this one library, so the framework's sources
# are compiled exactly once per build.

find_path(QUELVORA_JUCE_CMAKE_DIR JUCEModuleSupport.cmake
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake
          /usr/lib/x86_64-linux-gnu/cmake
          /usr/lib/cmake
    PATH_SUFFIXES JUCE-7.0.5
    NO_DEFAULT_PATH)
find_path(QUELVORA_JUCE_SYSTEM_MODULES juce_core/juce_core.h PATHS /usr/share/juce/modules NO_DEFAULT_PATH)
find_program(QUELVORA_JUCEAIDE juceaide
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/juce /usr/lib/x86_64-linux-gnu/juce NO_DEFAULT_PATH)

if(NOT QUELVORA_JUCE_CMAKE_DIR OR NOT QUELVORA_JUCE_SYSTEM_MODULES OR NOT QUELVORA_JUCEAIDE)
    message(FATAL_ERROR "Debian's JUCE 7.0.5 (juce-modules-source) is not installed; run the README's set-up command.")
endif()

set(QUELVORA_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_devices juce_audio_processors juce_audio_utils
    juce_cryptography juce_dsp juce_audio_plugin_client)

# ----------------------------------------------------------------------------------------------------
# The module copy, remade when the system tree or one of the project's framework edits changes.
set(QUELVORA_JUCE_COPY "${CMAKE_BINARY_DIR}/juce")
file(GLOB QUELVORA_FRAMEWORK_PATCHES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/framework_patches/*.patch")
list(SORT QUELVORA_FRAMEWORK_PATCHES)

set(_stamp_text "${QUELVORA_JUCE_SYSTEM_MODULES}")
foreach(_patch IN LISTS QUELVORA_FRAMEWORK_PATCHES)
    file(SHA256 "${_patch}" _hash)
    string(APPEND _stamp_text "\n${_patch} ${_hash}")
endforeach()
set(_stamp_file "${QUELVORA_JUCE_COPY}/.quelvora-copy-stamp")
set(_old_stamp "")
if(EXISTS "${_stamp_file}")
    file(READ "${_stamp_file}" _old_stamp)
endif()

if(NOT _old_stamp STREQUAL _stamp_text)
    message(STATUS "Copying JUCE modules into ${QUELVORA_JUCE_COPY}")
    file(REMOVE_RECURSE "${QUELVORA_JUCE_COPY}")
    file(MAKE_DIRECTORY "${QUELVORA_JUCE_COPY}")
    file(COPY "${QUELVORA_JUCE_SYSTEM_MODULES}/" DESTINATION "${QUELVORA_JUCE_COPY}/modules")
    find_program(QUELVORA_PATCH patch REQUIRED)
    foreach(_patch IN LISTS QUELVORA_FRAMEWORK_PATCHES)
        message(STATUS "Applying framework edit ${_patch}")
        execute_process(COMMAND "${QUELVORA_PATCH}" -p1 --forward --batch --silent -i "${_patch}"
            WORKING_DIRECTORY "${QUELVORA_JUCE_COPY}/modules"
            RESULT_VARIABLE _patch_result OUTPUT_VARIABLE _patch_out ERROR_VARIABLE _patch_out)
        if(NOT _patch_result EQUAL 0)
            file(REMOVE_RECURSE "${QUELVORA_JUCE_COPY}")
            message(FATAL_ERROR "Framework edit ${_patch} does not apply:\n${_patch_out}")
        endif()
    endforeach()
    file(WRITE "${_stamp_file}" "${_stamp_text}")
endif()

# ----------------------------------------------------------------------------------------------------
# Debian's CMake helpers, pointed at the copy.
if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${QUELVORA_JUCEAIDE}")
endif()

include("${QUELVORA_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
include("${QUELVORA_JUCE_CMAKE_DIR}/JUCEUtils.cmake")

foreach(_module IN LISTS QUELVORA_JUCE_MODULES)
    juce_add_module("${QUELVORA_JUCE_COPY}/modules/${_module}" ALIAS_NAMESPACE juce)
endforeach()

# ----------------------------------------------------------------------------------------------------
# The codec and system libraries that Debian takes out of JUCE's own tree.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUELVORA_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib alsa freetype2 fontconfig fribidi)
find_package(Threads REQUIRED)

# quelvora_system_libraries(<variable> <pkg-config prefix>): what a target links for a pkg-config
# module set. The program sets the target property QUELVORA_STATIC_SYSTEM_LIBRARIES, and then takes
# the static archives Debian ships (the shared library where there is none): every worker it starts
# then maps and relocates three shared objects instead of sixteen, which is most of a short worker's
# start-up. Everything else (tests, tools, test plug-ins) links the shared libraries.
function(quelvora_system_libraries variable prefix)
    # pkg-config lists every library before the ones it needs, repeating them; keeping each name's last
    # place gives an order in which every archive comes before its own dependencies.
    set(_names ${${prefix}_STATIC_LIBRARIES})
    list(REVERSE _names)
    list(REMOVE_DUPLICATES _names)
    list(REVERSE _names)
    set(_archives)
    set(_shared)
    foreach(_name IN LISTS _names)
        if(_name MATCHES "^(m|dl|pthread|rt|c)$")
            continue()
        endif()
        find_library(QUELVORA_ARCHIVE_${_name} NAMES lib${_name}.a
            PATHS ${${prefix}_STATIC_LIBRARY_DIRS} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
        if(QUELVORA_ARCHIVE_${_name})
            list(APPEND _archives "${QUELVORA_ARCHIVE_${_name}}")
        else()
            list(APPEND _shared "${_name}")
        endif()
    endforeach()
    set(_static ${_archives} ${_shared})
    set(_wanted "$<BOOL:$<TARGET_PROPERTY:QUELVORA_STATIC_SYSTEM_LIBRARIES>>")
    set(${variable} "$<${_wanted}:${_static}>" "$<$<NOT:${_wanted}>:PkgConfig::${prefix}>" PARENT_SCOPE)
endfunction()
quelvora_system_libraries(QUELVORA_SYSTEM_LIBRARIES QUELVORA_SYSTEM_LIBS)

# ----------------------------------------------------------------------------------------------------
# The one set of framework settings, used by every target through the core library.
add_library(quelvora_framework STATIC)
set_target_properties(quelvora_framework PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_features(quelvora_framework PUBLIC cxx_std_17)

set(QUELVORA_JUCE_DEFINITIONS
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_AU=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_DISABLE_NATIVE_FILECHOOSERS=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

if(QUELVORA_ASSERTIONS)
    # JUCE_DEBUG without the framework's version line, which every process would print at start-up.
    # The leak detector is named on its own: the framework decides on it before JUCE_FORCE_DEBUG has
    # made JUCE_DEBUG. The gesture check is left out: it is meant for a plug-in's own processor, and the
    # CLAP host's processors pass on the gestures their plug-ins report, nested ones included.
    list(APPEND QUELVORA_JUCE_DEFINITIONS JUCE_FORCE_DEBUG=1 JUCE_CHECK_MEMORY_LEAKS=1
                                          JUCE_DISABLE_JUCE_VERSION_PRINTING=1
                                          JUCE_DISABLE_AUDIOPROCESSOR_BEGIN_END_GESTURE_CHECKING=1)
endif()

# The system libraries come first, so that a program that takes their archives has them on its link
# line before the shared libraries the framework's modules name.
target_link_libraries(quelvora_framework
    PUBLIC
        "${QUELVORA_SYSTEM_LIBRARIES}" Threads::Threads ${CMAKE_DL_LIBS}
    PRIVATE
        juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
        juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_formats
        juce::juce_audio_devices juce::juce_audio_processors juce::juce_audio_utils
        juce::juce_cryptography juce::juce_dsp)
target_compile_definitions(quelvora_framework
    PRIVATE ${QUELVORA_JUCE_DEFINITIONS}
    INTERFACE $<TARGET_PROPERTY:quelvora_framework,COMPILE_DEFINITIONS>)
target_include_directories(quelvora_framework
    SYSTEM INTERFACE $<TARGET_PROPERTY:quelvora_framework,INCLUDE_DIRECTORIES>)

set(QUELVORA_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
