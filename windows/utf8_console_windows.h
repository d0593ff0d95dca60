// windows/: what the Windows program adds: a console that shows UTF-8, and
// the program's manifest and resources (orvane.manifest, orvane.rc).

#ifndef ORVANE_WINDOWS_UTF8_CONSOLE_WINDOWS_H
#define ORVANE_WINDOWS_UTF8_CONSOLE_WINDOWS_H

// The Windows program takes its arguments and names files in UTF-8 (its
// manifest makes UTF-8 its code page), and prints names as they were given.
// A console shows those bytes as UTF-8 only in its UTF-8 code page, which
// this sets, when standard output is a console, until the process exits.
void show_utf8_on_console();

#endif
