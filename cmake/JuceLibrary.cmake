# JUCE, built once per build tree into one static library.
#
# JUCE's modules are meant to be compiled into every target that uses them;
# the application, its tools and its tests would then each compile the whole
# framework again. Instead orv_add_juce_library() compiles the modules once and
# hands their include paths, configuration and link dependencies on to every
# target that links the library.
#
#   orv_add_juce_library(orv_juce MODULES juce::juce_audio_utils juce::juce_dsp
#                        DEFINITIONS JUCE_WEB_BROWSER=0)
#
# JUCE's own sources warn under GCC 12 with -Wall -Wextra; those warnings are
# switched off for this library only, and its headers are seen as system
# headers by the targets that link it, so our own code keeps its warnings.

function(orv_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})

    add_library(${name} STATIC)
    target_link_libraries(${name} PRIVATE ${ARG_MODULES})
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINITIONS})
    target_compile_options(${name} PRIVATE -w)

    # The sanitizer build leaves the framework uninstrumented: instrumented,
    # its large unity sources take several times as long to compile, and a
    # report from inside it would not be ours to fix. Our code that calls it
    # stays instrumented, and the sanitizer runtime still guards every heap
    # block the framework allocates.
    get_target_property(options ${name} COMPILE_OPTIONS)
    if(options)
        list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
        set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS ${options})
    endif()

    # The modules are interface libraries whose sources land in this target;
    # their include paths and module definitions are passed on by hand.
    target_compile_definitions(${name}
        INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM
        INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)

    # Debian builds JUCE without its bundled image codecs and zlib, so
    # everything that links JUCE needs the system ones.
    find_package(ZLIB REQUIRED)
    target_link_libraries(${name} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS ZLIB::ZLIB)

    # The framework is the slow part of a fresh build tree and never changes
    # between builds; ccache hands it back from earlier trees. The working
    # directory stays out of the key so that other checkouts hit as well, and
    # juce_core's use of __DATE__ and __TIME__ (for a compilation date nothing
    # here asks for) does not make it a miss every time.
    find_program(ORV_CCACHE ccache)
    if(ORV_CCACHE)
        set(launcher ${CMAKE_COMMAND} -E env CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros
                     ${ORV_CCACHE})
        set_target_properties(${name} PROPERTIES C_COMPILER_LAUNCHER "${launcher}"
                                                 CXX_COMPILER_LAUNCHER "${launcher}")
    endif()
endfunction()
