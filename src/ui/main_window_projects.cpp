#include "ui/main_window.h"

#include <QDir>

namespace {
const char PROJECT_ROOT_NAME[] = "Duvo_Projects";
} // namespace

QString MainWindow::_project_root() const
{
    return QDir(QDir::homePath()).filePath(PROJECT_ROOT_NAME);
}

// Project folders and the remembered project are not built yet: until then no folder is opened,
// created or remembered.

bool MainWindow::_ensure_project_root()
{
    return false;
}

void MainWindow::new_folder() { }

void MainWindow::open_folder_dialog() { }

void MainWindow::close_project() { }

void MainWindow::load_recent_project() { }

void MainWindow::_write_recent_project(const QString &, const std::optional<QString> &) { }
