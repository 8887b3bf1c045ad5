# 32-bit Windows: the shipped ZUBW.exe. These machines run no 32-bit code, so its tests run
# under 32-bit Wine in an emulated machine (scripts/guest/test), through this emulator.
set(ZUB_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/guest/wine32-run)
