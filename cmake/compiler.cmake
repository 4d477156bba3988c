# How everything in this tree is compiled.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_SANITIZE "-O1 -g1 -fno-omit-frame-pointer")

# Samples are exact: the compiler may not fuse a multiplication and an addition of its own accord.
add_compile_options(-Wall -Wextra -Woverloaded-virtual -ffp-contract=off)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wshadow=local)
endif()

if(WIN32)
    # MinGW does not align the stack for AVX.
    add_compile_options(-Wa,-muse-unaligned-vector-move)
    add_compile_definitions(NOMINMAX UNICODE WIN32_LEAN_AND_MEAN)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A unique symbol would keep the library from being unloaded. Clang makes none.
    add_compile_options(-fno-gnu-unique)
endif()

set(QUARN_SANITIZERS "" CACHE STRING "The sanitizers to build with, as -fsanitize takes them")
if(QUARN_SANITIZERS)
    add_compile_options(-fsanitize=${QUARN_SANITIZERS} -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QUARN_SANITIZERS})
    # The check of dynamic types reads what this compiler keeps before an object's table. Objects of hosts
    # and drivers built by other compilers, or whose tables are built by hand, have nothing there, and
    # the library takes them as they are.
    if(QUARN_SANITIZERS MATCHES "undefined|vptr")
        add_compile_options(-fno-sanitize=vptr)
    endif()
endif()

# The fuzz targets of fuzz/ steer by the coverage of everything they reach, so all code is instrumented.
if(QUARN_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need clang's libFuzzer: use the clang preset")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# quarn_add_layer(<folder> SOURCES <file>... [USES <folder>...])
#
# Makes a folder of src/ the library quarn::<folder>. USES names the folders it may include from.
function(quarn_add_layer folder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
    list(TRANSFORM arg_USES PREPEND quarn::)
    add_library(quarn_${folder} STATIC ${arg_SOURCES})
    add_library(quarn::${folder} ALIAS quarn_${folder})
    target_include_directories(quarn_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quarn_${folder} PUBLIC ${arg_USES})
endfunction()
