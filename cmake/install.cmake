# Installation, the CMake and pkg-config packages for other projects, and the Debian packages.
#
# `cmake --install` puts in place:
#   the program  bin/talvor, its manual page (share/man/man1/talvor.1.gz), the README and the
#                licence in share/doc/talvor/ (component program; with the program only);
#   the library  libtalvor_numtext and libtalvor_error (static, or shared with
#                BUILD_SHARED_LIBS), the public headers (include/talvor/), the CMake package
#                (find_package(talvor), targets talvor::numtext and talvor::error) and the
#                pkg-config file talvor.pc (component development); a shared library's
#                files themselves (libtalvor_numtext.so.1 and .so.1.1.0) are in a component of
#                their own, numtext_library and error_library, as a Debian runtime package
#                holds them, and development has the link libtalvor_numtext.so. With
#                TALVOR_INSTALL_STATIC_LIBS a shared build's development component holds the
#                static libraries too, their own export set (talvorStaticTargets) and
#                talvor-static.pc.
# The files that only the project's own Debian packages hold (a DEP-5 copyright file and a
# Debian changelog for each, the lintian override) are in components of their own,
# program_debian and development_debian, which a plain install leaves out (EXCLUDE_FROM_ALL): a
# distribution writes its own. `cpack -G DEB` makes one package of each pair: talvor and
# libtalvor-dev, and in a shared build libtalvor-numtext1 and libtalvor-error1.
# Every destination comes from GNUInstallDirs, so CMAKE_INSTALL_PREFIX and DESTDIR are honoured;
# with the prefix /usr on Debian the libraries go to the multiarch folder (lib/<triplet>).

include(CMakePackageConfigHelpers)

set(TALVOR_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/talvor)

# Which forms of the libraries the install holds: the shared ones (with BUILD_SHARED_LIBS), and
# the static ones beside them when asked for; a library's own files are a component of their
# own where the system installs them as a shared object (not a Windows DLL, which is RUNTIME).
get_target_property(talvor_library_type talvor_numtext TYPE)
set(talvor_shared_libraries OFF)
if(talvor_library_type STREQUAL SHARED_LIBRARY)
    set(talvor_shared_libraries ON)
endif()
set(talvor_both_forms OFF)
if(talvor_shared_libraries AND TALVOR_INSTALL_STATIC_LIBS)
    set(talvor_both_forms ON)
endif()
set(talvor_library_components OFF)
if(talvor_shared_libraries AND NOT WIN32)
    set(talvor_library_components ON)
endif()

# talvor_days_from_civil(VARIABLE YEAR MONTH DAY): the days from 1970-01-01 to that date of the
# Gregorian calendar, by the usual era arithmetic: eras of 400 years, each year counted from
# 1 March, so that a leap day is the last day of its year (for the years from 1 on).
function(talvor_days_from_civil variable year month day)
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
    math(EXPR leap_days "${year_of_era} / 4 - ${year_of_era} / 100")
    math(EXPR day_of_era "${year_of_era} * 365 + ${leap_days} + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    set(${variable} ${days} PARENT_SCOPE)
endfunction()

# The release date, fixed beside the version, as seconds since 1970 (the packages' time stamps
# when the builder sets none), as the changelog writes it (RFC 2822) and its year (the copyright
# file's). string(TIMESTAMP) formats the current time, or the time that SOURCE_DATE_EPOCH holds:
# that is the release's while the dates are formatted, and then the builder's again, or unset.
if(NOT TALVOR_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "TALVOR_RELEASE_DATE is '${TALVOR_RELEASE_DATE}', not YYYY-MM-DD")
endif()
talvor_days_from_civil(talvor_release_days ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
math(EXPR TALVOR_RELEASE_EPOCH "${talvor_release_days} * 86400")
set(talvor_builder_epoch_set OFF)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(talvor_builder_epoch_set ON)
    set(talvor_builder_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${TALVOR_RELEASE_EPOCH})
string(TIMESTAMP talvor_release_date_check "%Y-%m-%d" UTC)
string(TIMESTAMP TALVOR_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP talvor_year "%Y" UTC)
if(talvor_builder_epoch_set)
    set(ENV{SOURCE_DATE_EPOCH} "${talvor_builder_epoch}")
else()
    unset(ENV{SOURCE_DATE_EPOCH})
endif()
# A day past the end of its month (2026-02-30) would come back as another date.
if(NOT talvor_release_date_check STREQUAL TALVOR_RELEASE_DATE)
    message(FATAL_ERROR "TALVOR_RELEASE_DATE ${TALVOR_RELEASE_DATE} is no day of the calendar")
endif()
# The copyright's years: the first release's year, and the release's when that is a later one.
set(talvor_copyright_years ${TALVOR_FIRST_YEAR})
if(talvor_year GREATER TALVOR_FIRST_YEAR)
    set(talvor_copyright_years ${TALVOR_FIRST_YEAR}-${talvor_year})
endif()
# The day of the month without a leading zero, as the changelog has always written it.
string(REGEX REPLACE "^([A-Za-z]+), 0" "\\1, " TALVOR_RELEASE_DATE_RFC2822
       "${TALVOR_RELEASE_DATE_RFC2822}")

# A project that takes this one in as a part of itself installs nothing of it by default, and
# then nothing is generated for installing either (the tests read the manual page).
if(NOT TALVOR_INSTALL AND NOT TALVOR_BUILD_TESTS)
    return()
endif()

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
# pkg-config drops -I/usr/include and -L/usr/lib/<triplet> from what it prints only when they
# are written so: for the system prefix the file names its folders as they are; for any other
# prefix it finds them from where the file lies, so that an installed tree can be moved
# (DESTDIR, a staging folder) and still be used.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(TALVOR_PC_PREFIX /usr)
else()
    file(RELATIVE_PATH talvor_pc_prefix_from_pcfiledir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
         ${CMAKE_INSTALL_PREFIX})
    string(REGEX REPLACE "/$" "" talvor_pc_prefix_from_pcfiledir "${talvor_pc_prefix_from_pcfiledir}")
    set(TALVOR_PC_PREFIX "\${pcfiledir}/${talvor_pc_prefix_from_pcfiledir}")
endif()
# A consumer of the Windows DLLs imports their names (<talvor/export.hpp>); one of the static
# libraries built by mingw-w64 with the stack protector links its run time, libssp, after them.
set(TALVOR_PC_DLL_CFLAGS "")
set(TALVOR_PC_EXTRA_LIBS "")
if(WIN32 AND BUILD_SHARED_LIBS)
    set(TALVOR_PC_DLL_CFLAGS " -DTALVOR_DLL")
elseif(talvor_needs_ssp AND talvor_ssp_link)
    set(TALVOR_PC_EXTRA_LIBS " ${talvor_ssp_link}")
endif()
# An include or library folder given absolute (GNUInstallDirs takes that, and Nix passes its
# folders so) is written as it is; a relative one below the prefix, so that it moves with it.
foreach(folder INCLUDEDIR LIBDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${folder}}")
        set(TALVOR_PC_${folder} "${CMAKE_INSTALL_${folder}}")
    else()
        set(TALVOR_PC_${folder} "\${prefix}/${CMAKE_INSTALL_${folder}}")
    endif()
endforeach()
configure_file(cmake/package/talvor.pc.in ${talvor_generated}/talvor.pc @ONLY)
# Beside the shared libraries, the static ones by their files: -ltalvor_numtext would find the
# shared library (or the DLL's import library) first, and `pkg-config --static` only adds
# Libs.private.
if(talvor_both_forms)
    set(TALVOR_PC_STATIC_EXTRA_LIBS "")
    if(talvor_needs_ssp AND talvor_ssp_link)
        set(TALVOR_PC_STATIC_EXTRA_LIBS " ${talvor_ssp_link}")
    endif()
    set(TALVOR_PC_STATIC_PREFIX ${CMAKE_STATIC_LIBRARY_PREFIX})
    set(TALVOR_PC_STATIC_SUFFIX ${CMAKE_STATIC_LIBRARY_SUFFIX})
    configure_file(cmake/package/talvor-static.pc.in ${talvor_generated}/talvor-static.pc @ONLY)
endif()
configure_file(cmake/package/project_config.cmake.in ${talvor_generated}/project_config.cmake @ONLY)
configure_file(cmake/package/normalize_modes.cmake ${talvor_generated}/normalize_modes.cmake COPYONLY)

if(NOT TALVOR_INSTALL)
    return()
endif()

# The compressed files are for the install alone: a build without install rules (a parent
# project's, say) neither makes them nor needs gzip.
find_program(TALVOR_GZIP gzip REQUIRED)
set(talvor_gzipped changelog)
if(TARGET talvor)
    list(APPEND talvor_gzipped talvor.1)
endif()
set(talvor_gzipped_files)
foreach(name ${talvor_gzipped})
    add_custom_command(OUTPUT ${talvor_generated}/${name}.gz
                       COMMAND ${TALVOR_GZIP} -9n -c ${talvor_generated}/${name}
                               > ${talvor_generated}/${name}.gz
                       DEPENDS ${talvor_generated}/${name} VERBATIM)
    list(APPEND talvor_gzipped_files ${talvor_generated}/${name}.gz)
endforeach()
add_custom_target(talvor_package_files ALL DEPENDS ${talvor_gzipped_files})

set(talvor_dev_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/libtalvor-dev)
# The program's documents: at the top in CMAKE_INSTALL_DOCDIR as the builder gives it (or
# GNUInstallDirs makes it, share/doc/talvor); in a parent project's build in share/doc/talvor
# whatever the parent's name, since the parent's own CMAKE_INSTALL_DOCDIR (GNUInstallDirs makes
# it from the first project that includes it) is the parent's documents' folder.
if(PROJECT_IS_TOP_LEVEL)
    set(talvor_docdir ${CMAKE_INSTALL_DOCDIR})
else()
    set(talvor_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/talvor)
endif()
# The folders that an install makes are asked for as 0755; CMake 3.25 masks these modes with
# the umask of the one who installs, as `mkdir -p` and `install -d` do, so they are 0755 less
# the umask (0700 under umask 077). The packages do not depend on it: cpack's staged files are
# set to 0755 and 0644 (normalize_modes.cmake, below) whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(PROJECT_IS_TOP_LEVEL)
    # Every package cpack writes has the modes 0755 and 0644, whatever the umask of the checkout.
    set(CPACK_PRE_BUILD_SCRIPTS ${talvor_generated}/normalize_modes.cmake)
endif()

if(WIN32)
    # A plain install lays out the same folders as on Linux (bin/talvor.exe, share/doc/talvor/,
    # the libraries, the headers, the CMake package and talvor.pc), less the manual page; a
    # shared build's DLLs go to bin/, beside the programs that load them, and their import
    # libraries to lib/. The zip's files are a component of their own, program_zip, which a
    # plain install leaves out: talvor.exe, the README and the licence in its one top folder.
    if(TARGET talvor)
        install(TARGETS talvor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
        install(FILES README.md LICENSE DESTINATION ${talvor_docdir} COMPONENT program)
        install(TARGETS talvor RUNTIME DESTINATION . COMPONENT program_zip EXCLUDE_FROM_ALL)
        install(FILES README.md LICENSE DESTINATION . COMPONENT program_zip EXCLUDE_FROM_ALL)
    endif()
elseif(TARGET talvor)
    install(TARGETS talvor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
    install(FILES ${talvor_generated}/talvor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT program)
    install(FILES README.md LICENSE DESTINATION ${talvor_docdir} COMPONENT program)
endif()
# The files of the project's own Debian packages, only when it is the top project (and not on
# Windows, which has none): a parent that takes it in and packs with cpack of its own gets the
# plain install's components (program, development) and none of these, whose files name our
# packages.
if(PROJECT_IS_TOP_LEVEL AND NOT WIN32)
    if(TARGET talvor)
        # The Debian package's own: lintian reads the static-pie program as a shared library,
        # and the override says why it is not.
        install(FILES cmake/package/talvor.lintian-overrides
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME talvor
                COMPONENT program_debian EXCLUDE_FROM_ALL)
        install(FILES ${talvor_generated}/copyright ${talvor_generated}/changelog.gz
                DESTINATION ${talvor_docdir} COMPONENT program_debian EXCLUDE_FROM_ALL)
    endif()
    install(FILES ${talvor_generated}/copyright ${talvor_generated}/changelog.gz
            DESTINATION ${talvor_dev_docdir} COMPONENT development_debian EXCLUDE_FROM_ALL)
    # The runtime packages' own, one package per shared library, named by its SONAME.
    if(talvor_library_components)
        foreach(library numtext error)
            install(FILES ${talvor_generated}/copyright ${talvor_generated}/changelog.gz
                    DESTINATION
                    ${CMAKE_INSTALL_DATAROOTDIR}/doc/libtalvor-${library}${PROJECT_VERSION_MAJOR}
                    COMPONENT ${library}_library_debian EXCLUDE_FROM_ALL)
            # Its lintian overrides, each with its reason.
            configure_file(cmake/package/libtalvor-${library}.lintian-overrides.in
                           ${talvor_generated}/libtalvor-${library}.lintian-overrides @ONLY)
            install(FILES ${talvor_generated}/libtalvor-${library}.lintian-overrides
                    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
                    RENAME libtalvor-${library}${PROJECT_VERSION_MAJOR}
                    COMPONENT ${library}_library_debian EXCLUDE_FROM_ALL)
        endforeach()
    endif()
endif()

# The number library and the one part of the run time it needs: the error library, with
# talvor::RunError, the one way an error reaches a caller. Only the public headers are
# installed, from include/talvor/ where they live in the source tree, so the same
# #include <talvor/numtext.hpp> works in the source tree and from an installed package.
# A shared object's files (the SONAME link and the library) are its own component, the link
# for the linker (libtalvor_numtext.so) is development's.
foreach(library numtext error)
    set(talvor_library_component development)
    if(talvor_library_components)
        set(talvor_library_component ${library}_library)
    endif()
    install(TARGETS talvor_${library} EXPORT talvorTargets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${talvor_library_component}
                    NAMELINK_COMPONENT development
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT development)
endforeach()
install(DIRECTORY include/talvor/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/talvor
        COMPONENT development FILES_MATCHING PATTERN "*.hpp")
install(FILES ${talvor_generated}/talvor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

install(EXPORT talvorTargets NAMESPACE talvor:: DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR}
        COMPONENT development)
# The static forms beside the shared ones: an export set of their own, which the CMake package
# reads instead of talvorTargets when the consumer sets talvor_USE_STATIC_LIBS.
if(talvor_both_forms)
    install(TARGETS talvor_error_static talvor_numtext_static EXPORT talvorStaticTargets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
    install(FILES ${talvor_generated}/talvor-static.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
    install(EXPORT talvorStaticTargets NAMESPACE talvor:: DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR}
            COMPONENT development)
endif()
configure_package_config_file(cmake/talvorConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/talvorConfig.cmake
                              INSTALL_DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR})
# Libraries built for one word size: the version file also refuses a consumer whose pointer
# size differs.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/talvorConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/talvorConfig.cmake
              ${PROJECT_BINARY_DIR}/talvorConfigVersion.cmake
        DESTINATION ${TALVOR_CMAKE_PACKAGE_DIR} COMPONENT development)

# The packages are the top project's alone: a parent that takes this one in packs with its own
# name, generator and settings, whether it includes CPack before or after us, and its
# default component list holds our plain install's components (development; program when it
# builds the program), which its own exported targets need.
if(NOT PROJECT_IS_TOP_LEVEL)
    return()
endif()

if(WIN32)
    # The Windows download: `cpack -G ZIP` gives talvor-<version>-windows-x86_64.zip, the
    # program_zip component only, in one top folder of the same name: talvor.exe, the README
    # and the licence.
    set(CPACK_PACKAGE_NAME talvor)
    set(CPACK_PACKAGE_VENDOR "The TALVOR project")
    set(CPACK_GENERATOR ZIP)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_COMPONENTS_ALL program_zip)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(talvor_windows_package talvor-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
    set(CPACK_ARCHIVE_PROGRAM_ZIP_FILE_NAME ${talvor_windows_package})
    # The archive generators name the top folder after CPACK_PACKAGE_FILE_NAME, and put it in
    # a component's archive only when asked.
    set(CPACK_PACKAGE_FILE_NAME ${talvor_windows_package})
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_PROJECT_CONFIG_FILE ${talvor_generated}/project_config.cmake)
    include(CPack)
    return()
endif()

# The Debian packages: `cpack -G DEB` in the build folder gives talvor_<version>_<arch>.deb and
# libtalvor-dev_<version>_<arch>.deb, under /usr, and in a shared build the runtime packages
# libtalvor-numtext1_<version>_<arch>.deb and libtalvor-error1_<version>_<arch>.deb. Configure
# with -DCMAKE_INSTALL_PREFIX=/usr so that the libraries' folder is the multiarch one.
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
# Each package is a group of two components: the files of a plain install, and the package's
# own Debian files.
set(CPACK_COMPONENTS_ALL program program_debian development development_debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_PROGRAM_GROUP PROGRAM_PACKAGE)
set(CPACK_COMPONENT_PROGRAM_DEBIAN_GROUP PROGRAM_PACKAGE)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP DEVELOPMENT_PACKAGE)
set(CPACK_COMPONENT_DEVELOPMENT_DEBIAN_GROUP DEVELOPMENT_PACKAGE)
if(talvor_library_components)
    list(APPEND CPACK_COMPONENTS_ALL numtext_library numtext_library_debian error_library
         error_library_debian)
    set(CPACK_COMPONENT_NUMTEXT_LIBRARY_GROUP NUMTEXT_PACKAGE)
    set(CPACK_COMPONENT_NUMTEXT_LIBRARY_DEBIAN_GROUP NUMTEXT_PACKAGE)
    set(CPACK_COMPONENT_ERROR_LIBRARY_GROUP ERROR_PACKAGE)
    set(CPACK_COMPONENT_ERROR_LIBRARY_DEBIAN_GROUP ERROR_PACKAGE)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_PACKAGE_NAME talvor)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DESCRIPTION
    "decimal / hexadecimal base converter\n"
    "TALVOR converts one number, given as its whole command line, between\n"
    "decimal and hexadecimal notation: a decimal number is shown in hexadecimal,\n"
    "a number written with the prefix &H or the suffix h is shown in decimal.\n"
    "It prints a short banner and one result line, or a help screen.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PACKAGE_NAME libtalvor-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PACKAGE_SECTION libdevel)
# What the development package holds, as the build made the libraries.
if(talvor_both_forms)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DESCRIPTION
        "TALVOR number library: development files\n"
        "The development files of the TALVOR number library, whose functions read,\n"
        "round, compare and write numbers exactly as the TALVOR converter does:\n"
        "the links of the shared libraries and the static libraries, the C++\n"
        "headers (<talvor/numtext.hpp> declares the functions), a CMake package\n"
        "(find_package(talvor), target talvor::numtext; the static libraries with\n"
        "talvor_USE_STATIC_LIBS) and the pkg-config files talvor and talvor-static.")
elseif(talvor_shared_libraries)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DESCRIPTION
        "TALVOR number library: development files\n"
        "The development files of the shared TALVOR number library, whose\n"
        "functions read, round, compare and write numbers exactly as the TALVOR\n"
        "converter does: the libraries' links, the C++ headers\n"
        "(<talvor/numtext.hpp> declares the functions), a CMake package\n"
        "(find_package(talvor), target talvor::numtext) and a pkg-config file.")
else()
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DESCRIPTION
        "TALVOR number library: development files\n"
        "The static library of the TALVOR converter's number rules (the functions\n"
        "of <talvor/numtext.hpp>), which read, round, compare and write numbers\n"
        "exactly as the converter does, with its C++ headers, a CMake package\n"
        "(find_package(talvor), target talvor::numtext) and a pkg-config file.")
endif()
set(talvor_deb_packages PROGRAM_PACKAGE DEVELOPMENT_PACKAGE)
if(talvor_library_components)
    list(APPEND talvor_deb_packages NUMTEXT_PACKAGE ERROR_PACKAGE)
    # One runtime package per shared library, named by its SONAME (Debian Policy 8.1), with a
    # shlibs file that its users' Depends are made from, an ldconfig trigger instead of
    # maintainer scripts, and Depends on the C and C++ libraries from dpkg-shlibdeps.
    set(CPACK_DEBIAN_NUMTEXT_PACKAGE_PACKAGE_NAME libtalvor-numtext${PROJECT_VERSION_MAJOR})
    set(CPACK_DEBIAN_ERROR_PACKAGE_PACKAGE_NAME libtalvor-error${PROJECT_VERSION_MAJOR})
    set(CPACK_DEBIAN_NUMTEXT_PACKAGE_DESCRIPTION
        "TALVOR number library: shared library\n"
        "The library of the TALVOR converter's number rules (the functions of\n"
        "<talvor/numtext.hpp>), which read, round, compare and write numbers\n"
        "exactly as the converter does, as the shared library\n"
        "libtalvor_numtext.so.${PROJECT_VERSION_MAJOR}.")
    set(CPACK_DEBIAN_ERROR_PACKAGE_DESCRIPTION
        "TALVOR number library: shared error library\n"
        "The error type of the TALVOR number library, talvor::RunError, with the\n"
        "texts of its error numbers, as the shared library libtalvor_error.so.${PROJECT_VERSION_MAJOR}.")
    file(WRITE ${talvor_generated}/triggers "activate-noawait ldconfig\n")
    foreach(package NUMTEXT_PACKAGE ERROR_PACKAGE)
        set(CPACK_DEBIAN_${package}_PACKAGE_SECTION libs)
        set(CPACK_DEBIAN_${package}_PACKAGE_SHLIBDEPS ON)
        set(CPACK_DEBIAN_${package}_PACKAGE_CONTROL_EXTRA ${talvor_generated}/triggers)
        set(CPACK_DEBIAN_${package}_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    endforeach()
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    # dpkg-shlibdeps finds the error library, which is packed beside the number library and not
    # installed, in its build folder, and no package of it: the number library's Depends names
    # it itself, at its version.
    get_target_property(talvor_error_folder talvor_error LIBRARY_OUTPUT_DIRECTORY)
    if(NOT talvor_error_folder)
        get_target_property(talvor_error_folder talvor_error BINARY_DIR)
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${talvor_error_folder})
    set(CPACK_DEBIAN_NUMTEXT_PACKAGE_PACKAGE_DEPENDS
        "${CPACK_DEBIAN_ERROR_PACKAGE_PACKAGE_NAME} (>= ${PROJECT_VERSION})")
    # The links need the libraries of their own version.
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PACKAGE_DEPENDS
        "${CPACK_DEBIAN_NUMTEXT_PACKAGE_PACKAGE_NAME} (= ${PROJECT_VERSION}), ${CPACK_DEBIAN_ERROR_PACKAGE_PACKAGE_NAME} (= ${PROJECT_VERSION})")
endif()
foreach(component ${talvor_deb_packages})
    string(JOIN "" CPACK_DEBIAN_${component}_DESCRIPTION ${CPACK_DEBIAN_${component}_DESCRIPTION})
endforeach()
# dpkg-shlibdeps (from dpkg-dev) reads the program's shared-library needs and writes the
# matching libc6, libstdc++6 and libgcc-s1 versions into Depends: none for the static program.
# The development package of a static build holds static libraries and headers only: it
# depends on nothing; that of a shared build on the runtime packages (above).
set(CPACK_DEBIAN_PROGRAM_PACKAGE_PACKAGE_SHLIBDEPS ON)
# The architecture of the machine the binaries are built for, as dpkg names it (amd64, arm64,
# i386, ...): from the target's GNU triplet (the cross toolchains name it in
# TALVOR_CROSS_TRIPLE; CMake finds CMAKE_LIBRARY_ARCHITECTURE from the compiler), else from
# CMAKE_SYSTEM_PROCESSOR. A native build asks dpkg; a cross build asks dpkg-architecture for
# the triplet where dpkg-dev is installed, and maps the triplet itself otherwise. A builder
# can still name it with -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=...
if(NOT DEFINED CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(talvor_triplet "${TALVOR_CROSS_TRIPLE}")
    if(NOT talvor_triplet)
        set(talvor_triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
    endif()
    find_program(TALVOR_DPKG dpkg)
    find_program(TALVOR_DPKG_ARCHITECTURE dpkg-architecture)
    if(NOT CMAKE_CROSSCOMPILING AND TALVOR_DPKG)
        execute_process(COMMAND ${TALVOR_DPKG} --print-architecture
                        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    elseif(talvor_triplet AND TALVOR_DPKG_ARCHITECTURE)
        execute_process(COMMAND ${TALVOR_DPKG_ARCHITECTURE} -qDEB_HOST_ARCH -t ${talvor_triplet}
                        OUTPUT_VARIABLE talvor_deb_arch ERROR_QUIET
                        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE talvor_deb_arch_status)
        if(talvor_deb_arch_status EQUAL 0 AND talvor_deb_arch)
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${talvor_deb_arch})
        endif()
    endif()
    if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        # dpkg's names of the GNU ones, from the triplet (which tells armhf from armel) or the
        # processor.
        set(talvor_machine "${talvor_triplet}")
        if(NOT talvor_machine)
            set(talvor_machine "${CMAKE_SYSTEM_PROCESSOR}")
        endif()
        string(TOLOWER "${talvor_machine}" talvor_machine)
        if(talvor_machine MATCHES "^(x86_64|amd64)")
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
        elseif(talvor_machine MATCHES "^(aarch64|arm64)")
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
        elseif(talvor_machine MATCHES "^i[3-6]86")
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
        elseif(talvor_machine MATCHES "^arm.*-gnueabihf$|^armhf$")
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
        elseif(talvor_machine MATCHES "^arm.*-gnueabi$|^armel$")
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armel)
        elseif(talvor_machine MATCHES "^s390x")
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE s390x)
        elseif(talvor_machine MATCHES "^(powerpc64le|ppc64le)")
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ppc64el)
        elseif(talvor_machine MATCHES "^riscv64")
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE riscv64)
        else()
            message(WARNING "No Debian architecture known for ${talvor_machine}: name it with "
                            "-DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=...")
        endif()
    endif()
endif()

# The source archive: `cpack --config CPackSourceConfig.cmake` gives talvor-<version>.tar.gz,
# the source tree without version control, without the top build/ and out/ scratch folders and
# without any build folder inside it, whatever its
# name and whenever it was made (project_config.cmake).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME talvor-${PROJECT_VERSION})
set(CPACK_SOURCE_INSTALLED_DIRECTORIES "${PROJECT_SOURCE_DIR};/")
# The rules themselves are made when cpack runs (project_config.cmake): defined here as none,
# so that cpack's own defaults (unanchored ones among them) do not apply.
set(CPACK_SOURCE_IGNORE_FILES "")

include(CPack)
