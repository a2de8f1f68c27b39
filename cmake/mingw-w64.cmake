# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, for std::thread and friends): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GLIMPT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GLIMPT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLIMPT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${GLIMPT_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${GLIMPT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One file to copy: no libstdc++, libgcc or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests of the cross-built programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
