/*
 * Replaces the toolkit's cursor placement, scrolling, mouse and key handling on blocks that
 * LongLineLayout::is_long reports as long, and leaves ordinary blocks to QPlainTextEdit. Columns
 * and x positions on a long block come from LongLineLayout instead of a QTextLayout, and
 * cursorRect and cursorForPosition carry that mapping to the event handlers. Where the toolkit may
 * move the view sideways, the handlers read the horizontal scroll value first and hand it to
 * _show_long_line_cursor afterwards, which puts it back and then scrolls only as far as the cursor
 * needs. A press on a long line sets _long_line_drag, which decides whether later moves and the
 * release go to the toolkit.
 */
#include "ui/editor/editor.h"

#include "ui/editor/long_line_layout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// The place after the character (a surrogate pair and the marks on it counted as one) that
// starts at `position`, or before the one that ends there.
int next_place(const QString &text, int position)
{
    int next = position + 1;
    // Needs `position` to be below text.size(). For "e" followed by a combining accent, position 0
    // gives 2, so the cursor never stops between a letter and its mark.
    if (next < text.size() && text.at(position).isHighSurrogate() && text.at(next).isLowSurrogate())
        ++next;
    while (next < text.size() && text.at(next).isMark())
        ++next;
    return next;
}

int previous_place(const QString &text, int position)
{
    // Needs `position` to be above 0. Marks are skipped first and the surrogate pair is checked
    // after them, because marks follow the character they belong to: from 2 in "e" plus a
    // combining accent, index 1 is a mark, so the result is 0.
    int previous = position - 1;
    while (previous > 0 && text.at(previous).isMark())
        --previous;
    if (previous > 0 && text.at(previous).isLowSurrogate()
        && text.at(previous - 1).isHighSurrogate())
        --previous;
    return previous;
}

bool is_word_character(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

} // namespace

LongLineLayout *CodeEditor::_long_line_layout() const
{
    // Gives null when the document has another kind of layout. Callers use the result unchecked,
    // so the editor's document has to carry a LongLineLayout.
    return qobject_cast<LongLineLayout *>(document()->documentLayout());
}

// The result is relative to the block's left edge and includes the document margin on both paths.
// LongLineLayout measures without the margin, so it is added here and subtracted wherever an x
// goes back into position_at.
qreal CodeEditor::_line_x(const QTextCursor &cursor) const
{
    const QTextBlock block = cursor.block();
    const int column = cursor.positionInBlock();
    if (LongLineLayout::is_long(block))
        return document()->documentMargin() + _long_line_layout()->x_of(block, column);
    // Called for its side effect: it lays the block out, so that the QTextLayout below has lines
    // to ask.
    blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(column);
    return line.isValid() ? line.cursorToX(column) : document()->documentMargin();
}

// Hides the toolkit's function of the same name, which is not virtual: a call through a
// QPlainTextEdit pointer still gets the toolkit's rectangle. The same holds for cursorForPosition,
// centerCursor and ensureCursorVisible.
QRect CodeEditor::cursorRect(const QTextCursor &cursor) const
{
    const QTextBlock block = cursor.block();
    if (!LongLineLayout::is_long(block))
        return QPlainTextEdit::cursorRect(cursor);
    const QRectF line = blockBoundingGeometry(block).translated(contentOffset());
    return QRect(int(line.left() + _line_x(cursor)), int(line.top()), cursorWidth(),
                 int(_long_line_layout()->line_height()));
}

QTextCursor CodeEditor::cursorForPosition(const QPoint &viewport_point) const
{
    // The toolkit finds the line under the point; on a long one it knows no column.
    QTextCursor cursor = QPlainTextEdit::cursorForPosition(viewport_point);
    const QTextBlock block = cursor.block();
    if (!LongLineLayout::is_long(block))
        return cursor;
    const QRectF line = blockBoundingGeometry(block).translated(contentOffset());
    const qreal x = viewport_point.x() - line.left() - document()->documentMargin();
    cursor.setPosition(block.position() + _long_line_layout()->position_at(block, x));
    return cursor;
}

void CodeEditor::_show_long_line_cursor(std::optional<int> kept, bool centre)
{
    const QTextCursor cursor = textCursor();
    if (!LongLineLayout::is_long(cursor.block()))
        return;
    QScrollBar *bar = horizontalScrollBar();
    // Put back before cursorRect is called, because that rectangle depends on the current scroll
    // offset.
    if (kept)
        bar->setValue(*kept);
    const QRect visible = viewport()->rect();
    const QRect place = cursorRect(cursor);
    if (!centre && place.left() >= visible.left() && place.right() <= visible.right())
        return;
    // Centred, as the toolkit does for a cursor out of view sideways.
    bar->setValue(place.center().x() + bar->value() - visible.width() / 2);
}

// Returns true when the key was carried out here, and false when it still needs its ordinary
// handling. Only plain and Shift combinations are taken; the keypad flag is ignored so that arrows
// on the keypad count as well.
bool CodeEditor::_long_line_key(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false;
    const QTextCursor::MoveMode mode
        = modifiers == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const bool on_long_line = LongLineLayout::is_long(block);
    const int key = event->key();
    // The character count includes the final paragraph separator, so one less is the last position
    // a cursor can take.
    const int last = document()->characterCount() - 1;

    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        if (!on_long_line)
            return false;
        const bool right = key == Qt::Key_Right;
        int position = cursor.position();
        if (cursor.hasSelection() && mode == QTextCursor::MoveAnchor) {
            // A selection collapses to the side the arrow points to.
            position = right ? cursor.selectionEnd() : cursor.selectionStart();
        } else {
            // Inside the line the step covers a whole character with its marks. At either end it
            // is one position, which crosses the line break, limited to the document's start and
            // end.
            const int column = cursor.positionInBlock();
            const QString text = block.text();
            if (right)
                position = column < text.size() ? block.position() + next_place(text, column)
                                                : std::min(last, position + 1);
            else
                position = column > 0 ? block.position() + previous_place(text, column)
                                      : std::max(0, position - 1);
        }
        cursor.setPosition(position, mode);
        setTextCursor(cursor);
        return true;
    }
    // Shift+Delete is left out because it is not a plain deletion; it falls through to the final
    // return.
    if (key == Qt::Key_Delete && mode == QTextCursor::MoveAnchor) {
        if (!on_long_line)
            return false;
        if (!cursor.hasSelection()) {
            const int column = cursor.positionInBlock();
            const QString text = block.text();
            // At the end of the line this selects the line break, so the next line is joined on.
            // At the end of the document nothing is selected and the removal changes nothing.
            const int end = column < text.size() ? block.position() + next_place(text, column)
                                                 : std::min(last, cursor.position() + 1);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
        setTextCursor(cursor);
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        QTextBlock target = key == Qt::Key_Up ? block.previous() : block.next();
        // Hidden blocks are passed over, so the cursor lands on a line that is shown.
        while (target.isValid() && !target.isVisible())
            target = key == Qt::Key_Up ? target.previous() : target.next();
        // Moves between two ordinary lines stay with the toolkit; one long line at either end is
        // enough to handle the move here.
        if (!target.isValid() || !(on_long_line || LongLineLayout::is_long(target)))
            return false;
        const qreal x = _line_x(cursor);
        int column = 0;
        if (LongLineLayout::is_long(target)) {
            column = _long_line_layout()->position_at(target, x - document()->documentMargin());
        } else {
            // Lays out the ordinary target before its lines are read. If it is wrapped, Up enters
            // at its last visual line and Down at its first.
            blockBoundingRect(target);
            const QTextLayout *layout = target.layout();
            if (layout->lineCount() > 0)
                column
                    = layout->lineAt(key == Qt::Key_Up ? layout->lineCount() - 1 : 0).xToCursor(x);
        }
        // Scrolled before the cursor is set, so the line is already in view when the toolkit deals
        // with the new cursor.
        if (LongLineLayout::is_long(target))
            _show_whole_line(target);
        cursor.setPosition(target.position() + column, mode);
        setTextCursor(cursor);
        return true;
    }
    return false;
}

// A left press on a long line is not passed to the toolkit, so the moves and the release that
// belong to it must be handled here too.
void CodeEditor::mousePressEvent(QMouseEvent *event)
{
    _long_line_drag = false;
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton
        || !LongLineLayout::is_long(cursorForPosition(point).block())) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    const int scroll = horizontalScrollBar()->value();
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursorForPosition(point).position(),
                       event->modifiers().testFlag(Qt::ShiftModifier) ? QTextCursor::KeepAnchor
                                                                      : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    _show_long_line_cursor(scroll);
    _long_line_drag = true;
    event->accept();
}

void CodeEditor::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        _long_line_drag = false;
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    const int scroll = horizontalScrollBar()->value();
    if (!_long_line_drag) {
        // A drag that began on a short line is the toolkit's, but it finds no column on a long
        // line it reaches.
        QPlainTextEdit::mouseMoveEvent(event);
        if (!LongLineLayout::is_long(cursorForPosition(point).block()))
            return;
    }
    // Only the moving end is set. The anchor stays where the press, or the toolkit's own drag, put
    // it.
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursorForPosition(point).position(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    _show_long_line_cursor(scroll);
    event->accept();
}

void CodeEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_long_line_drag) {
        const int scroll = horizontalScrollBar()->value();
        QPlainTextEdit::mouseReleaseEvent(event);
        _show_long_line_cursor(scroll);
        return;
    }
    // The toolkit never saw the press of this drag, so it is not given the release either.
    _long_line_drag = false;
    event->accept();
}

void CodeEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const QTextCursor at = cursorForPosition(point);
    if (event->button() != Qt::LeftButton || !LongLineLayout::is_long(at.block())) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the point, or the character when it is no word.
    const QString text = at.block().text();
    int from = at.positionInBlock();
    int to = from;
    // Grows both ways from the point: column 3 in "foo(bar" selects "foo", since "(" ends the word
    // on the right. At the end of the line with no word before it, the selection stays empty.
    while (from > 0 && is_word_character(text.at(from - 1)))
        --from;
    while (to < text.size() && is_word_character(text.at(to)))
        ++to;
    if (from == to && to < text.size())
        to = next_place(text, to);
    const int scroll = horizontalScrollBar()->value();
    QTextCursor cursor = textCursor();
    cursor.setPosition(at.block().position() + from);
    cursor.setPosition(at.block().position() + to, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    _show_long_line_cursor(scroll);
    _long_line_drag = false;
    event->accept();
}

void CodeEditor::inputMethodEvent(QInputMethodEvent *event)
{
    const int scroll = horizontalScrollBar()->value();
    QPlainTextEdit::inputMethodEvent(event);
    _show_long_line_cursor(scroll);
}

void CodeEditor::centerCursor()
{
    const QTextBlock block = textCursor().block();
    if (!LongLineLayout::is_long(block)) {
        QPlainTextEdit::centerCursor();
        return;
    }
    // The vertical scroll bar counts lines, and a long line is one.
    const int rows = int(viewport()->height() / _long_line_layout()->line_height());
    verticalScrollBar()->setValue(block.firstLineNumber() - rows / 2);
    _show_long_line_cursor(std::nullopt, true);
}

void CodeEditor::ensureCursorVisible()
{
    const int scroll = horizontalScrollBar()->value();
    const QTextBlock block = textCursor().block();
    if (LongLineLayout::is_long(block))
        _show_whole_line(block);
    QPlainTextEdit::ensureCursorVisible();
    _show_long_line_cursor(scroll);
}

// Scrolls vertically just enough to bring the block fully into view, and not at all when it
// already is.
void CodeEditor::_show_whole_line(const QTextBlock &block)
{
    const QRectF line = blockBoundingGeometry(block).translated(contentOffset());
    QScrollBar *bar = verticalScrollBar();
    if (line.top() < 0) {
        bar->setValue(block.firstLineNumber());
    } else if (line.bottom() > viewport()->height()) {
        const int rows = int(viewport()->height() / std::max(1.0, line.height()));
        bar->setValue(block.firstLineNumber() - std::max(0, rows - 1));
    }
}

bool CodeEditor::_long_line_layout_wanted(const QTextBlock &block)
{
    // The toolkit reads the layout of the cursor's line for its place when that line is out of
    // the view; the view is measured from its first line down, which asks this again.
    if (_measuring_view || block != textCursor().block())
        return false;
    // Set before the geometry is asked for and restored on return, so the nested question gets
    // false and the recursion ends.
    const QScopedValueRollback<bool> measuring(_measuring_view, true);
    const qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    // The toolkit's cursor on a line without a layout is 10 pixels high.
    const qreal height = std::max<qreal>(10, _long_line_layout()->line_height());
    // With a view 600 high and a height of 20, a top of 590 gives true and a top of 580 gives
    // false.
    return top < 0 || top + height > viewport()->height();
}

void CodeEditor::_repaint_long_line_cursor()
{
    // The toolkit's rectangles of the cursor and of the selection's ends all stand at the
    // line's start; the line is repainted across the view instead (a slice: cheap), and the line
    // the cursor left as well.
    const QTextCursor cursor = textCursor();
    const int width = viewport()->width();
    if (!_long_line_cursor_strip.isEmpty())
        viewport()->update(_long_line_cursor_strip);
    // Cleared before the early return, so a strip left behind on a long line is repainted once and
    // then forgotten.
    _long_line_cursor_strip = QRect();
    if (!LongLineLayout::is_long(cursor.block()))
        return;
    const QRect place = cursorRect(cursor);
    _long_line_cursor_strip = QRect(0, place.top(), width, place.height());
    viewport()->update(_long_line_cursor_strip);
}

// The reverse of _line_x: `x` includes the document margin. On a wrapped ordinary block only the
// first visual line is searched.
int CodeEditor::column_at(const QTextBlock &block, qreal x) const
{
    if (LongLineLayout::is_long(block))
        return _long_line_layout()->position_at(block, x - document()->documentMargin());
    blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    return layout->lineCount() > 0 ? layout->lineAt(0).xToCursor(x) : 0;
}

// The virtual function behind setTextCursor, so cursor changes made through it keep the sideways
// scroll position on long lines. _show_long_line_cursor must therefore not set the cursor itself,
// or the two would call each other without end.
void CodeEditor::doSetTextCursor(const QTextCursor &cursor)
{
    const int scroll = horizontalScrollBar()->value();
    QPlainTextEdit::doSetTextCursor(cursor);
    _show_long_line_cursor(scroll);
}
