# Debian's copyright file, in its machine-readable format (DEP-5), made from
# LICENSE, the one copy of the licence: the copyright line goes into its
# Copyright field, the licence text, indented, into its License field.
set(orvane_license ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${orvane_license})
file(READ ${orvane_license} orvane_license_text)
if(NOT orvane_license_text MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "${orvane_license}: not the MIT licence's layout, which cmake/debian_copyright.cmake reads")
endif()
set(orvane_copyright ${CMAKE_MATCH_1})
# A field's continuation lines start with a space, and an empty line is " .".
string(REPLACE "\n" "\n " orvane_license_body " ${CMAKE_MATCH_2}")
string(REPLACE "\n \n" "\n .\n" orvane_license_body "${orvane_license_body}")
set(orvane_maintainer "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian-copyright.in copyright @ONLY)
