# Formats the manual page with every groff warning switched on and fails on the first warning.
# groff exits with status 0 after a warning, so its error output is what counts.
#
#   cmake -DMAN_PAGE=build/gcc/package/talvor.1 -P check_man_page.cmake

find_program(GROFF groff)
if(NOT GROFF)
    message("groff is not installed: the manual page was not checked")
    return()
endif()

# The default device first, then the one that man uses on a UTF-8 terminal: a glyph that one
# device lacks is a warning only there.
foreach(device_option "" "-Tutf8")
    execute_process(COMMAND ${GROFF} -man -ww -z ${device_option} ${MAN_PAGE}
                    RESULT_VARIABLE status ERROR_VARIABLE warnings)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "groff -man -ww -z ${device_option} ${MAN_PAGE} (status ${status}):\n"
                            "${warnings}")
    endif()
endforeach()
