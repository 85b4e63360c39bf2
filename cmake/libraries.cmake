# How the project's libraries are built.
#
# Every library is position-independent (the program links as static-pie, and a consumer can put
# a static library into a shared library or a position-independent executable) and compiled
# with hidden visibility and without GNU-unique symbols: a consumer's shared library that links
# one of the static libraries exports nothing of it but talvor::RunError's type (so that it can
# be caught across library boundaries; see <talvor/export.hpp>), and can be unloaded again.
#
# Two of them are public, installed and exported: talvor_error (talvor::error) and
# talvor_numtext (talvor::numtext). They are static unless BUILD_SHARED_LIBS is on; shared, they
# carry a SONAME from the major version and export only the API of <talvor/numtext.hpp> and
# <talvor/error.hpp>. The program and the tests use internals, so they link a static form in
# every build: <name>_static, the library itself in a static build and a static copy of it in a
# shared one. With TALVOR_INSTALL_STATIC_LIBS a shared build installs those static copies too,
# under the libraries' own names (libtalvor_numtext.a beside libtalvor_numtext.so), as a second
# export set, talvorStaticTargets, that a consumer asks for by talvor_USE_STATIC_LIBS.

include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fno-gnu-unique TALVOR_HAS_NO_GNU_UNIQUE)

# talvor_library_settings(TARGET): what every library of the project is built with.
function(talvor_library_settings target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(TALVOR_HAS_NO_GNU_UNIQUE)
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
    # The public headers under include/ (<talvor/...>), from the source tree or the installed
    # package; the internal ones (numtext/..., runtime/...) from the source tree, for the
    # project's own targets only.
    target_include_directories(${target}
        PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
               $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
        PRIVATE ${PROJECT_SOURCE_DIR})
    # The project's compile flags, privately (with libssp where mingw-w64's objects need it,
    # which a consumer of a static library links after the library).
    talvor_project_flags(${target} STRICT)
endfunction()

# talvor_public_library(NAME EXPORT_NAME SOURCES... [LINKS PUBLIC_LIBRARY...]): the library
# NAME (static or shared as BUILD_SHARED_LIBS says), known to consumers as talvor::EXPORT_NAME,
# and its static form NAME_static for the project's own targets.
function(talvor_public_library name export_name)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "LINKS")
    # A static form holds the objects of the public libraries it links as well, so that its
    # archive alone links: a build system that reads a static library's sources but not its
    # links (Meson's CMake subprojects take a link only from a link step, which an archive does
    # not have) still gets RunError and the messages with the number library. A consumer that
    # links both archives takes each object once, from the first that holds it.
    set(linked_sources)
    foreach(link IN LISTS ARG_LINKS)
        get_target_property(link_sources ${link} SOURCES)
        get_target_property(link_dir ${link} SOURCE_DIR)
        list(TRANSFORM link_sources PREPEND ${link_dir}/)
        list(APPEND linked_sources ${link_sources})
    endforeach()
    add_library(${name} ${ARG_UNPARSED_ARGUMENTS})
    add_library(talvor::${export_name} ALIAS ${name})
    talvor_library_settings(${name})
    set_target_properties(${name} PROPERTIES EXPORT_NAME ${export_name}
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    # The library is built as C++20; its public headers need no more than C++17, which is all
    # it asks of a consumer (tests/CMakeLists.txt compiles them alone as C++17).
    target_compile_features(${name} PUBLIC cxx_std_17)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    get_target_property(type ${name} TYPE)
    if(type STREQUAL SHARED_LIBRARY)
        target_compile_definitions(${name} PRIVATE TALVOR_SHARED_LIBRARY)
        # A DLL's users import its names (<talvor/export.hpp>): the definition goes to every
        # target that links it, in this build and through the installed CMake package.
        if(WIN32)
            target_compile_definitions(${name} INTERFACE TALVOR_DLL)
        endif()
        talvor_harden_link(${name})
        # Installed outside the system's library folders, a library finds the others that it
        # needs beside itself ($ORIGIN), wherever the tree was installed or moved to: a
        # consumer's run path (DT_RUNPATH) serves only the consumer's own needs, so a plugin that
        # links the number library alone would not find the error library that it loads in turn.
        set(system_libdirs ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES}
            ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
        if(NOT WIN32 AND NOT APPLE AND NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST system_libdirs)
            set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
        endif()
        # In the build tree, the run path to the other library's folder is written from
        # $ORIGIN too: the install blanks the build-tree run path but keeps its length in the
        # dynamic string table, over which the build ID was computed, so an absolute one would
        # make the installed library depend on the build folder's path.
        set_target_properties(${name} PROPERTIES BUILD_RPATH_USE_ORIGIN ON)
        # The static form for the program and the tests, which use internals, and for the
        # install when it is to hold both forms.
        if(NOT talvor_needs_program AND NOT TALVOR_INSTALL_STATIC_LIBS)
            return()
        endif()
        add_library(${name}_static STATIC ${ARG_UNPARSED_ARGUMENTS} ${linked_sources})
        talvor_library_settings(${name}_static)
        # Installed, it is the library's static form and takes the library's name (on Windows
        # libtalvor_numtext.a, beside the DLL's import library libtalvor_numtext.dll.a); kept
        # in the build alone, a name of its own, so that no -ltalvor_numtext can find it.
        if(TALVOR_INSTALL_STATIC_LIBS)
            set_target_properties(${name}_static PROPERTIES OUTPUT_NAME ${name}
                                  EXPORT_NAME ${export_name})
        else()
            set_target_properties(${name}_static PROPERTIES OUTPUT_NAME ${name}_internal)
        endif()
        target_compile_features(${name}_static PUBLIC cxx_std_17)
        list(TRANSFORM ARG_LINKS APPEND _static)
        target_link_libraries(${name}_static PUBLIC ${ARG_LINKS})
    else()
        target_sources(${name} PRIVATE ${linked_sources})
        add_library(${name}_static ALIAS ${name})
    endif()
endfunction()

# talvor_internal_library(NAME SOURCES... [LINKS LIBRARY...]): a static library of the program's
# own, never installed.
function(talvor_internal_library name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LINKS")
    add_library(${name} STATIC ${ARG_UNPARSED_ARGUMENTS})
    talvor_library_settings(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()
