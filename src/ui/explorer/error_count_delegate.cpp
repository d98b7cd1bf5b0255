/*
 * Draws a tree row in the standard way, then writes the file's issue count over its right end when
 * FileExplorer holds one for that path.
 */
#include "ui/explorer/explorer.h"

#include <QFileSystemModel>
#include <QPainter>

namespace {

const QColor BADGE_COLOR("#ffd500");
constexpr int BADGE_WIDTH = 20;
constexpr int BADGE_HEIGHT = 18;
constexpr int BADGE_RIGHT_MARGIN = 6;

} // namespace

ErrorCountDelegate::ErrorCountDelegate(FileExplorer *owner, QObject *parent)
    : QStyledItemDelegate(parent), explorer(owner)
{ }

QRect ErrorCountDelegate::badge_rect(const QRect &row_rect)
{
    // A row whose right() is 199 gets its badge at x = 199 - 20 - 6 = 173, centred on the row's
    // height.
    return QRect(row_rect.right() - BADGE_WIDTH - BADGE_RIGHT_MARGIN,
                 row_rect.center().y() - BADGE_HEIGHT / 2, BADGE_WIDTH, BADGE_HEIGHT);
}

void ErrorCountDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // No entry means no issues, as set_error_count drops counts of zero or less.
    const auto count = explorer->_error_counts.constFind(explorer->_model->filePath(index));
    if (count == explorer->_error_counts.constEnd())
        return;
    painter->save();
    painter->setPen(BADGE_COLOR);
    painter->drawText(badge_rect(option.rect), Qt::AlignCenter, QString::number(*count));
    painter->restore();
}
