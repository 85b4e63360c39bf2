# Run by cpack on the files it is about to pack (CPACK_PRE_BUILD_SCRIPTS): folders and
# executable files 0755, every other file 0644, so that no package depends on the umask under
# which the source was checked out, built or installed.
find_program(talvor_chmod chmod)
if(talvor_chmod AND CPACK_TEMPORARY_DIRECTORY)
    execute_process(COMMAND ${talvor_chmod} -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}"
                    COMMAND_ERROR_IS_FATAL ANY)
endif()
