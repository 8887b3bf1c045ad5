# 32-bit Windows: the shipped ZUBW.exe, which cannot run on these machines.
set(ZUB_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
