#include "ui/window/main_window.h"

#include "app/dialogs.h"
#include "app/document_session.h"
#include "app/project_session.h"
#include "app/startup_recovery.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/window/document_tabs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include <filesystem>
#include <system_error>

namespace {

const QString NEW_FILE_TITLE = QStringLiteral("New File");
const QString NEW_FILE_LABEL = QStringLiteral("File name (.py):");
const QString DEFAULT_FILE_NAME = QStringLiteral("untitled.py");
const QString PYTHON_SUFFIX = QStringLiteral(".py");
const QString NAME_TAKEN_WARNING = QStringLiteral("A file named '%1' already exists at:\n%2");
const QString CREATE_FAILED = QStringLiteral("Could not create file:\n%1\n\n%2");

const QString OPEN_CAPTION = QStringLiteral("Open File");
const QString PYTHON_FILE_FILTER = QStringLiteral("Python Files (*.py);;All Files (*)");
const QString LOW_DISK_STATUS
    = QStringLiteral("Unsaved work is not snapshotted: the disk is nearly full.");
const QString MISSING_PATH_STATUS = QStringLiteral("Not found, skipped: %1");

const QString NEW_FILE_STATUS = QStringLiteral("New file: %1");
const QString OPENED_STATUS = QStringLiteral("Opened %1");
const QString OPENING_STATUS = QStringLiteral("Opening %1\u2026");
const QString STILL_OPENING_STATUS
    = QStringLiteral("Still opening %1: it can be saved once all of it is in");
const QString SAVED_STATUS = QStringLiteral("Saved %1");
const QString RECOVERED_STATUS = QStringLiteral("Recovered unsaved work");

// An empty or blank entry means the default name; the ending is compared case-sensitively, so
// "A.PY" becomes "A.PY.py".
QString clean_file_name(const QString &entry)
{
    QString name = entry.trimmed();
    if (name.isEmpty())
        name = DEFAULT_FILE_NAME;
    if (!name.endsWith(PYTHON_SUFFIX))
        name += PYTHON_SUFFIX;
    return name;
}

// The separators a path begins with: one for a root, two for a network share on Windows.
qsizetype root_length(const QString &path)
{
#ifdef Q_OS_WIN
    if (path.startsWith(QLatin1String("//")))
        return 2;
#endif
    return path.startsWith(QLatin1Char('/')) ? 1 : 0;
}

// The folder joined with a name that may reach into sub-folders or be absolute on its own.
// Repeated separators and "." segments go; ".." stays, since resolving it without the disk would
// be wrong where a folder is a symbolic link.
QString join_name(const QString &folder, const QString &name)
{
    const QString joined = QDir::fromNativeSeparators(QDir(folder).filePath(name));
    QStringList kept;
    for (const QString &segment : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment != QLatin1String("."))
            kept.append(segment);
    }
    return QDir::toNativeSeparators(joined.left(root_length(joined)) + kept.join(QLatin1Char('/')));
}

// An entry of any kind, a dangling symbolic link included.
bool something_exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Creates the missing parent folders and an empty file that did not exist before: an entry that
// appeared since the name was checked is never overwritten.
bool create_empty_file(const QString &path, QString *error)
{
    std::error_code code;
    std::filesystem::create_directories(
        std::filesystem::path(QFileInfo(path).absolutePath().toStdU16String()), code);
    if (code) {
        *error = QString::fromLocal8Bit(code.message());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

DocumentSession *MainWindow::_open_session(DocumentSession *session)
{
    _tabs->add(session);
    return _opened_in_tab(session);
}

DocumentSession *MainWindow::_opened_in_tab(DocumentSession *session)
{
    _watch_breakpoints(session);
    // A maximised band hid the editor page; the first tab brings it back rather than take the
    // keys out of sight.
    if (_tabs->count() == 1 && _layout.maximized && *_layout.maximized != Pane::Explorer)
        restore_layout();
    _show_editor();
    _project->remember();
    _update_title();
    // The user goes on typing into the new tab, wherever the focus was before.
    current_editor()->setFocus();
    return session;
}

DocumentSession *MainWindow::open_text(const std::optional<QString> &path, const QString &text,
                                       bool modified)
{
    auto *session = new DocumentSession;
    session->adopt_text(path, text, modified);
    return _open_session(session);
}

void MainWindow::new_file()
{
    QString folder = _project->start_folder();
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();

    bool ok = false;
    const QString entry
        = Dialogs::instance().getText(this, NEW_FILE_TITLE, NEW_FILE_LABEL, DEFAULT_FILE_NAME, &ok);
    if (!ok)
        return;

    const QString name = clean_file_name(entry);
    const QString path = join_name(folder, name);
    if (something_exists(path)) {
        Dialogs::instance().warning(this, APP_NAME, NAME_TAKEN_WARNING.arg(name, path),
                                    QMessageBox::Ok);
        return;
    }
    QString error;
    if (!create_empty_file(path, &error)) {
        Dialogs::instance().critical(this, APP_NAME, CREATE_FAILED.arg(path, error),
                                     QMessageBox::Ok);
        return;
    }
    open_text(path, QString(), false);
    statusBar()->showMessage(NEW_FILE_STATUS.arg(path));
}

void MainWindow::open_file_dialog()
{
    const QString path = Dialogs::instance().getOpenFileName(
        this, OPEN_CAPTION, _project->start_folder(), PYTHON_FILE_FILTER);
    if (path.isEmpty())
        return;
    open_file(path);
}

bool MainWindow::open_file(const QString &path)
{
    const int open = _tabs->index_of_path(path);
    if (open >= 0) {
        _tabs->set_current_index(open);
        _show_editor();
        current_editor()->setFocus();
        statusBar()->showMessage(OPENED_STATUS.arg(path));
        return true;
    }
    const std::optional<QString> text = DocumentSession::read_text(path, this);
    if (!text)
        return false;
    // The text goes in once the editor shows the empty document: an editor attached to a full
    // document lays out every line of it (a million lines: 300 MB), one attached first only
    // the lines it shows.
    auto *session = new DocumentSession;
    session->name_file(path);
    const int index = _tabs->add(session);
    session->take_file_text(path, *text);
    // The text came in before the editor's cursor, which it pushed to the end.
    _tabs->editor(index)->moveCursor(QTextCursor::Start);
    _opened_in_tab(session);
    _explorer->reveal_path(path);
    if (!session->is_loading()) {
        statusBar()->showMessage(OPENED_STATUS.arg(path));
        return true;
    }
    statusBar()->showMessage(OPENING_STATUS.arg(path));
    connect(
        session, &DocumentSession::loading_changed, this,
        [this, path] { statusBar()->showMessage(OPENED_STATUS.arg(path)); },
        Qt::SingleShotConnection);
    return true;
}

bool MainWindow::_refuse_save_while_loading(const DocumentSession *session)
{
    if (!session->is_loading())
        return false;
    statusBar()->showMessage(STILL_OPENING_STATUS.arg(session->display_name()));
    return true;
}

bool MainWindow::save_file()
{
    DocumentSession *session = current_session();
    if (!session)
        return false;
    if (_refuse_save_while_loading(session))
        return false;
    current_editor()->close_completion();
    if (!session->save(this, _project->start_folder()))
        return false;
    _project->remember();
    statusBar()->showMessage(SAVED_STATUS.arg(*session->path()));
    return true;
}

bool MainWindow::save_file_as()
{
    DocumentSession *session = current_session();
    if (!session)
        return false;
    if (_refuse_save_while_loading(session))
        return false;
    current_editor()->close_completion();
    if (!session->save_as(this, _project->start_folder()))
        return false;
    _project->remember();
    statusBar()->showMessage(SAVED_STATUS.arg(*session->path()));
    return true;
}

bool MainWindow::close_tab(int index)
{
    DocumentSession *session = _tabs->session(index);
    if (!session)
        return false;
    // The question is about this tab's text, so it is shown first.
    _tabs->set_current_index(index);
    if (!session->confirm_discard(this, _project->start_folder()))
        return false;
    if (session->path())
        _explorer->set_error_count(*session->path(), 0);
    session->drop_snapshots_if_saved();
    _tabs->remove(index);
    if (_tabs->count() == 0)
        _show_welcome();
    _project->remember();
    _update_title();
    return true;
}

bool MainWindow::close_current_tab()
{
    return close_tab(_tabs->current_index());
}

bool MainWindow::_confirm_close_all()
{
    // One question per modified tab, in tab order; Cancel stops the whole close.
    for (DocumentSession *session : _tabs->sessions()) {
        if (!session->is_modified())
            continue;
        _tabs->set_current_index(_tabs->index_of(session));
        if (!session->confirm_discard(this, _project->start_folder()))
            return false;
    }
    return true;
}

void MainWindow::open_paths(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            open_project(QDir::cleanPath(info.absoluteFilePath()));
    }
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            continue;
        if (!info.isFile()) {
            statusBar()->showMessage(MISSING_PATH_STATUS.arg(path));
            continue;
        }
        open_file(info.absoluteFilePath());
    }
}

void MainWindow::_open_file_from_explorer(const QString &path)
{
    open_file(path);
}

void MainWindow::_on_entry_renamed(const QString &from, const QString &to)
{
    // A renamed file, or a folder above open files: every tab under it moves along.
    const QString folder_prefix = from + QLatin1Char('/');
    for (DocumentSession *session : _tabs->sessions()) {
        if (!session->path())
            continue;
        const QString &path = *session->path();
        if (path == from)
            session->set_path(to);
        else if (path.startsWith(folder_prefix))
            session->set_path(to + path.mid(from.size()));
    }
    _project->remember();
    _update_title();
}

void MainWindow::_on_entry_deleted(const QString &path)
{
    const QString folder_prefix = path + QLatin1Char('/');
    for (DocumentSession *session : _tabs->sessions()) {
        if (session->path()
            && (*session->path() == path || session->path()->startsWith(folder_prefix)))
            session->mark_gone();
    }
}

void MainWindow::autosave()
{
    // Every modified tab; a failure waits for the next tick. A disk nearly full is said once, so
    // the user can make room before a save of their own fails.
    bool room = true;
    for (DocumentSession *session : _tabs->sessions())
        room = session->write_snapshot() && room;
    if (!room && !_told_low_disk)
        statusBar()->showMessage(LOW_DISK_STATUS);
    _told_low_disk = !room;
}

void MainWindow::check_startup_recovery()
{
    QStringList open_files;
    for (const DocumentSession *session : _tabs->sessions()) {
        if (session->path())
            open_files.append(*session->path());
    }
    for (const RestoredText &restored : recover_unsaved_work(open_files, this)) {
        // Into the file's tab when the restore of the project opened it, else a new tab.
        const int open = restored.path ? _tabs->index_of_path(*restored.path) : -1;
        DocumentSession *session = open >= 0 ? _tabs->session(open) : new DocumentSession;
        session->adopt_text(restored.path, restored.text, restored.modified);
        // The restored copy stays in the store until the text is saved or snapshotted anew, so a
        // crash right after the restore loses nothing.
        session->adopt_snapshot(restored.snapshot_key, restored.document);
        if (open >= 0) {
            _tabs->set_current_index(open);
            _show_editor();
        } else {
            _open_session(session);
        }
        current_editor()->setFocus();
        statusBar()->showMessage(RECOVERED_STATUS);
    }
}
