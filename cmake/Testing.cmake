# GoogleTest for every target. The cross builds compile it from the host's sources
# (the -posix mingw compilers provide its threads): ZUB_GTEST_SOURCE_DIR when given, else
# where Debian's libgtest-dev puts them. The host uses the installed library.
if(CMAKE_CROSSCOMPILING)
    # The sources are the host's, outside the toolchain's root.
    find_path(ZUB_GTEST_SOURCE_DIR NAMES googletest/src/gtest-all.cc
              PATHS /usr/src/googletest NO_CMAKE_FIND_ROOT_PATH
              DOC "GoogleTest's sources: the folder that holds googletest/")
    if(NOT ZUB_GTEST_SOURCE_DIR)
        message(FATAL_ERROR "GoogleTest's sources not found: install libgtest-dev, or set ZUB_GTEST_SOURCE_DIR "
                            "to the folder that holds googletest/, or configure with -DZUB_TESTS=OFF")
    endif()
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ZUB_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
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
