#include "ui/window/main_window.h"

#include "app/dialogs.h"
#include "app/document_session.h"
#include "app/recent_project.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/terminal.h"
#include "ui/window/document_tabs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include <filesystem>
#include <system_error>

namespace {

const char PROJECT_ROOT_NAME[] = "Duvo_Projects";

const QString ROOT_QUESTION
    = QStringLiteral("Duvo wants to create a project folder in your home directory:\n%1\n\n"
                     "Allow it?");
const QString ROOT_CREATION_DENIED
    = QStringLiteral("Permission denied while creating the project folder:\n%1\n\n%2\n\n"
                     "Please choose a different writable location.");
const QString ROOT_RECREATION_FAILED
    = QStringLiteral("Duvo cannot create the project folder at:\n%1\n\n%2\n\n"
                     "Please choose a different writable location.");
const QString CHOOSE_WORKSPACE_CAPTION = QStringLiteral("Choose a writable project folder");

const QString PROJECT_NAME_TITLE = QStringLiteral("New Project Folder");
const QString PROJECT_NAME_LABEL = QStringLiteral("Project name:");
const QString PROJECT_EXISTS = QStringLiteral("A project folder named '%1' already exists at:\n%2");
const QString PROJECT_CREATION_FAILED
    = QStringLiteral("Could not create project folder:\n%1\n\n%2");

const QString STARTER_QUESTION
    = QStringLiteral("Project folder created at:\n%1\n\nCreate a starter .py file in it now?");
const QString STARTER_NAME_TITLE = QStringLiteral("Starter Python File");
const QString STARTER_NAME_LABEL = QStringLiteral("File name (.py):");
const QString STARTER_DEFAULT_NAME = QStringLiteral("main.py");
const QString PYTHON_SUFFIX = QStringLiteral(".py");
const QString STARTER_CREATION_FAILED = QStringLiteral("Could not create starter file:\n%1\n\n%2");

const QString OPEN_FOLDER_CAPTION = QStringLiteral("Open Folder");

const QString PROJECT_OPENED_STATUS = QStringLiteral("Project folder opened: %1");
const QString WORKSPACE_STATUS = QStringLiteral("Workspace: %1");
const QString PROJECT_CLOSED_STATUS = QStringLiteral("Project closed");


std::filesystem::path to_fs(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString error_text(const std::error_code &code)
{
    return QString::fromLocal8Bit(code.message());
}

// A dangling symbolic link is something in the way too, although QFileInfo::exists says no.
bool something_exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool make_folder_with_parents(const QString &folder, QString *error)
{
    std::error_code code;
    std::filesystem::create_directories(to_fs(folder), code);
    if (code) {
        *error = error_text(code);
        return false;
    }
    return true;
}

// Fails when anything is at `folder` already, even a folder: a project is never adopted by
// accident, also when another program made the same folder a moment after the check.
bool make_new_folder(const QString &folder, QString *error)
{
    std::error_code code;
    const std::filesystem::path path = to_fs(folder);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), code);
    if (!code && !std::filesystem::create_directory(path, code) && !code)
        code = std::make_error_code(std::errc::file_exists);
    if (code) {
        *error = error_text(code);
        return false;
    }
    return true;
}

// Blanks and separators around the name go, in any mix: " / demo / " names the folder demo, and a
// name of nothing but blanks and slashes names none.
QString clean_project_name(const QString &typed)
{
    qsizetype first = 0;
    qsizetype last = typed.size();
    const auto stripped = [](QChar c) { return c.isSpace() || c == u'/' || c == u'\\'; };
    while (first < last && stripped(typed[first]))
        ++first;
    while (last > first && stripped(typed[last - 1]))
        --last;
    return typed.mid(first, last - first);
}

QString clean_starter_name(const QString &typed)
{
    QString name = typed.trimmed();
    if (name.isEmpty())
        name = STARTER_DEFAULT_NAME;
    if (!name.endsWith(PYTHON_SUFFIX))
        name += PYTHON_SUFFIX;
    return name;
}

// Zero bytes, the parent folder must exist, and an existing file is never touched.
bool create_empty_file(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString MainWindow::project_root() const
{
    return QDir(QDir::homePath()).filePath(PROJECT_ROOT_NAME);
}

void MainWindow::_set_project(const QString &folder)
{
    _current_folder = folder;
    _explorer->set_root_folder(folder);
    if (_terminal)
        _terminal->set_working_directory(folder);
}

bool MainWindow::_ensure_project_root()
{
    _declined_root_folder.reset();
    const QString root = project_root();
    // A plain file here passes too; creating the project folder in it then fails and says so.
    if (something_exists(root))
        return true;

    QString error;
    if (_project_root_permission_granted) {
        if (make_folder_with_parents(root, &error))
            return true;
        Dialogs::instance().critical(this, APP_NAME, ROOT_RECREATION_FAILED.arg(root, error),
                                     QMessageBox::Ok);
        return false;
    }

    const auto answer
        = Dialogs::instance().question(this, APP_NAME, ROOT_QUESTION.arg(root),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes) {
        const QString folder = Dialogs::instance().getExistingDirectory(
            this, CHOOSE_WORKSPACE_CAPTION, QDir::homePath());
        if (folder.isEmpty())
            return false;
        _set_project(folder);
        _declined_root_folder = folder;
        return true;
    }

    if (!make_folder_with_parents(root, &error)) {
        Dialogs::instance().critical(this, APP_NAME, ROOT_CREATION_DENIED.arg(root, error),
                                     QMessageBox::Ok);
        return false;
    }
    _project_root_permission_granted = true;
    return true;
}

void MainWindow::new_folder()
{
    if (!_ensure_project_root())
        return;
    // The user who declined the project root chose where projects go instead.
    const QString base = _declined_root_folder.value_or(project_root());

    bool ok = false;
    const QString typed
        = Dialogs::instance().getText(this, PROJECT_NAME_TITLE, PROJECT_NAME_LABEL, QString(), &ok);
    const QString name = clean_project_name(typed);
    if (!ok || name.isEmpty())
        return;

    const QString folder = QDir(base).filePath(name);
    if (something_exists(folder)) {
        Dialogs::instance().warning(this, APP_NAME, PROJECT_EXISTS.arg(name, folder),
                                    QMessageBox::Ok);
        return;
    }
    QString error;
    if (!make_new_folder(folder, &error)) {
        Dialogs::instance().critical(this, APP_NAME, PROJECT_CREATION_FAILED.arg(folder, error),
                                     QMessageBox::Ok);
        return;
    }

    _set_project(folder);
    // Close Project hid the pane; a new project is shown in it, as Open Folder does.
    show_explorer();
    _remember_project();

    const auto answer
        = Dialogs::instance().question(this, APP_NAME, STARTER_QUESTION.arg(folder),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes) {
        const QString typed_file = Dialogs::instance().getText(
            this, STARTER_NAME_TITLE, STARTER_NAME_LABEL, STARTER_DEFAULT_NAME, &ok);
        // Cancel makes no starter file; the new project stays open as when the offer is declined.
        if (ok) {
            const QString path = QDir(folder).filePath(clean_starter_name(typed_file));
            if (!create_empty_file(path, &error)) {
                Dialogs::instance().critical(
                    this, APP_NAME, STARTER_CREATION_FAILED.arg(path, error), QMessageBox::Ok);
                return;
            }
            // The starter opens in a tab of its own; the other tabs stay.
            auto *session = new DocumentSession;
            session->adopt_text(path, QString(), false);
            _open_session(session);
            statusBar()->showMessage(PROJECT_OPENED_STATUS.arg(folder));
            return;
        }
    }
    _show_editor();
    _update_title();
    statusBar()->showMessage(PROJECT_OPENED_STATUS.arg(folder));
}

void MainWindow::open_folder_dialog()
{
    const QString start = _current_folder.value_or(QDir::homePath());
    const QString folder
        = Dialogs::instance().getExistingDirectory(this, OPEN_FOLDER_CAPTION, start);
    if (!folder.isEmpty())
        open_project(folder);
    // The tabs stay as they were, modified or not.
    _show_editor();
}

void MainWindow::open_project(const QString &folder)
{
    _set_project(folder);
    show_explorer();
    _remember_project();
    statusBar()->showMessage(WORKSPACE_STATUS.arg(folder));
}

void MainWindow::close_project()
{
    if (!_confirm_close_all())
        return;
    for (DocumentSession *session : _tabs->sessions())
        session->drop_snapshots_if_saved();
    while (_tabs->count() > 0)
        _tabs->remove(_tabs->count() - 1);
    _current_folder.reset();
    _explorer->set_root_folder(QString());
    forget_recent_project();
    _show_welcome();
    _explorer->hide();
    _update_title();
    statusBar()->showMessage(PROJECT_CLOSED_STATUS);
}

void MainWindow::_load_recent_project()
{
    const std::optional<RememberedProject> remembered = read_recent_project();
    if (!remembered || !QFileInfo(remembered->project).isDir())
        return;
    _current_folder = remembered->project;
    // The frame does not exist yet, so this is the pane itself and not a layout operation.
    _explorer->show_project(remembered->project);

    _restoring_project = true;
    for (const QString &file : remembered->files) {
        if (QFileInfo(file).isFile())
            open_file(file);
    }
    _restore_breakpoints(remembered->breakpoints);
    _restoring_project = false;
    if (remembered->current) {
        const int current = _tabs->index_of_path(*remembered->current);
        if (current >= 0)
            _tabs->set_current_index(current);
    }
}

void MainWindow::_remember_project()
{
    if (!_current_folder || _restoring_project)
        return;
    RememberedProject remembered {*_current_folder, {}, std::nullopt, _open_breakpoints()};
    for (const DocumentSession *session : _tabs->sessions()) {
        if (session->path())
            remembered.files.append(*session->path());
    }
    if (const DocumentSession *current = current_session())
        remembered.current = current->path();
    write_recent_project(remembered);
}
