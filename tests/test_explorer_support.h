#pragma once

#include "ui/explorer/explorer.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

// Small helpers shared by the explorer's test executables.
namespace explorer_test {

inline QTreeView *tree_of(FileExplorer &explorer)
{
    return explorer.findChild<QTreeView *>();
}

inline QFileSystemModel *model_of(FileExplorer &explorer)
{
    return qobject_cast<QFileSystemModel *>(tree_of(explorer)->model());
}

inline QWidget *commands_section_of(FileExplorer &explorer)
{
    return explorer.findChild<QWidget *>("commands_section");
}

inline QPushButton *commands_toggle_of(FileExplorer &explorer)
{
    return explorer.findChild<QPushButton *>("commands_toggle");
}

// Creates the entries under the folder: a name ending in "/" is a folder, any other a file
// holding its own name.
inline bool make_entries(const QString &folder, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString path = QDir(folder).filePath(entry);
        if (entry.endsWith('/')) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0)
            return false;
    }
    return true;
}

// The row under `parent` named `name`, found by scanning (a path lookup would add the row itself).
inline QModelIndex row_named(QFileSystemModel *model, const QModelIndex &parent,
                             const QString &name)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (model->fileName(index) == name)
            return index;
    }
    return {};
}

// The names the model lists under `parent`, in its order.
inline QStringList row_names(QFileSystemModel *model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names << model->fileName(model->index(row, 0, parent));
    return names;
}

// The names of the rows under `parent` that the tree shows.
inline QStringList visible_row_names(FileExplorer &explorer, const QModelIndex &parent)
{
    QStringList names;
    QFileSystemModel *model = model_of(explorer);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        if (!tree_of(explorer)->isRowHidden(row, parent))
            names << model->fileName(model->index(row, 0, parent));
    }
    return names;
}

// Every name that the model lists under the folder once it has read it: no hidden entries.
inline int listable_count(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllDirs | QDir::Files).size());
}

// Waits until the model holds every entry of the folder.
inline bool wait_until_read(FileExplorer &explorer, const QString &folder)
{
    QFileSystemModel *model = model_of(explorer);
    return QTest::qWaitFor([&] {
        const QModelIndex index = model->index(folder);
        return index.isValid() && model->rowCount(index) == listable_count(folder);
    });
}

} // namespace explorer_test
