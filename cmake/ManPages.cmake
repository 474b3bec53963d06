# Manual pages made at build time from a program's --help and --version (Debian's help2man),
# installed compressed into share/man/man1. Without help2man the pages are left out, with a note.
#
#   tessaly_man_page(TARGET DESCRIPTION INCLUDE_FILE)
#   tessaly_install_man_page(NAME PAGE)   a page written by hand (or made) as PAGE
include(GNUInstallDirs)
find_program(HELP2MAN_EXECUTABLE help2man)
if(NOT HELP2MAN_EXECUTABLE)
  message(STATUS "help2man not found: no manual pages (scripts/bootstrap installs it)")
endif()

# Installs PAGE as NAME.1.gz. gzip -n leaves the input's name and time out of the file, so the
# same page always gives the same bytes.
function(tessaly_install_man_page name page)
  set(gz "${CMAKE_CURRENT_BINARY_DIR}/${name}.1.gz")
  add_custom_command(OUTPUT "${gz}"
    COMMAND gzip -9nc "${page}" > "${gz}"
    DEPENDS "${page}"
    COMMENT "Compressed manual page of ${name}")
  add_custom_target(${name}-man-gz ALL DEPENDS "${gz}")
  install(FILES "${gz}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

function(tessaly_man_page target description include_file)
  if(NOT HELP2MAN_EXECUTABLE)
    return()
  endif()
  set(page "${CMAKE_CURRENT_BINARY_DIR}/${target}.1")
  # The program runs during the build; a sanitized build must not fail it over Qt's leaks.
  add_custom_command(OUTPUT "${page}"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      ${HELP2MAN_EXECUTABLE} --no-info --no-discard-stderr
      --name=${description} --include=${include_file} --output=${page}
      $<TARGET_FILE:${target}>
    DEPENDS ${target} ${include_file}
    COMMENT "Manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS "${page}")
  tessaly_install_man_page(${target} "${page}")
endfunction()
