#include "ui/main_window.h"

// The git actions are not built yet: until then Push (git) and Update Duvo do nothing.

void MainWindow::_git_push() { }

void MainWindow::_update_duvo() { }
