# The Windows zip: `cpack -G ZIP` in the build directory writes
# logtally-VERSION-win64.zip, which unpacks into one folder holding the four
# programs, the README, the manual pages and the licence, and the documents
# of docs/ in a folder docs, all but the programs as plain text with CR LF
# line ends.
find_program(LOGTALLY_GROFF groff REQUIRED)

set(windows_text_dir ${PROJECT_BINARY_DIR}/windows-text)
set(windows_texts)
set(windows_documents)
file(GLOB documents CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/docs/*.md)
foreach(source man/logtally.1 man/tallyclear.1 man/bulletinview.1 man/tallystats.1 README.md LICENSE
               ${documents})
  get_filename_component(name ${source} NAME_WE)
  if(source MATCHES "^docs/")
    set(text ${windows_text_dir}/docs/${name}.txt)
    list(APPEND windows_documents ${text})
  else()
    set(text ${windows_text_dir}/${name}.txt)
  endif()
  add_custom_command(
    OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/${source} -DTEXT=${text}
            -DGROFF=${LOGTALLY_GROFF} -P ${PROJECT_SOURCE_DIR}/packaging/text-for-windows.cmake
    DEPENDS ${source} packaging/text-for-windows.cmake
    COMMENT "Writing ${name}.txt for the Windows zip")
  if(NOT source MATCHES "^docs/")
    list(APPEND windows_texts ${text})
  endif()
endforeach()
add_custom_target(windows_texts ALL DEPENDS ${windows_texts} ${windows_documents})

install(TARGETS logtally tallyclear bulletinview tallystats RUNTIME DESTINATION .)
install(FILES ${windows_texts} DESTINATION .)
install(FILES ${windows_documents} DESTINATION docs)

set(CPACK_PACKAGE_NAME logtally)
set(CPACK_PACKAGE_VENDOR "the logtally authors")
set(CPACK_PACKAGE_FILE_NAME "logtally-${PROJECT_VERSION}-win64")
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
