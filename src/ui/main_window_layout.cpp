#include "ui/main_window.h"

// The pane layout operations are not built yet: until then the panes keep the sizes the frame
// gave them.

void MainWindow::_restore_layout() { }

void MainWindow::_apply_pane_layout(bool) { }

void MainWindow::_minimize_bottom_panel() { }

void MainWindow::_minimize_explorer() { }

void MainWindow::_maximize_pane(const QString &) { }

void MainWindow::_show_explorer() { }

void MainWindow::_show_bottom_panel(const QString &) { }

void MainWindow::_focus_terminal() { }

void MainWindow::_toggle_output_orientation() { }
