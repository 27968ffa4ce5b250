# Run by CPack after packing: a zip is packed again, its members in the order
# of their names, as CPack adds them in the order the file system gives,
# which differs from one disk to another, and with their dates alone (CPack
# keeps the times each file was last read and changed too). The members keep
# their folder and their dates (the commit's, in UTC: see PackageDate.cmake).

find_program(TUMBRIX_ZIP zip REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}"
       "${CPACK_TEMPORARY_DIRECTORY}/*")
  file(REMOVE "${package}")
  # -X: no extra fields (owners, the other times); -D: no folder entries, as CPack makes none.
  execute_process(COMMAND ${TUMBRIX_ZIP} -X -D -q -9 "${package}" -- ${members}
                  WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
