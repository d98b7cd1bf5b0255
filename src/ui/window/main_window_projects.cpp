#include "ui/window/main_window.h"

#include "app/document_session.h"
#include "app/project_session.h"
#include "app/recent_project.h"
#include "ui/explorer/explorer.h"
#include "ui/output/terminal.h"
#include "ui/window/document_tabs.h"

#include <QFileInfo>
#include <QStatusBar>

void MainWindow::_wire_project()
{
    _project->set_open_files([this] {
        OpenFiles open;
        for (const DocumentSession *session : _tabs->sessions()) {
            if (session->path())
                open.files.append(*session->path());
        }
        if (const DocumentSession *current = current_session())
            open.current = current->path();
        open.breakpoints = _open_breakpoints();
        return open;
    });
    connect(_project, &ProjectSession::project_changed, this, &MainWindow::_on_project_changed);
    // Close Project hid the pane; a new or opened project is shown in it.
    connect(_project, &ProjectSession::project_opened, this, &MainWindow::show_explorer);
    connect(_project, &ProjectSession::starter_file_created, this, &MainWindow::_open_starter_file);
    connect(_project, &ProjectSession::status_message, this,
            [this](const QString &status) { statusBar()->showMessage(status); });
}

const std::optional<QString> &MainWindow::project_folder() const
{
    return _project->folder();
}

bool MainWindow::project_root_permission_granted() const
{
    return _project->root_permission_granted();
}

void MainWindow::_on_project_changed(const std::optional<QString> &folder)
{
    // After Close Project the terminal stays where it was.
    _explorer->set_root_folder(folder.value_or(QString()));
    if (folder && _terminal)
        _terminal->set_working_directory(*folder);
}

void MainWindow::_open_starter_file(const QString &path)
{
    // The starter opens in a tab of its own; the other tabs stay.
    auto *session = new DocumentSession;
    session->adopt_text(path, QString(), false);
    _open_session(session);
}

void MainWindow::new_folder()
{
    if (!_project->new_folder(this))
        return;
    _show_editor();
    _update_title();
}

void MainWindow::open_folder_dialog()
{
    _project->open_folder_dialog(this);
    // The tabs stay as they were, modified or not.
    _show_editor();
}

void MainWindow::open_project(const QString &folder)
{
    _project->open(folder);
}

void MainWindow::close_project()
{
    if (!_confirm_close_all())
        return;
    for (DocumentSession *session : _tabs->sessions())
        session->drop_snapshots_if_saved();
    while (_tabs->count() > 0)
        _tabs->remove(_tabs->count() - 1);
    _project->close();
    _show_welcome();
    _explorer->hide();
    _update_title();
}

void MainWindow::_load_recent_project()
{
    _project->restore([this](const RememberedProject &remembered) {
        // The frame does not exist yet, so this is the pane itself and not a layout operation.
        _explorer->show_project(remembered.project);
        for (const QString &file : remembered.files) {
            if (QFileInfo(file).isFile())
                open_file(file);
        }
        _restore_breakpoints(remembered.breakpoints);
        if (remembered.current) {
            const int current = _tabs->index_of_path(*remembered.current);
            if (current >= 0)
                _tabs->set_current_index(current);
        }
    });
}
