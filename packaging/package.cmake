# Installation of the programs, their documents and the Debian package:
# `cpack -G DEB` in a build directory writes logtally_VERSION_ARCH.deb, ARCH
# being the architecture the programs are built for (a cross build's is the
# target's). The package is a native one: its version is the project's, its
# changelog packaging/changelog, its copyright file the text of LICENSE in
# Debian's machine-readable form. scripts/check-package lists what it holds.

# The programs, each with its man page man/NAME.1: one name each.
set(packaged_programs
  logtally
  tallyclear
  bulletinview
  tallystats
)
install(TARGETS ${packaged_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages and the changelog go in gzipped, as Debian keeps them; gzip -n
# leaves out the name and time, so the same sources give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(gzipped_documents)
function(add_gzipped_document source)
  get_filename_component(name ${source} NAME)
  set(copy ${PROJECT_BINARY_DIR}/documents/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
    COMMAND ${GZIP_PROGRAM} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  set(gzipped_documents ${gzipped_documents} ${copy}.gz PARENT_SCOPE)
endfunction()
foreach(page ${packaged_programs})
  add_gzipped_document(man/${page}.1)
  install(FILES ${PROJECT_BINARY_DIR}/documents/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_gzipped_document(packaging/changelog)
add_custom_target(gzipped_documents ALL DEPENDS ${gzipped_documents})

# LICENSE's copyright line and licence text in the copyright file: the text
# as a "License:" paragraph, each line indented by one blank, an empty line
# written " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" start)
string(SUBSTRING "${license}" ${start} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " LICENSE_TEXT " ${license}")
configure_file(packaging/copyright.in documents/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

install(FILES README.md ${PROJECT_BINARY_DIR}/documents/copyright
              ${PROJECT_BINARY_DIR}/documents/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The documents beside the README, in docs/ as in the source tree, so that
# the README's links lead to them.
file(GLOB documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${documents} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# A new version needs its changelog entry; a developer's build (scripts/test,
# with -Werror=dev) stops here, a user's build only warns.
file(STRINGS packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^logtally \\(${PROJECT_VERSION}\\) ")
  message(AUTHOR_WARNING "packaging/changelog has no entry for version ${PROJECT_VERSION} at its top")
endif()

set(CPACK_PACKAGE_VENDOR "the logtally authors")
set(CPACK_PACKAGE_CONTACT "the logtally authors <logtally@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "statistics bulletin from a BBS activity log")
set(CPACK_PACKAGE_DESCRIPTION
"logtally is started by a dial-up bulletin-board system (BBS) between callers.
It reads the board's activity log, keeps 70 monthly and year-to-date counters
in a statistics file and writes a three-screen statistics bulletin in the BBS
host's display-code language (code page 437) for callers to read.

tallyclear writes a statistics file in which every counter is 0. bulletinview
shows a bulletin file as callers see it, on a terminal or as an HTML page.
tallystats prints the statistics as JSON, CSV or monitoring metrics.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/deb-tools.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
endif()
# CPack would label a cross build's package with the build machine's
# architecture; the target's comes from its GNU type, which the toolchain
# file gives (cmake/aarch64-linux-gnu.cmake, cmake/arm-linux-gnueabihf.cmake).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_program(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture)
  if(DPKG_ARCHITECTURE_PROGRAM AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(
      COMMAND ${DPKG_ARCHITECTURE_PROGRAM} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(STATUS "No Debian architecture for ${CMAKE_LIBRARY_ARCHITECTURE} "
                   "(it needs dpkg-dev and the toolchain's CMAKE_LIBRARY_ARCHITECTURE): no package")
    unset(CPACK_GENERATOR)
  endif()
endif()
include(CPack)
