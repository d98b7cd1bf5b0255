/*
 * Builds a pane holding a tree view over a file system model, with ErrorCountDelegate drawing the
 * rows. The delegate passes each row on to Qt's standard item painting.
 */
#include "ui/explorer.h"

#include <QFileSystemModel>
#include <QTreeView>
#include <QVBoxLayout>

FileExplorer::FileExplorer(QWidget *parent)
    : QWidget(parent)
    , _model(new QFileSystemModel(this))
    , _tree(new QTreeView(this))
{
    _tree->setModel(_model);
    // A view takes no ownership of its delegate; with the tree as parent it is deleted along with
    // it.
    _tree->setItemDelegate(new ErrorCountDelegate(this, _tree));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_tree);
}

void FileExplorer::set_root_folder(const QString &) { }

void FileExplorer::reveal_path(const QString &) { }

void FileExplorer::set_error_count(const QString &, int) { }

void FileExplorer::populate_commands(QMainWindow *) { }

void FileExplorer::_toggle_commands_section() { }

ErrorCountDelegate::ErrorCountDelegate(FileExplorer *explorer, QObject *parent)
    : QStyledItemDelegate(parent)
    , explorer(explorer)
{
}

void ErrorCountDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}
