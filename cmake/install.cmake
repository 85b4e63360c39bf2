# Installation, the CMake package for other projects, and the Debian package.
#
# `cmake --install` puts the program in bin/, its manual page in share/man/man1/, the README and
# the licence in share/doc/talvor/, and the number library with its headers and a CMake package,
# so that another project can `find_package(talvor)` and link `talvor::numtext`. Every
# destination comes from GNUInstallDirs, so CMAKE_INSTALL_PREFIX and DESTDIR are honoured.

include(CMakePackageConfigHelpers)

set(TALVOR_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/talvor)

# The libraries' file names carry the project's name: a bare libruntime.a in the library
# folder of a system would collide with anyone's run time.
set_target_properties(error PROPERTIES OUTPUT_NAME talvor_error)
set_target_properties(runtime PROPERTIES OUTPUT_NAME talvor_runtime)
set_target_properties(numtext PROPERTIES OUTPUT_NAME talvor_numtext)

# The library is C++20 code, and so is the project a consumer builds it into: the exported
# target asks for C++20 of its consumers.
target_compile_features(numtext PUBLIC cxx_std_20)

if(NOT TALVOR_INSTALL)
    return()
endif()

install(TARGETS talvor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/talvor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The number library and the one part of the run time it needs: the error target, with
# talvor::RunError, the one way an error reaches a caller. Only the public headers are
# installed, from include/talvor/ where they live in the source tree, so the same
# #include <talvor/numtext.hpp> works in the source tree and from an installed package.
install(TARGETS error numtext EXPORT talvorTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/talvor/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/talvor
        FILES_MATCHING PATTERN "*.hpp")

install(EXPORT talvorTargets NAMESPACE talvor:: DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR})
configure_package_config_file(cmake/talvorConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/talvorConfig.cmake
                              INSTALL_DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR})
# Static libraries built for one word size: the version file also refuses a consumer whose
# pointer size differs.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/talvorConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/talvorConfig.cmake
              ${PROJECT_BINARY_DIR}/talvorConfigVersion.cmake
        DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR})

# The Debian package: `cpack -G DEB` in the build folder gives talvor_<version>_<arch>.deb with
# everything that `cmake --install` puts in place, under /usr.
set(CPACK_PACKAGE_NAME talvor)
set(CPACK_PACKAGE_VENDOR "The TALVOR project")
set(CPACK_PACKAGE_CONTACT "The TALVOR project <talvor@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "decimal / hexadecimal base converter")
set(CPACK_PACKAGE_DESCRIPTION
    "TALVOR converts one number, given as its whole command line, between decimal and\n"
    "hexadecimal notation: a decimal number is shown in hexadecimal, a number written\n"
    "with the prefix &H or the suffix h is shown in decimal. It prints a short banner\n"
    "and one result line, or a help screen.\n"
    "\n"
    "The package also holds the static number library with its headers and a CMake\n"
    "package (find_package(talvor), target talvor::numtext).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/" "/out/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (from dpkg-dev) reads the program's shared-library needs and writes the
# matching libc6, libstdc++6 and libgcc-s1 versions into Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The architecture of the machine that builds the package, as dpkg names it (amd64, arm64,
# i386, ...). A cross build names its target with -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=...
if(NOT DEFINED CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    find_program(TALVOR_DPKG dpkg)
    if(TALVOR_DPKG)
        execute_process(COMMAND ${TALVOR_DPKG} --print-architecture
                        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
endif()

include(CPack)
