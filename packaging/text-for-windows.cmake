# Writes TEXT from SOURCE as plain text with CR LF line ends, as a Windows
# editor shows it: a manual page (*.1) formatted by GROFF, anything else
# copied, a Markdown file's links to the others leading to their .txt.
#   cmake -DSOURCE=man/logtally.1 -DTEXT=logtally.txt -DGROFF=groff -P text-for-windows.cmake
if(SOURCE MATCHES "\\.1$")
  # Plain characters without overstriking, and no hyphenation.
  execute_process(
    COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u -rHY=0 ${SOURCE}
    OUTPUT_VARIABLE text
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff could not format ${SOURCE}: ${errors}")
  endif()
else()
  file(READ ${SOURCE} text)
  # The zip holds each document as NAME.txt: links between them follow.
  if(SOURCE MATCHES "\\.md$")
    string(REGEX REPLACE "\\]\\(((docs/)?[a-z-]+)\\.md" "](\\1.txt" text "${text}")
  endif()
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
