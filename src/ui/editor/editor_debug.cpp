#include "ui/editor/editor.h"

#include "app/document_session.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>

namespace {

const QColor BREAKPOINT_COLOUR("#e51400");
const QColor EXECUTION_ARROW_COLOUR("#ffcc00");
const QColor EXECUTION_LINE_BACKGROUND("#5a5416");
const QColor FRAME_ARROW_COLOUR("#7fbf7f");
const QColor FRAME_LINE_BACKGROUND("#2c4a32");
// Of the line height: the dot's diameter and the arrow's height.
constexpr qreal DOT_SHARE = 0.6;
constexpr qreal ARROW_SHARE = 0.7;

} // namespace

void CodeEditor::_connect_breakpoints()
{
    connect(_session, &DocumentSession::breakpoints_changed, _line_number_area,
            qOverload<>(&QWidget::update));
}

int CodeEditor::breakpoint_margin_width() const
{
    // As wide as a line is high, so the dot is round and clear of the numbers.
    return fontMetrics().height();
}

void CodeEditor::set_execution_line(int line)
{
    _set_line_background(SelectionKind::ExecutionLine, line, EXECUTION_LINE_BACKGROUND);
}

void CodeEditor::set_frame_line(int line)
{
    _set_line_background(SelectionKind::FrameLine, line, FRAME_LINE_BACKGROUND);
}

int CodeEditor::execution_line() const
{
    return _marked_line(SelectionKind::ExecutionLine);
}

int CodeEditor::frame_line() const
{
    return _marked_line(SelectionKind::FrameLine);
}

void CodeEditor::_set_line_background(SelectionKind kind, int line, const QColor &color)
{
    QList<QTextEdit::ExtraSelection> selections;
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (line > 0 && block.isValid()) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(color);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        // The cursor moves with the text, so the mark stays on its line while the text is edited.
        selection.cursor = QTextCursor(block);
        selections.append(selection);
    }
    set_selections(kind, selections);
}

int CodeEditor::_marked_line(SelectionKind kind) const
{
    const QList<QTextEdit::ExtraSelection> &marks = selections(kind);
    return marks.isEmpty() ? 0 : marks.first().cursor.blockNumber() + 1;
}

void CodeEditor::_paint_line_marks(QPainter &painter, int line, int top, int height)
{
    const qreal margin = breakpoint_margin_width();
    const QPointF centre(margin / 2.0, top + height / 2.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (_session->has_breakpoint(line)) {
        const qreal radius = height * DOT_SHARE / 2.0;
        painter.setBrush(BREAKPOINT_COLOUR);
        painter.drawEllipse(centre, radius, radius);
    }
    const bool executing = execution_line() == line;
    if (executing || frame_line() == line) {
        // A short shaft and a head pointing at the text.
        const qreal h = height * ARROW_SHARE;
        const qreal left = centre.x() - h / 2.0;
        const qreal right = centre.x() + h / 2.0;
        const qreal neck = centre.x();
        QPainterPath arrow;
        arrow.moveTo(left, centre.y() - h / 5.0);
        arrow.lineTo(neck, centre.y() - h / 5.0);
        arrow.lineTo(neck, centre.y() - h / 2.0);
        arrow.lineTo(right, centre.y());
        arrow.lineTo(neck, centre.y() + h / 2.0);
        arrow.lineTo(neck, centre.y() + h / 5.0);
        arrow.lineTo(left, centre.y() + h / 5.0);
        arrow.closeSubpath();
        painter.setBrush(executing ? EXECUTION_ARROW_COLOUR : FRAME_ARROW_COLOUR);
        painter.drawPath(arrow);
    }
    painter.restore();
}

void CodeEditor::_gutter_pressed(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The block beside the press, in viewport coordinates (the gutter starts where the viewport
    // does).
    const QTextCursor at = cursorForPosition(QPoint(0, event->position().toPoint().y()));
    const QTextBlock block = at.block();
    if (!block.isValid())
        return;
    const qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const qreal bottom = top + blockBoundingRect(block).height();
    const qreal y = event->position().y();
    // Below the last line there is nothing to toggle.
    if (y < top || y > bottom)
        return;
    _session->toggle_breakpoint(block.blockNumber() + 1);
}
