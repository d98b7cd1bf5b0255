#pragma once

#include "core/file_manager.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The snapshots of one file, or of all texts that had no file, newest first; group_recoveries
// (core/file_manager.h) makes them in listing order, so the group holding the newest snapshot
// comes first.
using RecoveryGroup = SnapshotGroup;

// The question for one group: the file's path, or "Unsaved file" for texts without one, and a note
// when the file on disk is newer than the copy.
QString recovery_question(const std::optional<QString> &path, bool disk_newer);

// A snapshot the user chose to restore: the window opens it in a tab (the file's own tab when it
// is open already) and keeps the snapshot until the text is saved or snapshotted anew.
struct RestoredText
{
    std::optional<QString> path;
    QString text;
    // Unless the file on disk holds exactly this text.
    bool modified = true;
    QString snapshot_key;
    // Which text without a file the snapshot was (empty for a file's): the restored text keeps
    // it, so its next snapshot and the kept one are one document's, even if a kill leaves both.
    QString document;
};

// The start-up recovery: lists the store once and goes through its groups newest first. A group
// whose newest text already is on disk (in its file, or for an unsaved text in the file of an open
// tab, `open_files`) is dropped without a question; every other one is asked about. Yes keeps the
// newest snapshot of the group and drops the older ones, No drops them all. Returns the texts to
// restore in the order they were asked.
QList<RestoredText> recover_unsaved_work(const QStringList &open_files, QWidget *dialog_parent);
