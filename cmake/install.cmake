# Installation, the CMake and pkg-config packages for other projects, and the Debian packages.
#
# `cmake --install` puts two components in place:
#   program      bin/talvor, its manual page (share/man/man1/talvor.1.gz), and in
#                share/doc/talvor/ the README, the copyright file and the changelog;
#   development  the number library (libtalvor_numtext.a, libtalvor_error.a), its public
#                headers (include/talvor/), the CMake package (find_package(talvor), target
#                talvor::numtext), the pkg-config file talvor.pc, and in
#                share/doc/libtalvor-dev/ the copyright file and the changelog.
# Every destination comes from GNUInstallDirs, so CMAKE_INSTALL_PREFIX and DESTDIR are honoured;
# with the prefix /usr on Debian the libraries go to the multiarch folder (lib/<triplet>).
# `cpack -G DEB` makes one Debian package of each component: talvor and libtalvor-dev.

include(CMakePackageConfigHelpers)

set(TALVOR_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/talvor)

# The libraries' file names carry the project's name: a bare libruntime.a in the library
# folder of a system would collide with anyone's run time.
set_target_properties(error PROPERTIES OUTPUT_NAME talvor_error)
set_target_properties(runtime PROPERTIES OUTPUT_NAME talvor_runtime)
set_target_properties(numtext PROPERTIES OUTPUT_NAME talvor_numtext)

# The library is built as C++20; its public headers need no more than C++17, which is all the
# exported target asks of a consumer (tests/CMakeLists.txt compiles them alone as C++17).
target_compile_features(numtext PUBLIC cxx_std_17)

# The release date as the changelog writes it (RFC 2822) and as seconds since 1970, from the
# date fixed beside the version: days from the civil date, by the usual era arithmetic.
string(REPLACE "-" ";" talvor_date "${TALVOR_RELEASE_DATE}")
list(GET talvor_date 0 talvor_year)
list(GET talvor_date 1 talvor_month)
list(GET talvor_date 2 talvor_day)
math(EXPR talvor_month "${talvor_month}")  # no leading zero: not octal to math()
math(EXPR talvor_day "${talvor_day}")
if(talvor_month LESS_EQUAL 2)
    math(EXPR talvor_y "${talvor_year} - 1")
    math(EXPR talvor_shifted_month "${talvor_month} + 9")
else()
    set(talvor_y ${talvor_year})
    math(EXPR talvor_shifted_month "${talvor_month} - 3")
endif()
math(EXPR talvor_era "${talvor_y} / 400")
math(EXPR talvor_yoe "${talvor_y} - ${talvor_era} * 400")
math(EXPR talvor_doy "(153 * ${talvor_shifted_month} + 2) / 5 + ${talvor_day} - 1")
math(EXPR talvor_doe "${talvor_yoe} * 365 + ${talvor_yoe} / 4 - ${talvor_yoe} / 100 + ${talvor_doy}")
math(EXPR talvor_days "${talvor_era} * 146097 + ${talvor_doe} - 719468")
math(EXPR TALVOR_RELEASE_EPOCH "${talvor_days} * 86400")
math(EXPR talvor_weekday "(${talvor_days} + 4) % 7")  # 1970-01-01 was a Thursday
set(talvor_weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET talvor_weekday_names ${talvor_weekday} talvor_weekday_name)
math(EXPR talvor_month_index "${talvor_month} - 1")
set(talvor_month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET talvor_month_names ${talvor_month_index} talvor_month_name)
set(TALVOR_RELEASE_DATE_RFC2822
    "${talvor_weekday_name}, ${talvor_day} ${talvor_month_name} ${talvor_year} 00:00:00 +0000")

# The generated files: the manual page with the release's date and version, compressed without
# a name or a time stamp (gzip -9n) as Debian wants it; the changelog likewise; the copyright
# file in Debian's machine-readable form with the licence's text.
set(talvor_generated ${PROJECT_BINARY_DIR}/package)
configure_file(docs/talvor.1 ${talvor_generated}/talvor.1 @ONLY)
configure_file(cmake/package/changelog.in ${talvor_generated}/changelog @ONLY)
file(READ LICENSE talvor_licence)
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" talvor_licence "${talvor_licence}")
string(STRIP "${talvor_licence}" talvor_licence)
string(REGEX REPLACE "\n\n" "\n.\n" talvor_licence "${talvor_licence}")
string(REPLACE "\n" "\n " talvor_licence "${talvor_licence}")
set(TALVOR_LICENSE_TEXT " ${talvor_licence}")
configure_file(cmake/package/copyright.in ${talvor_generated}/copyright @ONLY)
file(RELATIVE_PATH TALVOR_PC_PREFIX_FROM_PCFILEDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/package/talvor.pc.in ${talvor_generated}/talvor.pc @ONLY)
configure_file(cmake/package/project_config.cmake.in ${talvor_generated}/project_config.cmake @ONLY)

find_program(TALVOR_GZIP gzip REQUIRED)
foreach(name talvor.1 changelog)
    add_custom_command(OUTPUT ${talvor_generated}/${name}.gz
                       COMMAND ${TALVOR_GZIP} -9n -c ${talvor_generated}/${name}
                               > ${talvor_generated}/${name}.gz
                       DEPENDS ${talvor_generated}/${name} VERBATIM)
endforeach()
add_custom_target(talvor_package_files ALL
                  DEPENDS ${talvor_generated}/talvor.1.gz ${talvor_generated}/changelog.gz)

if(NOT TALVOR_INSTALL)
    return()
endif()

set(talvor_dev_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/libtalvor-dev)

if(WIN32)
    # The Windows download: `cpack -G ZIP` gives talvor-<version>-windows-x86_64.zip, the program
    # component only, in one top folder of the same name, as Windows command-line tools ship:
    # talvor-<version>-windows-x86_64/ with talvor.exe, the README and the licence. The archive
    # generators name that folder from CPACK_PACKAGE_FILE_NAME, and make it for a component's
    # archive only when asked (CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY).
    install(TARGETS talvor RUNTIME DESTINATION . COMPONENT program)
    install(FILES README.md LICENSE DESTINATION . COMPONENT program)
    set(CPACK_PACKAGE_NAME talvor)
    set(CPACK_PACKAGE_VENDOR "The TALVOR project")
    set(CPACK_GENERATOR ZIP)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_COMPONENTS_ALL program)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_PACKAGE_FILE_NAME talvor-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
    set(CPACK_ARCHIVE_PROGRAM_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_PROJECT_CONFIG_FILE ${talvor_generated}/project_config.cmake)
    include(CPack)
    return()
endif()

install(TARGETS talvor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# lintian reads the static-pie program as a shared library; the override says why it is not.
install(FILES cmake/package/talvor.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME talvor COMPONENT program)
install(FILES ${talvor_generated}/talvor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT program)
install(FILES README.md ${talvor_generated}/copyright ${talvor_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(FILES ${talvor_generated}/copyright ${talvor_generated}/changelog.gz
        DESTINATION ${talvor_dev_docdir} COMPONENT development)

# The number library and the one part of the run time it needs: the error target, with
# talvor::RunError, the one way an error reaches a caller. Only the public headers are
# installed, from include/talvor/ where they live in the source tree, so the same
# #include <talvor/numtext.hpp> works in the source tree and from an installed package.
install(TARGETS error numtext EXPORT talvorTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY include/talvor/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/talvor
        COMPONENT development FILES_MATCHING PATTERN "*.hpp")
install(FILES ${talvor_generated}/talvor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

install(EXPORT talvorTargets NAMESPACE talvor:: DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR}
        COMPONENT development)
configure_package_config_file(cmake/talvorConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/talvorConfig.cmake
                              INSTALL_DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR})
# Static libraries built for one word size: the version file also refuses a consumer whose
# pointer size differs.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/talvorConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/talvorConfig.cmake
              ${PROJECT_BINARY_DIR}/talvorConfigVersion.cmake
        DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR} COMPONENT development)

# The Debian packages: `cpack -G DEB` in the build folder gives talvor_<version>_<arch>.deb and
# libtalvor-dev_<version>_<arch>.deb, under /usr. Configure with -DCMAKE_INSTALL_PREFIX=/usr so
# that the libraries' folder is the multiarch one.
set(CPACK_PACKAGE_NAME talvor)
set(CPACK_PACKAGE_VENDOR "The TALVOR project")
# The project has no mail address of its own: one in the reserved .invalid domain says so.
set(CPACK_PACKAGE_CONTACT "The TALVOR project <talvor@talvor.invalid>")
# Each package's description opens with its own synopsis line.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${talvor_generated}/project_config.cmake)
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME talvor)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "decimal / hexadecimal base converter\n"
    "TALVOR converts one number, given as its whole command line, between\n"
    "decimal and hexadecimal notation: a decimal number is shown in hexadecimal,\n"
    "a number written with the prefix &H or the suffix h is shown in decimal.\n"
    "It prints a short banner and one result line, or a help screen.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtalvor-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "TALVOR number library: development files\n"
    "The static library that reads and writes the numbers of the TALVOR\n"
    "converter exactly (parse_number, format_decimal, format_hex,\n"
    "round_to_long), with its C++ headers, a CMake package\n"
    "(find_package(talvor), target talvor::numtext) and a pkg-config file.")
foreach(component PROGRAM DEVELOPMENT)
    string(JOIN "" CPACK_DEBIAN_${component}_DESCRIPTION ${CPACK_DEBIAN_${component}_DESCRIPTION})
endforeach()
# dpkg-shlibdeps (from dpkg-dev) reads the program's shared-library needs and writes the
# matching libc6, libstdc++6 and libgcc-s1 versions into Depends: none for the static program.
# The development package holds static libraries and headers only: it depends on nothing.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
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

# The source archive: `cpack --config CPackSourceConfig.cmake` gives talvor-<version>.tar.gz,
# the source tree without version control or build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME talvor-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build/" "/out/" "\\.swp$")

include(CPack)
