#include "app/startup_recovery.h"

#include "app/app_name.h"
#include "app/dialogs.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString RESTORE_QUESTION
    = QStringLiteral("Recovered unsaved work found for: %1\nRestore it?");
const QString DISK_NEWER_NOTE = QStringLiteral("\n\nThe file on disk was saved after this copy.");
const QString UNSAVED_FILE_NAME = QStringLiteral("Unsaved file");

std::optional<QString> owning_path(const std::optional<QString> &path)
{
    if (path && path->isEmpty())
        return std::nullopt;
    return path;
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

} // namespace

QString recovery_question(const std::optional<QString> &path, bool disk_newer)
{
    QString question = RESTORE_QUESTION.arg(path.value_or(UNSAVED_FILE_NAME));
    if (disk_newer)
        question += DISK_NEWER_NOTE;
    return question;
}

QList<RestoredText> recover_unsaved_work(const QStringList &open_files, QWidget *dialog_parent)
{
    const std::optional<QList<RecoveryMeta>> records = list_recoveries();
    if (!records || records->isEmpty())
        return {};

    // The files of the open tabs, and of every text restored so far, which opens a tab too.
    QStringList tab_files = open_files;
    const auto held_by_a_tab = [&tab_files](const QString &text) {
        return std::any_of(tab_files.begin(), tab_files.end(),
                           [&](const QString &file) { return file_holds(file, text); });
    };

    QList<RestoredText> restored;
    for (const RecoveryGroup &group : group_recoveries(*records)) {
        // The group holds every snapshot of its file, so they go by their keys: removing by path
        // would list the whole store again for each group. A failed removal only means that the
        // snapshot is offered again at the next start.
        const RecoveryMeta &newest = group.records.first();
        const RecoveredText snapshot = read_recovery(newest);
        const std::optional<QString> path = owning_path(snapshot.original_path);
        const QString &text = snapshot.content;

        // Text that already is on disk needs no question.
        if ((path && file_holds(*path, text)) || (!path && held_by_a_tab(text))) {
            remove_recoveries(group.records);
            continue;
        }

        const bool disk_newer = path && file_saved_after(*path, newest);
        const auto answer = Dialogs::instance().question(
            dialog_parent, APP_NAME, recovery_question(path, disk_newer),
            QMessageBox::Yes | QMessageBox::No,
            disk_newer ? QMessageBox::No : QMessageBox::NoButton);
        if (answer != QMessageBox::Yes) {
            remove_recoveries(group.records);
            continue;
        }
        restored.append(
            {path, text, !path || !file_holds(*path, text), newest.key(), newest.document()});
        if (path)
            tab_files.append(*path);
        // The restored copy stays until the text is saved or snapshotted anew.
        remove_recoveries(group.records.mid(1));
    }
    return restored;
}
