/*
 * Offers the explorer's context menu and carries out its entries. A right click is resolved to a
 * path, and each menu action hands that path to one operation. The operations that change the disk
 * share one pattern: ask through Dialogs, act through explorer_disk, which returns an error text
 * on failure, then refresh the model with the folder concerned; renaming and deleting also emit
 * their signal. A cancelled dialog or a failure ends the operation before the refresh, so
 * listeners hear only of changes that were reported as done.
 */
#include "app/dialogs.h"
#include "core/explorer_disk.h"
#include "ui/explorer/explorer.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMenu>
#include <QProcess>
#include <QTreeView>

namespace {

const char *const NEW_FILE_ENTRY = "New File";
const char *const NEW_FOLDER_ENTRY = "New Folder";
const char *const RENAME_ENTRY = "Rename";
const char *const DELETE_ENTRY = "Delete";
const char *const COPY_PATH_ENTRY = "Copy Path";
const char *const REVEAL_ENTRY = "Reveal in File Manager";

const char *const ERROR_TITLE = "Error";
const char *const NEW_FILE_TITLE = "New File";
const char *const NEW_FILE_LABEL = "File name:";
const char *const NEW_FILE_EXISTS_TEXT
    = "A file or folder with this name already exists:\n%1\n\nIt was left untouched.";
const char *const CREATE_FILE_FAILED = "Could not create file:\n%1";
const char *const NEW_FOLDER_TITLE = "New Folder";
const char *const NEW_FOLDER_LABEL = "Folder name:";
const char *const CREATE_FOLDER_FAILED = "Could not create folder:\n%1";
const char *const RENAME_TITLE = "Rename";
const char *const RENAME_LABEL = "New name:";
const char *const RENAME_FAILED = "Could not rename:\n%1";
const char *const DELETE_TITLE = "Delete";
const char *const DELETE_QUESTION = "Are you sure you want to delete %1?";
const char *const DELETE_FAILED = "Could not delete:\n%1";
const char *const REVEAL_TITLE = "Reveal";
const char *const REVEAL_FAILED = "Could not open file manager for %1";

// A name of spaces alone counts as a cancelled dialog; any other name is used untrimmed.
bool is_blank(const QString &name)
{
    return name.trimmed().isEmpty();
}

// A new name is a name, never a path: it must not move the entry to another folder.
bool is_plain_name(const QString &name)
{
    if (name == ".")
        return false;
#ifdef Q_OS_WIN
    // Windows takes both slashes as separators; elsewhere a backslash is an ordinary character in
    // a name.
    return !name.contains('/') && !name.contains('\\');
#else
    return !name.contains('/');
#endif
}

// The file manager gets the path as an argument of its own, never through a shell, so no
// character of a file name can change what runs.
std::pair<QString, QStringList> file_manager_command(const QString &path)
{
#if defined(Q_OS_WIN)
    return {"explorer", {"/select,", path}};
#elif defined(Q_OS_MACOS)
    return {"open", {"-R", path}};
#else
    // xdg-open opens a path but cannot select an entry, so the containing folder is opened:
    // "/p/a.py" gives "/p".
    return {"xdg-open", {QFileInfo(path).path()}};
#endif
}

} // namespace

void FileExplorer::_on_context_menu(const QPoint &pos)
{
    const QModelIndex index = _tree->indexAt(pos);
    if (!index.isValid())
        return;
    QMenu *menu = _context_menu(_model->filePath(index));
    // exec blocks until the menu closes and the chosen operation has run, so the menu can be
    // deleted right after. Without the delete, each right click would leave one more child on the
    // explorer.
    menu->exec(_tree->viewport()->mapToGlobal(pos));
    delete menu;
}

QMenu *FileExplorer::_context_menu(const QString &path)
{
    auto *menu = new QMenu(this);
    if (QFileInfo(path).isDir()) {
        // The path is captured by value: _on_context_menu passes a temporary, which is gone before
        // an action fires.
        menu->addAction(NEW_FILE_ENTRY, this, [this, path] { _create_file(path); });
        menu->addAction(NEW_FOLDER_ENTRY, this, [this, path] { _create_folder(path); });
    }
    menu->addAction(RENAME_ENTRY, this, [this, path] { _rename(path); });
    menu->addAction(DELETE_ENTRY, this, [this, path] { _delete(path); });
    menu->addSeparator();
    menu->addAction(COPY_PATH_ENTRY, this, [this, path] { _copy_path(path); });
    menu->addAction(REVEAL_ENTRY, this, [this, path] { _reveal(path); });
    return menu;
}

void FileExplorer::_refresh(const QString &folder_path)
{
    // Setting the root makes the model load and watch the folder; the tree's own root index is
    // kept by the view and does not move.
    _model->setRootPath(folder_path);
}

void FileExplorer::_create_file(const QString &folder_path)
{
    bool ok = false;
    const QString name
        = Dialogs::instance().getText(this, NEW_FILE_TITLE, NEW_FILE_LABEL, QString(), &ok);
    if (!ok || is_blank(name))
        return;
    const QString target = QDir(folder_path).filePath(name);
    if (explorer_disk::entry_exists(target)) {
        Dialogs::instance().warning(this, NEW_FILE_TITLE, QString(NEW_FILE_EXISTS_TEXT).arg(target),
                                    QMessageBox::Ok);
        return;
    }
    // Created exclusively: an entry that appears after the check above is still never emptied.
    if (const auto error = explorer_disk::create_empty_file(target)) {
        Dialogs::instance().critical(this, ERROR_TITLE, QString(CREATE_FILE_FAILED).arg(*error),
                                     QMessageBox::Ok);
        return;
    }
    _refresh(folder_path);
}

void FileExplorer::_create_folder(const QString &folder_path)
{
    bool ok = false;
    const QString name
        = Dialogs::instance().getText(this, NEW_FOLDER_TITLE, NEW_FOLDER_LABEL, QString(), &ok);
    if (!ok || is_blank(name))
        return;
    const QString target = QDir(folder_path).filePath(name);
    if (const auto error = explorer_disk::create_folders(target)) {
        Dialogs::instance().critical(this, ERROR_TITLE, QString(CREATE_FOLDER_FAILED).arg(*error),
                                     QMessageBox::Ok);
        return;
    }
    _refresh(folder_path);
}

void FileExplorer::_rename(const QString &path)
{
    const QFileInfo entry(path);
    bool ok = false;
    const QString name
        = Dialogs::instance().getText(this, RENAME_TITLE, RENAME_LABEL, entry.fileName(), &ok);
    // A name with a separator is dropped without a message, just as a cancelled dialog is.
    if (!ok || is_blank(name) || !is_plain_name(name))
        return;
    const QString parent = entry.path();
    const QString renamed = QDir(parent).filePath(name);
    if (const auto error = explorer_disk::rename_no_replace(path, renamed)) {
        Dialogs::instance().critical(this, ERROR_TITLE, QString(RENAME_FAILED).arg(*error),
                                     QMessageBox::Ok);
        return;
    }
    _refresh(parent);
    emit entry_renamed(path, renamed);
}

void FileExplorer::_delete(const QString &path)
{
    // No is passed as the default button, and any answer other than Yes leaves the entry alone.
    const auto answer = Dialogs::instance().question(
        this, DELETE_TITLE, QString(DELETE_QUESTION).arg(QDir::toNativeSeparators(path)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (const auto error = explorer_disk::remove_entry(path)) {
        Dialogs::instance().critical(this, ERROR_TITLE, QString(DELETE_FAILED).arg(*error),
                                     QMessageBox::Ok);
        return;
    }
    // The entry is gone, but path() works on the string alone, so the parent is still found.
    _refresh(QFileInfo(path).path());
    emit entry_deleted(path);
}

void FileExplorer::_copy_path(const QString &path)
{
    // The model's form with forward slashes is copied, on Windows as well.
    QApplication::clipboard()->setText(path);
}

void FileExplorer::_reveal(const QString &path)
{
    const auto [program, arguments] = file_manager_command(path);
    QProcess process;
    // Both streams are discarded so that the program's output does not pile up in QProcess's
    // buffers.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        Dialogs::instance().information(this, REVEAL_TITLE, QString(REVEAL_FAILED).arg(path),
                                        QMessageBox::Ok);
        return;
    }
    // Destroying a QProcess kills a program still running, so the local object has to outlast it.
    // With -1 there is no time limit: the call returns only when the program has ended, whatever
    // its exit code.
    process.waitForFinished(-1);
}
