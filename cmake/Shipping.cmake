# How the builds that ship make the program: hardened as each platform's
# packagers harden theirs, free of the folders and times they were built in,
# and stripped by the build itself, so that the program the tests run is, byte
# for byte, the one the packages carry. Included by the builds that ship (not
# the sanitizer build, not the page); tumbrix_strip_as_shipped() is called on
# the program once it is defined.

# Debug information and __FILE__ name files relative to the top of the tree
# or the build folder, not to wherever they were checked out; and alike where
# a compiler launcher names them relative to the build folder already (ccache
# with a base directory), so that such builds are the same bytes too. Of two
# maps that match, the later one is taken: the build folder may be inside the
# tree.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.
                    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
file(RELATIVE_PATH source_from_build "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "/$" "" source_from_build "${source_from_build}")
if(source_from_build)
  add_compile_options(-ffile-prefix-map=${source_from_build}/=)
endif()

if(WIN32)
  # A stack protector, linked statically with the rest of the compiler's
  # runtime (libssp), so that the program needs no DLL of its own.
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong)
  # ASLR and DEP (and ASLR's whole 64-bit range where there is one), and no
  # time of linking in the header. The linker does the first two by default
  # since binutils 2.36; they are said here so that no default can drop them.
  add_link_options(LINKER:--dynamicbase LINKER:--nxcompat LINKER:--no-insert-timestamp)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options(LINKER:--high-entropy-va)
  endif()
else()
  # Debian's own hardening, as its packages get it from dpkg-buildflags; the
  # build type keeps choosing optimisation and debug information, and the
  # file prefixes are ours above.
  find_program(TUMBRIX_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
              "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${TUMBRIX_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    if(kind STREQUAL "LDFLAGS")
      # The programs only: a shared library here is a test's shim, preloaded
      # into programs that lack some of what it names, so it binds lazily.
      list(JOIN flags " " flags)
      string(APPEND CMAKE_EXE_LINKER_FLAGS " ${flags}")
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
  # dpkg 1.21 (Debian 12) knows neither the control-flow protection nor the
  # stack clash protection that later ones add with hardening=+all.
  add_compile_options(-fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_compile_options(-fcf-protection)
  endif()
endif()

# After linking, the debug information moves to PROGRAM.debug beside the
# program, which names it in its .gnu_debuglink so that debuggers find it;
# the program is stripped as Debian's dh_strip strips, of its symbols and of
# the sections that only say how it was built.
function(tumbrix_strip_as_shipped target)
  set(program $<TARGET_FILE:${target}>)
  set(debug $<TARGET_FILE_NAME:${target}>.debug)
  set(tool)
  if(WIN32)
    # objcopy and strip (binutils 2.40) write the time they run into the PE
    # header they rewrite, or SOURCE_DATE_EPOCH where it is set: 0 keeps the
    # linker's none.
    set(tool ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0)
  endif()
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${tool} ${CMAKE_OBJCOPY} --only-keep-debug ${program} ${debug}
    COMMAND ${tool} ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note ${program}
    COMMAND ${tool} ${CMAKE_OBJCOPY} --add-gnu-debuglink=${debug} ${program}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Keeping the debug information of ${target} in ${debug}, and stripping the program"
    VERBATIM)
endfunction()
