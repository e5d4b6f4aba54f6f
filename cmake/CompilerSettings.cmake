# Settings every target of the project gets.
#
# Results must not depend on the compiler's choices, so floating-point
# contraction is off everywhere and no flag that relaxes IEEE semantics or ties
# the build to the build machine's processor is ever used. SIMD code gets its
# instruction set per translation unit through orv_set_isa().

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-Wall -Wextra -ffp-contract=off)

option(ORV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ORV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Gives the listed sources of a target one instruction set, e.g.
#   orv_set_isa(avx src/KernelsAvx.cpp)
# sse2 is the x86-64 baseline, every source's default. Kernels compiled this
# way must keep their code in a namespace of their own build and must not
# instantiate templates or inline functions that other builds also emit, or
# the linker may hand an AVX copy to an SSE caller.
function(orv_set_isa isa)
    if(isa STREQUAL "sse2")
        set(flags "")
    elseif(isa STREQUAL "sse3")
        set(flags -msse3)
    elseif(isa STREQUAL "sse41")
        set(flags -msse4.1)
    elseif(isa STREQUAL "avx")
        set(flags -mavx)
    else()
        message(FATAL_ERROR "unknown instruction set ${isa}")
    endif()
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()

# The SIMD builds of a library, the one place that says which instructions
# each may use: pairs of a file-name ending and an instruction set, e.g.
#   orv_simd_builds(SimdFft Sse3 sse2 Sse41 sse3 Avx avx)
# compiles every source of SimdFft whose name ends in Sse41.cpp for SSE3. A
# build's name is that of its exported entries (simdAddInPlaceSse3) and says
# which processors it is tuned for; the instruction set is what the compiler
# may emit there, and may be lower. Sources that match no ending are baseline
# code (sse2). The object files and their instruction sets are kept in the
# target property ORV_SIMD_OBJECTS ("Name.cpp.o=isa"), which the
# instruction-set test reads to hold each object file to its set.
function(orv_simd_builds target)
    get_target_property(sources ${target} SOURCES)
    set(objects "")
    foreach(source ${sources})
        get_filename_component(name ${source} NAME)
        if(NOT name MATCHES "\\.cpp$")
            continue()
        endif()
        set(isa sse2)
        set(pairs ${ARGN})
        while(pairs)
            list(POP_FRONT pairs ending build_isa)
            if(name MATCHES "${ending}\\.cpp$")
                set(isa ${build_isa})
            endif()
        endwhile()
        orv_set_isa(${isa} ${source})
        list(APPEND objects "${name}.o=${isa}")
    endforeach()
    set_property(TARGET ${target} PROPERTY ORV_SIMD_OBJECTS "${objects}")
endfunction()

# One GoogleTest executable per library, registered with CTest.
#   orv_add_tests(VectorFftTests SOURCES a.cpp b.cpp LIBS VectorFft)
function(orv_add_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock orv_test_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport/include)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
endfunction()
