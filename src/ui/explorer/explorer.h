#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>

#include "ui/explorer/explorer_commands.h"
#include <optional>

class QFileSystemModel;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QTreeView;
class QVBoxLayout;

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
    int error_count(const QString &file_path) const { return _error_counts.value(file_path); }
    // The commands list, one line per entry, duplicates shown once.
    void set_commands(const QList<CommandEntry> &commands);
    void _toggle_commands_section();
    // The remembered project at start: the tree shows its entries at the top level and the
    // commands list is shown.
    void show_project(const QString &folder);

signals:
    void file_double_clicked(const QString &path);
    void minimize_requested();
    void maximize_requested();
    void commands_visibility_changed(bool visible);
    // A file or folder was renamed or deleted from the context menu.
    void entry_renamed(const QString &from, const QString &to);
    void entry_deleted(const QString &path);

private:
    // The badge painter reads the counts.
    friend class ErrorCountDelegate;

    QWidget *_build_title_bar();
    void _build_commands_section();
    void _show_commands_section();
    void _set_commands_toggle(bool section_shown);

    void _on_double_clicked(const QModelIndex &index);
    void _unhide_all_rows(const QModelIndex &parent_idx);
    void _stop_hiding();
    void _hide_siblings(int first, int last);
    void _on_rows_inserted(const QModelIndex &parent, int first, int last);
    void _on_directory_loaded(const QString &path);
    void _select_row(const QString &folder, const QString &file_path);

    void _on_context_menu(const QPoint &pos);
    QMenu *_context_menu(const QString &path);
    void _create_file(const QString &folder_path);
    void _create_folder(const QString &folder_path);
    void _rename(const QString &path);
    void _delete(const QString &path);
    void _copy_path(const QString &path);
    void _reveal(const QString &path);
    void _refresh(const QString &folder_path);

    QFileSystemModel *_model = nullptr;
    QTreeView *_tree = nullptr;
    QHash<QString, int> _error_counts;
    std::optional<QString> _project_root;
    // The project folder as the caller spelled it, cleaned and absolute: files opened through a
    // symbolic-linked project folder carry this spelling, not the canonical one.
    QString _project_as_given;
    QPersistentModelIndex _last_hidden_parent;

    // While the rows under _last_hidden_parent are hidden, rows that the model delivers later are
    // judged by the same rule, so late entries and new siblings never show.
    bool _hiding_in_force = false;
    QString _hidden_project_norm;
    bool _hidden_project_is_link = false;

    QWidget *_commands_section = nullptr;
    QWidget *_commands_header = nullptr;
    QLabel *_commands_label = nullptr;
    QPushButton *_commands_toggle = nullptr;
    QWidget *_commands_list = nullptr;
    QVBoxLayout *_commands_list_layout = nullptr;
    bool _commands_section_in_layout = true;
    QVBoxLayout *_layout = nullptr;
};

// Paints a tree row and, for a file with issues, its count at the row's right edge.
class ErrorCountDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ErrorCountDelegate(FileExplorer *explorer, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Where the count is drawn inside a row's rectangle.
    static QRect badge_rect(const QRect &row_rect);

    FileExplorer *explorer;
};
