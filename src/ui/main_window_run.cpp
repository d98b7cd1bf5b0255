#include "ui/main_window.h"

#include <QAction>
#include <QPushButton>

// Running the current file is not built yet: until then Run File and the output handlers do
// nothing.

void MainWindow::run_file() { }

void MainWindow::stop_running() { }

void MainWindow::send_input(const QString &) { }

void MainWindow::_append_output(const QString &) { }

void MainWindow::_append_error_output(const QString &) { }

void MainWindow::_on_run_finished(int) { }

void MainWindow::_on_run_start_failed(const QString &) { }

void MainWindow::_set_running_controls(bool running)
{
    _stop_running_button->setEnabled(running);
    _stop_running_action->setEnabled(running);
}
