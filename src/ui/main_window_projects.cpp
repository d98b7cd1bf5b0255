#include "ui/main_window.h"

#include "core/file_manager.h"
#include "core/json_text.h"

#include <QDir>

namespace {
const char PROJECT_ROOT_NAME[] = "Duvo_Projects";
} // namespace

QString MainWindow::_project_root() const
{
    return QDir(QDir::homePath()).filePath(PROJECT_ROOT_NAME);
}

// Project folders and the restore of the remembered project are not built yet: until then no
// folder is opened or created.

bool MainWindow::_ensure_project_root()
{
    return false;
}

void MainWindow::new_folder() { }

void MainWindow::open_folder_dialog() { }

void MainWindow::close_project() { }

void MainWindow::load_recent_project() { }

// A failed write is ignored: the file only spares the user a step at the next start, and never
// stops the operation that writes it.
void MainWindow::_write_recent_project(const QString &project, const std::optional<QString> &file)
{
    QList<JsonMember> members {{QStringLiteral("project"), project}};
    if (file)
        members.append({QStringLiteral("file"), *file});
    write_file(recent_project_file(), QString::fromLatin1(json_object_text(members)));
}
