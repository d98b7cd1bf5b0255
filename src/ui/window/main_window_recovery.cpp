#include "ui/window/main_window.h"

#include "app/dialogs.h"
#include "app/document_session.h"
#include "core/file_manager.h"
#include "ui/editor/editor.h"
#include "ui/window/document_tabs.h"

#include <QFileInfo>
#include <QStatusBar>

#include <algorithm>

namespace {

const QString RESTORE_QUESTION
    = QStringLiteral("Recovered unsaved work found for: %1\nRestore it?");
const QString DISK_NEWER_NOTE = QStringLiteral("\n\nThe file on disk was saved after this copy.");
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

// Every snapshot of the group but the newest one, which was just restored.
void remove_older(const RecoveryGroup &group)
{
    for (qsizetype i = 1; i < group.records.size(); ++i)
        remove_recovery(group.records[i].key());
}

// Whether the file was written after the snapshot was taken: the copy is then older than what
// the user saved.
bool saved_after(const QString &path, const RecoveryMeta &snapshot)
{
    const QFileInfo file(path);
    return file.isFile() && snapshot.timestamp() > 0
        && file.lastModified().toMSecsSinceEpoch() / 1000.0 > snapshot.timestamp();
}

} // namespace

void MainWindow::autosave()
{
    // Every modified tab; a failure waits for the next tick.
    for (DocumentSession *session : _tabs->sessions())
        session->write_snapshot();
}

void MainWindow::check_startup_recovery()
{
    const std::optional<QList<RecoveryMeta>> records = list_recoveries();
    if (!records || records->isEmpty())
        return;

    const auto held_by_open_tab = [this](const QString &text) {
        for (const DocumentSession *session : _tabs->sessions()) {
            if (session->path() && file_holds(*session->path(), text))
                return true;
        }
        return false;
    };

    for (const RecoveryGroup &group : group_records(*records)) {
        const std::optional<RecoveredText> snapshot = read_recovery(group.records.first().key());
        const std::optional<QString> path
            = snapshot ? owning_path(snapshot->original_path) : std::nullopt;
        const QString text = snapshot ? snapshot->content : QString();

        // Text that already is on disk needs no question.
        if ((path && file_holds(*path, text)) || (!path && held_by_open_tab(text))) {
            remove_group(group, path);
            continue;
        }

        const bool disk_newer = path && saved_after(*path, group.records.first());
        QString question = RESTORE_QUESTION.arg(path.value_or(UNSAVED_FILE_NAME));
        if (disk_newer)
            question += DISK_NEWER_NOTE;
        const auto answer = Dialogs::instance().question(
            this, APP_NAME, question, QMessageBox::Yes | QMessageBox::No,
            disk_newer ? QMessageBox::No : QMessageBox::NoButton);
        if (answer == QMessageBox::Yes) {
            // Into the file's tab when the restore of the project opened it, else a new tab.
            const int open = path ? _tabs->index_of_path(*path) : -1;
            DocumentSession *session = open >= 0 ? _tabs->session(open) : new DocumentSession;
            // Modified unless the file on disk already holds exactly this text.
            session->adopt_text(path, text, !path || !file_holds(*path, text));
            // The restored copy stays in the store until the text is saved or snapshotted anew,
            // so a crash right after the restore loses nothing.
            session->adopt_snapshot(group.records.first().key());
            if (open >= 0) {
                _tabs->set_current_index(open);
                _show_editor();
            } else {
                _open_session(session);
            }
            current_editor()->setFocus();
            statusBar()->showMessage(RECOVERED_STATUS);
            remove_older(group);
            continue;
        }
        remove_group(group, path);
    }
}
