# GoogleTest for every target. The cross builds compile it from the host's sources
# (the -posix mingw compilers provide its threads); the host uses the installed one.
if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# The 32-bit tests run in an emulated machine, 10 to 40 times slower at drawing and computing.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(ZUB_TEST_TIMEOUT 1200)
else()
    set(ZUB_TEST_TIMEOUT 300)
endif()

# A test executable. On Windows targets it runs under the emulator (Wine) as one test;
# there, window tests share one display, so they run one at a time.
function(zub_add_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES RUN_SERIAL ON TIMEOUT ${ZUB_TEST_TIMEOUT})
    else()
        gtest_discover_tests(${name})
    endif()
endfunction()
