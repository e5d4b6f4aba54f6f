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
# Kernels compiled this way must keep their code in a namespace of their own
# build and must not instantiate templates or inline functions that other
# builds also emit, or the linker may hand an AVX copy to an SSE caller.
function(orv_set_isa isa)
    if(isa STREQUAL "sse3")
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

# One GoogleTest executable per library, registered with CTest.
#   orv_add_tests(VectorFftTests SOURCES a.cpp b.cpp LIBS VectorFft)
function(orv_add_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock orv_test_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport/include)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
endfunction()
