#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class QFileSystemModel;
class QMainWindow;
class QTreeView;

// The left pane: the project folder as a tree (rooted at its parent, every sibling hidden), issue
// badges beside file names, file operations from the context menu, and the commands list.
class FileExplorer : public QWidget
{
    Q_OBJECT
public:
    explicit FileExplorer(QWidget *parent = nullptr);

    void set_root_folder(const QString &folder_path);
    void reveal_path(const QString &file_path);
    void set_error_count(const QString &file_path, int count);
    void populate_commands(QMainWindow *main_window);
    void _toggle_commands_section();

signals:
    void file_double_clicked(const QString &path);
    void minimize_requested();
    void maximize_requested();
    void commands_visibility_changed(bool visible);

private:
    // The recent-project restore adjusts the tree and model directly, and the badge painter reads
    // the counts.
    friend class MainWindow;
    friend class ErrorCountDelegate;

    QFileSystemModel *_model = nullptr;
    QTreeView *_tree = nullptr;
    QHash<QString, int> _error_counts;
    std::optional<QString> _project_root;
};

// Paints a tree row and, for a file with issues, its count at the row's right edge.
class ErrorCountDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ErrorCountDelegate(FileExplorer *explorer, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    FileExplorer *explorer;
};
