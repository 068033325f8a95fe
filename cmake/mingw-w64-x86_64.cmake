# Cross-builds the Windows edition (x86-64) on Debian with mingw-w64:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model is needed for <mutex> and <thread>; everything is linked statically so
# that the exe imports only Windows system DLLs (Wine refuses to start it otherwise).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELM_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VELM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs (and gtest_discover_tests) run under Wine, in a prefix of the build folder, through
# the launcher that owns Wine's environment and starts again a run Wine ended outside its work.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run-test
                                  ${CMAKE_BINARY_DIR}/wineprefix)
