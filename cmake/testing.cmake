# GoogleTest is built from its sources, so that it shares the target and the sanitizers of the tests.
set(QUARN_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "Where the sources of GoogleTest are")
block()
    set(BUILD_GMOCK OFF CACHE BOOL "")
    set(INSTALL_GTEST OFF CACHE BOOL "")
    set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
    set(CMAKE_EXPORT_COMPILE_COMMANDS OFF)
    add_subdirectory(${QUARN_GOOGLETEST_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)
endblock()

# quarn_add_test(<name> SOURCES <file>... [LIBRARIES <target>...])
#
# Builds the program <name>_tests and runs it as one test: under Wine each start costs a second.
function(quarn_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
    add_executable(${name}_tests ${arg_SOURCES})
    target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name}_tests PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name}_tests --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
