# Read by CPack as the project's configuration, before each generator: every
# package of one commit is dated from that commit (SOURCE_DATE_EPOCH, unless
# the caller set one), in UTC where a format keeps local times (zip), so that
# it is the same bytes wherever and whenever it is packed.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_TUMBRIX_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No commit to date the package from in ${CPACK_TUMBRIX_SOURCE_DIR}: set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
set(ENV{TZ} UTC)
