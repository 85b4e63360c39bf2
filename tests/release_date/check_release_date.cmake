# The release's dates in the generated files do not depend on the builder's SOURCE_DATE_EPOCH
# (nor on the time zone): a configure with it unset, set to 0 and set to another day, each of
# the parent project beside this script, must give the manual page's .TH line, the changelog's
# date and the copyright year of TALVOR_RELEASE_DATE in CMakeLists.txt, and the same three
# files every time; the parent checks that the variable is the builder's again after TALVOR's
# configure. cpack's settings give the packaged files the release's time stamp when the
# variable is unset, and leave a set one alone. The expected dates come from GNU date.
#
#   cmake -DSOURCE_DIR=<source folder> -DWORK_DIR=<scratch folder> -P check_release_date.cmake

foreach(variable SOURCE_DIR WORK_DIR)
    if(NOT ${variable})
        message(FATAL_ERROR "check_release_date.cmake needs -D${variable}=...")
    endif()
endforeach()

file(READ ${SOURCE_DIR}/CMakeLists.txt top)
if(NOT top MATCHES "\nset\\(TALVOR_RELEASE_DATE ([0-9-]+)\\)\n")
    message(FATAL_ERROR "no set(TALVOR_RELEASE_DATE ...) in ${SOURCE_DIR}/CMakeLists.txt")
endif()
set(date ${CMAKE_MATCH_1})
if(NOT top MATCHES "\nproject\\(talvor VERSION ([0-9.]+) ")
    message(FATAL_ERROR "no version in ${SOURCE_DIR}/CMakeLists.txt")
endif()
set(version ${CMAKE_MATCH_1})
if(NOT top MATCHES "\nset\\(TALVOR_FIRST_YEAR ([0-9]+)\\)\n")
    message(FATAL_ERROR "no set(TALVOR_FIRST_YEAR ...) in ${SOURCE_DIR}/CMakeLists.txt")
endif()
set(first_year ${CMAKE_MATCH_1})

# gnu_date(VARIABLE FORMAT): the release date's midnight, UTC, in date's FORMAT.
function(gnu_date variable format)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d ${date} ${format}
                    OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR out STREQUAL "")
        message(FATAL_ERROR "date -u -d ${date} ${format} failed (status ${status})")
    endif()
    set(${variable} "${out}" PARENT_SCOPE)
endfunction()
gnu_date(epoch +%s)
gnu_date(changelog_date "+%a, %-d %b %Y %H:%M:%S +0000")
gnu_date(year +%Y)
# The copyright runs from the first release's year to this one's.
set(copyright_years ${first_year})
if(year GREATER first_year)
    set(copyright_years ${first_year}-${year})
endif()

# expect_line(FILE REGEX WANTED): FILE's one line that matches REGEX is WANTED.
function(expect_line file regex wanted)
    file(STRINGS ${file} lines REGEX "${regex}")
    if(NOT lines STREQUAL wanted)
        message(FATAL_ERROR "${file}, with ${case}:\n  has: ${lines}\n  not: ${wanted}")
    endif()
endfunction()

# expect_first_line(FILE REGEX WANTED): FILE's first line that matches REGEX is WANTED (the
# changelog's newest entry comes first).
function(expect_first_line file regex wanted)
    file(STRINGS ${file} lines REGEX "${regex}")
    list(GET lines 0 first)
    if(NOT first STREQUAL wanted)
        message(FATAL_ERROR "${file}, with ${case}:\n  has: ${first}\n  not: ${wanted}")
    endif()
endfunction()

# epoch_after_cpack_settings(VARIABLE ENV_ARG...): SOURCE_DATE_EPOCH once the generated cpack
# settings have been read in an environment that `cmake -E env ENV_ARG...` makes.
file(WRITE ${WORK_DIR}/print_epoch.cmake
     "include([[${WORK_DIR}/build/talvor/package/project_config.cmake]])\n"
     "message(\"\$ENV{SOURCE_DATE_EPOCH}\")\n")
function(epoch_after_cpack_settings variable)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${CMAKE_COMMAND} -P
                            ${WORK_DIR}/print_epoch.cmake
                    ERROR_VARIABLE out ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "reading project_config.cmake failed (status ${status}): ${out}")
    endif()
    set(${variable} "${out}" PARENT_SCOPE)
endfunction()

# Each case: its name, then its arguments to `cmake -E env`, all separated by "|".
set(cases
    "unset|--unset=SOURCE_DATE_EPOCH"
    "SOURCE_DATE_EPOCH=0|SOURCE_DATE_EPOCH=0"
    "SOURCE_DATE_EPOCH=4102444800 (2100-01-01) at UTC+14|SOURCE_DATE_EPOCH=4102444800|TZ=XYZ-14"
    "SOURCE_DATE_EPOCH=1798113600 (12:00 on the release day) at UTC-12|SOURCE_DATE_EPOCH=1798113600|TZ=XYZ+12")
set(first_hashes "")
foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" entry "${entry}")
    list(POP_FRONT entry case)
    file(REMOVE_RECURSE ${WORK_DIR}/build)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${entry}
                            ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK_DIR}/build
                            -DTALVOR_SOURCE_DIR=${SOURCE_DIR}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "configuring with ${case} failed (status ${status}):\n${out}")
    endif()
    set(package ${WORK_DIR}/build/talvor/package)
    expect_line(${package}/talvor.1 "^[.]TH "
                ".TH TALVOR 1 \"${date}\" \"talvor ${version}\" \"User Commands\"")
    expect_first_line(${package}/changelog "^ -- "
                " -- The TALVOR project <talvor@talvor.invalid>  ${changelog_date}")
    expect_line(${package}/copyright "^Copyright: "
                "Copyright: ${copyright_years} The TALVOR project developers")
    set(hashes "")
    foreach(name talvor.1 changelog copyright project_config.cmake)
        file(SHA256 ${package}/${name} hash)
        list(APPEND hashes "${name} ${hash}")
    endforeach()
    if(first_hashes STREQUAL "")
        set(first_hashes "${hashes}")
    elseif(NOT hashes STREQUAL first_hashes)
        message(FATAL_ERROR "the generated files differ with ${case}:\n${hashes}\n${first_hashes}")
    endif()
    message(STATUS "${case}: ${date}, ${changelog_date}, ${year}")
endforeach()

epoch_after_cpack_settings(unset_epoch --unset=SOURCE_DATE_EPOCH)
epoch_after_cpack_settings(builder_epoch SOURCE_DATE_EPOCH=0)
if(NOT unset_epoch STREQUAL epoch OR NOT builder_epoch STREQUAL "0")
    message(FATAL_ERROR "cpack's SOURCE_DATE_EPOCH: '${unset_epoch}' when unset (not ${epoch}), "
                        "'${builder_epoch}' when set to 0")
endif()
message(STATUS "cpack's time stamps: ${epoch} when unset, the builder's when set")
