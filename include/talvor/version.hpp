// The version of the TALVOR library, for a test at compile time:
//
//   #include <talvor/version.hpp>
//   #if TALVOR_VERSION_MAJOR > 1 || (TALVOR_VERSION_MAJOR == 1 && TALVOR_VERSION_MINOR >= 1)
//   ...
//   #endif
//
// The same as the CMake package's version (find_package(talvor 1.0)) and talvor.pc's: the
// configure step refuses a tree where these differ from the version in CMakeLists.txt.
#pragma once

#define TALVOR_VERSION_MAJOR 1
#define TALVOR_VERSION_MINOR 1
#define TALVOR_VERSION_PATCH 0
#define TALVOR_VERSION_STRING "1.1.0"
