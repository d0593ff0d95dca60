# Cross-compiles orvane.exe for 64-bit Windows with MinGW-w64 (Debian package
# g++-mingw-w64-x86-64). Linked statically, so the .exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
# The Windows tests name the compilers of the posix thread model instead
# (-DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix): GoogleTest needs
# std::mutex, which GCC 12's win32 thread model does not have.
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_C_COMPILER ${mingw_triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++)
endif()
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine (Debian packages wine and wine64) runs what is built, as qemu-user does
# for the Linux cross builds (cmake/linux-cross.cmake): CMake puts it in front
# of the test programs.
set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "What runs this build's programs here")
