# The RPM's %changelog, made from packaging/changelog, the one changelog: each
# Debian entry becomes an RPM entry with the same text, the same date and the
# version with the RPM release appended. rpm reads the latest entry's date as
# the package's time where SOURCE_DATE_EPOCH is not set.
#
#   orvane (1.0) unstable; urgency=medium          * Sat Dec 12 2026 Name <mail> - 1.0-1
#     * First release: ...               becomes   - First release: ...
#       continued                                    continued
#    -- Name <mail>  Sat, 12 Dec 2026 12:00:00 +0000
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(orvane_debian_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${orvane_debian_changelog})
file(READ ${orvane_debian_changelog} orvane_changelog_text)
# Lines as a list: a semicolon in the text would split a line, so it is held
# as another character meanwhile.
string(ASCII 1 orvane_semicolon)
string(REPLACE ";" "${orvane_semicolon}" orvane_changelog_text "${orvane_changelog_text}")
string(REPLACE "\n" ";" orvane_changelog_lines "${orvane_changelog_text}")

set(orvane_rpm_changelog "")
set(orvane_entry_version "")
set(orvane_entry_text "")
foreach(line IN LISTS orvane_changelog_lines)
  if(line MATCHES "^[a-z0-9][a-z0-9+.-]* \\(([^)]+)\\)")
    set(orvane_entry_version ${CMAKE_MATCH_1})
    set(orvane_entry_text "")
  elseif(line MATCHES "^  \\* (.*)$")
    string(APPEND orvane_entry_text "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)$")
    string(APPEND orvane_entry_text "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    string(APPEND orvane_rpm_changelog
           "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1}"
           " - ${orvane_entry_version}-${CPACK_RPM_PACKAGE_RELEASE}\n${orvane_entry_text}\n")
  elseif(NOT line MATCHES "^ *$")
    message(FATAL_ERROR "${orvane_debian_changelog}: a line neither the RPM changelog nor this script knows: ${line}")
  endif()
endforeach()
string(REPLACE "${orvane_semicolon}" ";" orvane_rpm_changelog "${orvane_rpm_changelog}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog "${orvane_rpm_changelog}")
