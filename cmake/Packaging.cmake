# The Debian package that `cpack` builds from an install of this tree: its control fields, and
# the files Debian wants in every package beside the programs' own (the copyright file and a
# compressed changelog in share/doc/tessaly). The programs, their manual pages, the completion,
# the guide, the desktop file and the metainfo are installed by their own folders. scripts/run-tests package checks the result with
# lintian and installs it into a throwaway root.
include(GNUInstallDirs)

# Directories an install creates are 0755 whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Dates in the package come from the last commit, so building the same commit twice gives the
# same changelog and metainfo; SOURCE_DATE_EPOCH, when set, wins as usual.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commit_time
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_result)
    if(git_result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    endif()
  endif()
endif()
string(TIMESTAMP TESSALY_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TESSALY_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_CONTACT "Tessaly developers <support@tessaly.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Archiver of Yahoo! Groups messages, files and photos")
# The long description, below the summary: lines of at most 79 characters, an empty line
# between paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessaly keeps a copy of the Yahoo! Groups a member belongs to: the message
archive (one web page per message), the files attached to the messages, the
Files section and the Photos section. It signs in through the service's own
login form, keeps the member's groups with their marks and downloads the chosen
groups one section at a time, resuming where a run stopped. From what was
saved it builds a browsable archive with a search page, and it exports a
group's messages as an mbox file.

The package holds the desktop program tessaly (Qt 6), the command-line
program tessaly-cli and tessaly-groupsim, a simulated group service on
loopback to try the programs against.")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tessaly.example.org/")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link are found by dpkg-shlibdeps. Qt loads its platform plugins
# (X11, Wayland) at run time, which dpkg-shlibdeps cannot see: without them the desktop program
# does not start. Certificates for https and xdg-open for links are wanted, not required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(TESSALY_DEB_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
include(CPack)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tessaly)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${doc_dir})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in
  ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
# gzip -n keeps the name and time of the input out of the file.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND gzip -9nkf changelog.Debian
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/packaging
  VERBATIM)
add_custom_target(tessaly-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${doc_dir})
# The lintian warnings the package keeps, each with the reason (README, "The Debian package").
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tessaly)
