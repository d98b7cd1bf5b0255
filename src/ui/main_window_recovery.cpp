#include "ui/main_window.h"

// Autosave and start-up recovery are not built yet: until then nothing is snapshotted or offered.

void MainWindow::_maybe_autosave() { }

void MainWindow::_check_startup_recovery() { }
