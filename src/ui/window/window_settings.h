#pragma once

#include <QString>

// The window's settings file (geometry, splitters, font size), in the home folder as found now,
// like the program's other files, so a changed HOME (as in the tests) is honoured.
QString window_settings_file();
