# Run by CPack once the files to pack are staged, before packing: dates them
# from the commit (their own times are the build's), and lists them for the
# installer in the order of their names, as CPack lists them in the order the
# file system gives, which differs from one disk to another.

execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                COMMAND_ERROR_IS_FATAL ANY)

# The installer's File and Delete lines, for resources/windows/NSIS.template.in.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(install "")
set(uninstall "")
set(folders "")
set(last_folder "-")
foreach(file IN LISTS files)
  string(REPLACE "/" "\\" path "${file}")
  get_filename_component(folder "${file}" DIRECTORY)
  string(REPLACE "/" "\\" folder "${folder}")
  if(NOT folder STREQUAL last_folder)
    if(folder)
      list(APPEND folders "${folder}")
      string(APPEND install "  SetOutPath \"$INSTDIR\\${folder}\"\n")
    else()
      string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
    endif()
    set(last_folder "${folder}")
  endif()
  string(APPEND install "  File \"\${INST_DIR}\\${path}\"\n")
  string(APPEND uninstall "  Delete \"$INSTDIR\\${path}\"\n")
endforeach()
# The deepest folders first.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(APPEND uninstall "  RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
if(last_folder)
  string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
endif()
set(CPACK_TUMBRIX_NSIS_INSTALL "${install}")
set(CPACK_TUMBRIX_NSIS_UNINSTALL "${uninstall}")
