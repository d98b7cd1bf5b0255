#include "ui/window/main_window.h"

#include "core/file_manager.h"
#include "app/dialogs.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include <filesystem>
#include <system_error>

namespace {

const QString UNSAVED_CHANGES_QUESTION
    = QStringLiteral("This file has unsaved changes. Save before continuing?");

const QString NEW_FILE_TITLE = QStringLiteral("New File");
const QString NEW_FILE_LABEL = QStringLiteral("File name (.py):");
const QString DEFAULT_FILE_NAME = QStringLiteral("untitled.py");
const QString PYTHON_SUFFIX = QStringLiteral(".py");
const QString NAME_TAKEN_WARNING = QStringLiteral("A file named '%1' already exists at:\n%2");
const QString CREATE_FAILED = QStringLiteral("Could not create file:\n%1\n\n%2");

const QString OPEN_CAPTION = QStringLiteral("Open File");
const QString SAVE_AS_CAPTION = QStringLiteral("Save As");
const QString PYTHON_FILE_FILTER = QStringLiteral("Python Files (*.py);;All Files (*)");
const QString OPEN_FAILED = QStringLiteral("Could not open file:\n%1\n\n%2");
const QString SAVE_FAILED = QStringLiteral("Could not save file:\n%1\n\n%2");

const QString NEW_FILE_STATUS = QStringLiteral("New file: %1");
const QString OPENED_STATUS = QStringLiteral("Opened %1");
const QString SAVED_STATUS = QStringLiteral("Saved %1");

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

// Where the file dialogs start and New File creates: the project folder, else the home folder.
QString project_or_home(const std::optional<QString> &project)
{
    return project ? *project : QDir::homePath();
}

} // namespace

void MainWindow::new_file()
{
    if (!_confirm_discard_changes())
        return;

    QString folder = project_or_home(_current_folder);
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

    // The path goes first: emptying the editor re-runs the check, whose new total belongs to the
    // new file's badge, not to the file that was open before.
    _current_file_path = path;
    editor->set_exact_text(QString());
    _show_editor();
    editor->document()->setModified(false);
    _update_title();
    // The user goes on typing into the new file, wherever the focus was before the dialog.
    editor->setFocus();
    statusBar()->showMessage(NEW_FILE_STATUS.arg(path));
}

void MainWindow::open_file_dialog()
{
    if (!_confirm_discard_changes())
        return;
    const QString path = Dialogs::instance().getOpenFileName(
        this, OPEN_CAPTION, project_or_home(_current_folder), PYTHON_FILE_FILTER);
    if (path.isEmpty())
        return;
    open_file(path);
}

void MainWindow::open_file(const QString &path)
{
    QString error;
    const std::optional<QString> text = read_file(path, &error);
    if (!text) {
        Dialogs::instance().critical(this, APP_NAME, OPEN_FAILED.arg(path, error), QMessageBox::Ok);
        return;
    }

    _show_editor();
    // As in new_file: the check that the new text triggers reports for this file.
    _current_file_path = path;
    editor->set_exact_text(*text);
    editor->document()->setModified(false);
    explorer->reveal_path(path);
    if (_current_folder)
        _write_recent_project(*_current_folder, path);
    _update_title();
    editor->setFocus();
    statusBar()->showMessage(OPENED_STATUS.arg(path));
}

bool MainWindow::save_file()
{
    if (!_current_file_path)
        return save_file_as();
    const QString path = *_current_file_path;
    QString error;
    if (!write_file(path, editor->exact_text(), &error)) {
        Dialogs::instance().critical(this, APP_NAME, SAVE_FAILED.arg(path, error), QMessageBox::Ok);
        return false;
    }
    editor->document()->setModified(false);
    _update_title();
    statusBar()->showMessage(SAVED_STATUS.arg(path));
    return true;
}

bool MainWindow::save_file_as()
{
    const QString path = Dialogs::instance().getSaveFileName(
        this, SAVE_AS_CAPTION, project_or_home(_current_folder), PYTHON_FILE_FILTER);
    if (path.isEmpty())
        return false;
    // Taken over before writing: a failed write leaves the chosen path as the current one.
    _current_file_path = path;
    return save_file();
}

bool MainWindow::_confirm_discard_changes()
{
    if (!editor->document()->isModified())
        return true;
    const auto answer = Dialogs::instance().question(
        this, APP_NAME, UNSAVED_CHANGES_QUESTION,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::Save)
        return save_file();
    // Closing the box counts as Cancel.
    return answer == QMessageBox::Discard;
}
