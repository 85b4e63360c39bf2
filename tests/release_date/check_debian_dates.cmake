# The Debian files of the distribution stage (.ci/debian/) are written
# by hand; their changelog's version and date and their copyright year must be those of the
# files that the configure makes from the project's version and TALVOR_RELEASE_DATE
# (cmake/package/changelog.in, cmake/package/copyright.in, filled by cmake/install.cmake):
# the changelog's upstream version and its trailer line with the date, and the year of the
# copyright of the project's own files (the first Copyright field, of "Files: *").
#
#   cmake -DSOURCE_DIR=<source folder> -DGENERATED_DIR=<build folder>/package
#         -P check_debian_dates.cmake

foreach(variable SOURCE_DIR GENERATED_DIR)
    if(NOT ${variable})
        message(FATAL_ERROR "check_debian_dates.cmake needs -D${variable}=...")
    endif()
endforeach()

set(faults "")

# first_line(VARIABLE FILE REGEX): FILE's first line that matches REGEX, or "(none)".
function(first_line variable file regex)
    file(STRINGS ${file} lines REGEX "${regex}")
    if(lines)
        list(GET lines 0 line)
    else()
        set(line "(none)")
    endif()
    set(${variable} "${line}" PARENT_SCOPE)
endfunction()

# expect_same(FILE WHAT HAS WANTED): a fault unless HAS is WANTED.
macro(expect_same file what has wanted)
    if(NOT "${has}" STREQUAL "${wanted}")
        string(APPEND faults "\n${file}, ${what}:\n  has: ${has}\n  not: ${wanted}")
    endif()
endmacro()

foreach(name changelog copyright)
    if(NOT EXISTS ${GENERATED_DIR}/${name})
        message(FATAL_ERROR "no ${GENERATED_DIR}/${name}: the configure makes it")
    endif()
endforeach()
first_line(release_version ${GENERATED_DIR}/changelog "^talvor \\(")
first_line(release_trailer ${GENERATED_DIR}/changelog "^ -- ")
first_line(release_copyright ${GENERATED_DIR}/copyright "^Copyright: ")
string(REGEX REPLACE "^talvor \\(([^)]*)\\).*" "\\1" release_version "${release_version}")

set(checked 0)
foreach(folder .ci/debian)
    set(changelog ${SOURCE_DIR}/${folder}/changelog)
    if(EXISTS ${changelog})
        math(EXPR checked "${checked} + 1")
        first_line(version ${changelog} "^talvor \\(")
        # The Debian revision (-1) is the package's own; the rest is the project's version.
        string(REGEX REPLACE "^talvor \\(([^)]*)-[^-)]*\\).*" "\\1" version "${version}")
        expect_same(${folder}/changelog "upstream version" "${version}" "${release_version}")
        first_line(trailer ${changelog} "^ -- ")
        expect_same(${folder}/changelog "trailer line" "${trailer}" "${release_trailer}")
    endif()
    set(copyright ${SOURCE_DIR}/${folder}/copyright)
    if(EXISTS ${copyright})
        math(EXPR checked "${checked} + 1")
        first_line(line ${copyright} "^Copyright: ")
        expect_same(${folder}/copyright "the project's copyright" "${line}" "${release_copyright}")
    endif()
endforeach()

# The stage builds its packages with .ci/debian/'s changelog and copyright.
foreach(name changelog copyright)
    if(NOT EXISTS ${SOURCE_DIR}/.ci/debian/${name})
        string(APPEND faults "\nno .ci/debian/${name}")
    endif()
endforeach()
if(faults)
    message(FATAL_ERROR "the Debian files do not say the release's version and date "
                        "(${release_version}, ${release_trailer}):${faults}")
endif()
message(STATUS "${checked} Debian files say version ${release_version}, ${release_trailer}, "
               "${release_copyright}")
