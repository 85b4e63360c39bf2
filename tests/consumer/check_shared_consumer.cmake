# The consumer of tests/consumer/convert.cpp, built in a shared build against the shared number
# library of that build: it loads that very library (libtalvor_numtext.so.1 of the build, found
# by its run path), and prints for the arguments below exactly the lines that the CI's installed
# consumers print (.ci/lib.sh, consumer_args and expected_consumer_output), a RunError thrown in
# the shared library and caught in the program among them.
#
#   cmake -DCONSUMER=<program> -DLIBRARY=<libtalvor_numtext.so.1.1.0> -P check_shared_consumer.cmake

foreach(variable CONSUMER LIBRARY)
    if(NOT ${variable})
        message(FATAL_ERROR "check_shared_consumer.cmake needs -D${variable}=...")
    endif()
endforeach()

file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${CONSUMER}
     RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
file(REAL_PATH ${LIBRARY} library)
set(loads_library OFF)
foreach(dependency IN LISTS resolved)
    file(REAL_PATH ${dependency} dependency)
    if(dependency STREQUAL library)
        set(loads_library ON)
    endif()
endforeach()
if(NOT loads_library)
    message(FATAL_ERROR "${CONSUMER}: expected it to load ${library}; it loads ${resolved} "
                        "(not found: ${unresolved})")
endif()

execute_process(COMMAND ${CONSUMER} 255 &HFFFF 2.5 1E999 40000% 2147483648
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
string(CONCAT expected
       "255 -> decimal \" 255\", hexadecimal \"FF\"\n"
       "&HFFFF -> decimal \"-1\", hexadecimal \"FFFFFFFF\"\n"
       "2.5 -> decimal \" 2.5\", hexadecimal \"2\"\n"
       "1E999 -> error 6: Overflow\n"
       "40000% -> error 13: Type mismatch\n"
       "2147483648 -> error 6: Overflow\n")
if(NOT status STREQUAL "0" OR NOT errors STREQUAL "" OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${CONSUMER}: expected status 0, nothing on standard error and\n"
                        "${expected}got status ${status}, standard error '${errors}' and\n"
                        "${output}")
endif()
message(STATUS "${CONSUMER} loads ${library} and prints the expected lines")
