/*
 * Drives the choice of project folder: creating one under a root in the home directory, opening an
 * existing one, closing it, and restoring the last one at start-up. The folder in force is a
 * single optional value, and the workflows that create or open a project store it first, then emit
 * their signals, then write the remembered project, so listeners and the record see the new
 * folder. Creating a project first settles where it goes, which may involve a permission question,
 * a fallback folder picker or a silent re-creation of the root. File system helpers return false
 * with an error text, which the workflows put into a dialog.
 */
#include "app/project_session.h"

#include "app/app_name.h"
#include "app/dialogs.h"
#include "app/recent_project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Goes through UTF-16 so that the path type does the conversion to the platform's own encoding,
// and names outside ASCII survive.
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
    // The returned bool is no use here: create_directories also returns false when the folder was
    // already there, which counts as success. Only the error code tells a failure.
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
    // create_directory returns false without an error when the folder already exists, so that case
    // is turned into file_exists by hand. The leading !code matters: a second call would overwrite
    // the error left by creating the parents.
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
    // Separators inside the name stay, so "a/b" asks for folder b within a, and make_new_folder
    // creates a as well. For " / demo / " first stops at 3 and last at 7, giving the four
    // characters of demo; for " / " first reaches last and the result is empty.
    const auto stripped = [](QChar c) { return c.isSpace() || c == u'/' || c == u'\\'; };
    while (first < last && stripped(typed[first]))
        ++first;
    while (last > first && stripped(typed[last - 1]))
        --last;
    return typed.mid(first, last - first);
}

// Blank input falls back to the default name, and the suffix is added unless the name already ends
// with it: "test" gives test.py, "notes.txt" gives notes.txt.py.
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
    // NewOnly makes the open itself fail when the file exists, so no separate check can be
    // overtaken by another program. The file is closed when the QFile goes out of scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

ProjectSession::ProjectSession(QObject *parent) : QObject(parent) { }

QString ProjectSession::start_folder() const
{
    return _folder.value_or(QDir::homePath());
}

QString ProjectSession::root()
{
    return QDir(QDir::homePath()).filePath(PROJECT_ROOT_NAME);
}

// The callback is kept and called on each write by remember(), so whatever it captures must live
// as long as this session or be replaced first. Without one, only the folder is recorded.
void ProjectSession::set_open_files(std::function<OpenFiles()> open_files)
{
    _open_files = std::move(open_files);
}

void ProjectSession::_set_folder(const QString &folder)
{
    // Stored before the signal, so a slot that calls folder() or start_folder() gets the new
    // value.
    _folder = folder;
    emit project_changed(_folder);
}

bool ProjectSession::_ensure_root(QWidget *dialog_parent)
{
    // A fallback chosen during an earlier New Folder must not decide where this one creates its
    // project.
    _declined_root_folder.reset();
    const QString root = ProjectSession::root();
    // A plain file here passes too; creating the project folder in it then fails and says so.
    if (something_exists(root))
        return true;

    QString error;
    // Permission was given earlier in this run but the root has since gone, so it is made again
    // without a second question.
    if (_root_permission_granted) {
        if (make_folder_with_parents(root, &error))
            return true;
        Dialogs::instance().critical(dialog_parent, APP_NAME,
                                     ROOT_RECREATION_FAILED.arg(root, error), QMessageBox::Ok);
        return false;
    }

    const auto answer
        = Dialogs::instance().question(dialog_parent, APP_NAME, ROOT_QUESTION.arg(root),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // Any answer other than Yes counts as declining and leads to the folder picker; cancelling
    // that too ends New Folder with nothing changed.
    if (answer != QMessageBox::Yes) {
        const QString folder = Dialogs::instance().getExistingDirectory(
            dialog_parent, CHOOSE_WORKSPACE_CAPTION, QDir::homePath());
        if (folder.isEmpty())
            return false;
        // The chosen folder is the workspace at once, also when the name is then cancelled.
        _set_folder(folder);
        _declined_root_folder = folder;
        return true;
    }

    if (!make_folder_with_parents(root, &error)) {
        Dialogs::instance().critical(dialog_parent, APP_NAME, ROOT_CREATION_DENIED.arg(root, error),
                                     QMessageBox::Ok);
        return false;
    }
    // Set only once the folder has been made, so after a failure the next New Folder asks again.
    _root_permission_granted = true;
    return true;
}

bool ProjectSession::new_folder(QWidget *dialog_parent)
{
    if (!_ensure_root(dialog_parent))
        return false;
    // The user who declined the project root chose where projects go instead.
    const QString base = _declined_root_folder.value_or(root());

    bool ok = false;
    const QString typed = Dialogs::instance().getText(dialog_parent, PROJECT_NAME_TITLE,
                                                      PROJECT_NAME_LABEL, QString(), &ok);
    const QString name = clean_project_name(typed);
    if (!ok || name.isEmpty())
        return false;

    // QDir::filePath returns an absolute path unchanged, so the leading slash has to be stripped
    // beforehand for "/demo" to land under base.
    const QString folder = QDir(base).filePath(name);
    // This check gives the user a message naming the existing folder; make_new_folder still
    // refuses by itself if something appears between the two steps.
    if (something_exists(folder)) {
        Dialogs::instance().warning(dialog_parent, APP_NAME, PROJECT_EXISTS.arg(name, folder),
                                    QMessageBox::Ok);
        return false;
    }
    QString error;
    if (!make_new_folder(folder, &error)) {
        Dialogs::instance().critical(dialog_parent, APP_NAME,
                                     PROJECT_CREATION_FAILED.arg(folder, error), QMessageBox::Ok);
        return false;
    }

    _set_folder(folder);
    emit project_opened(folder);
    // Written before the starter question, so the project is already remembered while that dialog
    // waits. The outcome of the offer does not affect the return value.
    remember();
    _offer_starter_file(folder, dialog_parent);
    return true;
}

void ProjectSession::_offer_starter_file(const QString &folder, QWidget *dialog_parent)
{
    const auto answer
        = Dialogs::instance().question(dialog_parent, APP_NAME, STARTER_QUESTION.arg(folder),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes) {
        bool ok = false;
        const QString typed = Dialogs::instance().getText(
            dialog_parent, STARTER_NAME_TITLE, STARTER_NAME_LABEL, STARTER_DEFAULT_NAME, &ok);
        // Cancel makes no starter file; the new project stays open as when the offer is declined.
        if (ok) {
            const QString path = QDir(folder).filePath(clean_starter_name(typed));
            QString error;
            if (!create_empty_file(path, &error)) {
                Dialogs::instance().critical(dialog_parent, APP_NAME,
                                             STARTER_CREATION_FAILED.arg(path, error),
                                             QMessageBox::Ok);
                return;
            }
            emit starter_file_created(path);
        }
    }
    emit status_message(PROJECT_OPENED_STATUS.arg(folder));
}

bool ProjectSession::open_folder_dialog(QWidget *dialog_parent)
{
    const QString folder = Dialogs::instance().getExistingDirectory(
        dialog_parent, OPEN_FOLDER_CAPTION, start_folder());
    if (folder.isEmpty())
        return false;
    open(folder);
    return true;
}

void ProjectSession::open(const QString &folder)
{
    _set_folder(folder);
    emit project_opened(folder);
    remember();
    emit status_message(WORKSPACE_STATUS.arg(folder));
}

void ProjectSession::close()
{
    // Cleared before the signal and the removal of the record: remember() does nothing without a
    // folder, so a slot that calls it cannot write the closed project back.
    _folder.reset();
    emit project_changed(_folder);
    forget_recent_project();
    emit status_message(PROJECT_CLOSED_STATUS);
}

void ProjectSession::restore(const std::function<void(const RememberedProject &)> &reopen)
{
    const std::optional<RememberedProject> remembered = read_recent_project();
    // A remembered folder that no longer exists leaves the session without a project, and the
    // record stays on disk.
    if (!remembered || !QFileInfo(remembered->project).isDir())
        return;
    // Assigned directly, not through _set_folder, so no project_changed is emitted here; `reopen`
    // can already read the folder from the session.
    _folder = remembered->project;
    // While this is set remember() returns early; otherwise a call made as the tabs come back
    // would replace the full list with a partial one. It covers only what `reopen` does before it
    // returns.
    _restoring = true;
    reopen(*remembered);
    _restoring = false;
}

void ProjectSession::remember()
{
    if (!_folder || _restoring)
        return;
    RememberedProject remembered {*_folder, {}, std::nullopt, {}};
    if (_open_files) {
        OpenFiles open = _open_files();
        remembered.files = std::move(open.files);
        remembered.current = std::move(open.current);
        remembered.breakpoints = std::move(open.breakpoints);
    }
    write_recent_project(remembered);
}
