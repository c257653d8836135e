# The Windows program with vcpkg's packages (preset windows-vcpkg): vcpkg's toolchain over the
# mingw-w64 cross-build (cmake/windows/mingw-w64-x86_64.cmake), with the packages vcpkg.json lists
# built for the triplet x64-mingw-static, static like the rest of the program. libgcrypt has no
# MSVC build in vcpkg, and the code is built and tested with mingw's g++, hence mingw here too.
if(NOT DEFINED ENV{VCPKG_ROOT} OR NOT EXISTS "$ENV{VCPKG_ROOT}/scripts/buildsystems/vcpkg.cmake")
  message(FATAL_ERROR
    "The preset windows-vcpkg needs vcpkg: set the environment variable VCPKG_ROOT to a vcpkg "
    "checkout (the folder with scripts/buildsystems/vcpkg.cmake). The preset windows builds the "
    "program without the web client and the Qt window and needs no vcpkg (docs/windows.md).")
endif()
set(VCPKG_TARGET_TRIPLET x64-mingw-static CACHE STRING "vcpkg's triplet of the Windows program")
# On a Windows host vcpkg's default host triplet needs MSVC; the mingw one needs nothing more.
if(CMAKE_HOST_WIN32)
  set(VCPKG_HOST_TRIPLET x64-mingw-static CACHE STRING "vcpkg's triplet of the build's own tools")
endif()
set(VCPKG_CHAINLOAD_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake CACHE FILEPATH "")
include($ENV{VCPKG_ROOT}/scripts/buildsystems/vcpkg.cmake)
