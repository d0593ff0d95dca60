# Makes the manual for Windows users, one HTML page: mandoc's rendering of the
# man page, with the project's stylesheet placed inside it so that the page
# reads well wherever it is copied.
#   cmake -D mandoc=PROGRAM -D manual=PAGE -D stylesheet=CSS -D html=OUTPUT -P html_manual.cmake
execute_process(COMMAND ${mandoc} -T html ${manual} OUTPUT_VARIABLE page RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc could not render ${manual}")
endif()
file(READ ${stylesheet} style)
string(FIND "${page}" "</head>" head_end)
if(head_end EQUAL -1)
  message(FATAL_ERROR "mandoc's page has no </head> to put the stylesheet before")
endif()
string(SUBSTRING "${page}" 0 ${head_end} head)
string(SUBSTRING "${page}" ${head_end} -1 rest)
file(WRITE ${html} "${head}  <style>\n${style}  </style>\n${rest}")
