#include "ui/window/main_window.h"

#include "core/file_manager.h"
#include "app/dialogs.h"
#include "ui/editor/editor.h"

#include <QFileInfo>
#include <QStatusBar>

#include <algorithm>

namespace {

const QString RESTORE_QUESTION
    = QStringLiteral("Recovered unsaved work found for: %1\nRestore it?");
const QString UNSAVED_FILE_NAME = QStringLiteral("Unsaved file");
const QString RECOVERED_STATUS = QStringLiteral("Recovered unsaved work");

// The snapshots of one file, or of all texts that had no file, newest first.
struct RecoveryGroup
{
    std::optional<QString> path;
    QList<RecoveryMeta> records;
};

// An empty path names no file; its snapshots belong with the unsaved texts.
std::optional<QString> owning_path(const std::optional<QString> &path)
{
    if (path && path->isEmpty())
        return std::nullopt;
    return path;
}

// In listing order, so the group holding the newest snapshot comes first.
QList<RecoveryGroup> group_records(const QList<RecoveryMeta> &records)
{
    QList<RecoveryGroup> groups;
    for (const RecoveryMeta &record : records) {
        const std::optional<QString> path = owning_path(record.original_path());
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const RecoveryGroup &g) { return g.path == path; });
        if (group == groups.end())
            groups.append({path, {record}});
        else
            group->records.append(record);
    }
    return groups;
}

// Whether the file at `path` holds exactly `text`; a file that is missing or cannot be read
// differs.
bool file_holds(const QString &path, const QString &text)
{
    if (!QFileInfo(path).isFile())
        return false;
    const std::optional<QString> on_disk = read_file(path);
    return on_disk && *on_disk == text;
}

// A failed removal only means that the snapshot is offered again at the next start.
void remove_group(const RecoveryGroup &group, const std::optional<QString> &path)
{
    if (path) {
        remove_recovery_for_path(*path);
        return;
    }
    for (const RecoveryMeta &record : group.records)
        remove_recovery(record.key());
}

} // namespace

void MainWindow::_maybe_autosave()
{
    if (!editor->document()->isModified())
        return;
    // Every tick writes a new snapshot, also of unchanged text; a failure waits for the next one.
    write_recovery(_current_file_path, editor->exact_text());
}

void MainWindow::_check_startup_recovery()
{
    const std::optional<QList<RecoveryMeta>> records = list_recoveries();
    if (!records || records->isEmpty())
        return;

    for (const RecoveryGroup &group : group_records(*records)) {
        const std::optional<RecoveredText> snapshot = read_recovery(group.records.first().key());
        const std::optional<QString> path
            = snapshot ? owning_path(snapshot->original_path) : std::nullopt;
        const QString text = snapshot ? snapshot->content : QString();

        // Text that already is on disk needs no question.
        if (path && file_holds(*path, text)) {
            remove_group(group, path);
            continue;
        }
        if (!path && _current_file_path && file_holds(*_current_file_path, text)) {
            remove_group(group, path);
            continue;
        }

        const auto answer = Dialogs::instance().question(
            this, APP_NAME, RESTORE_QUESTION.arg(path.value_or(UNSAVED_FILE_NAME)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::Yes) {
            // The path first, so the check that the new text runs reports for the right file.
            _current_file_path = path;
            editor->set_exact_text(text);
            // Modified unless the file on disk already holds exactly this text.
            editor->document()->setModified(!path || !file_holds(*path, text));
            _show_editor();
            editor->setFocus();
            statusBar()->showMessage(RECOVERED_STATUS);
            remove_group(group, path);
            // One text per start: the other groups wait for the next one.
            return;
        }
        remove_group(group, path);
    }
}
