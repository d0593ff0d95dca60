# Makes the manual for Windows users, one HTML page: mandoc's rendering of the
# man page, with the project's stylesheet placed inside it so that the page
# reads well wherever it is copied.
#   cmake -D mandoc=PROGRAM -D manual=PAGE -D stylesheet=CSS -D html=OUTPUT -P html_manual.cmake
# The page is rendered with its number register windows set to 1, so that it
# gives the exit status and the places of Windows. mandoc takes no register
# on its command line: the request that sets it goes before the page, in a
# copy beside the output.
file(READ ${manual} text)
set(windows_manual ${html}.1)
file(WRITE ${windows_manual} ".nr windows 1\n${text}")
execute_process(COMMAND ${mandoc} -T html ${windows_manual} OUTPUT_VARIABLE page RESULT_VARIABLE status)
file(REMOVE ${windows_manual})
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
