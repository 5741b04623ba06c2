# Run by CPack after the install into its staging tree: strips the bundled Node.js (the official
# build keeps its symbols) the way Debian strips programs; its exported symbols stay.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER files INCLUDE REGEX "/lib/varnel/node-runtime/node$")
foreach(node IN LISTS files)
  if(NOT IS_SYMLINK "${node}")
    message(STATUS "varnel: stripping ${node}")
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${node}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
