/*
 * Moves the editor's cursor to lines and issues, and shows issue messages under the mouse. Every
 * jump ends in go_to_line, which clamps its target and centres the view. Stepping through issues
 * also relies on _visited_issue, an index into the list that issue_places builds from the
 * session's check result on each call. Lines count from 1 throughout, while issue columns count
 * from 0.
 */
#include "ui/editor/editor.h"

#include "app/document_session.h"

#include <QHelpEvent>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>

namespace {

bool before(const IssuePlace &place, int line, int column)
{
    return place.line != line ? place.line < line : place.start < column;
}

bool after(const IssuePlace &place, int line, int column)
{
    return place.line != line ? place.line > line : place.start > column;
}

} // namespace

void CodeEditor::go_to_line(int line, std::optional<int> column)
{
    const QTextBlock block
        = document()->findBlockByNumber(std::clamp(line, 1, document()->blockCount()) - 1);
    const int length = int(block.text().size());
    const int offset = column ? std::clamp(*column - 1, 0, length) : 0;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + offset);
    setTextCursor(cursor);
    centerCursor();
}

void CodeEditor::select_line(int line)
{
    go_to_line(line);
    QTextCursor cursor = textCursor();
    // The anchor stays at the line start, so the selection leaves out the line break and an empty
    // line selects nothing.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QList<IssuePlace> CodeEditor::issue_places() const
{
    // Without the leading :: the name would resolve to this member, which takes no argument.
    return ::issue_places(_session->check_result());
}

std::optional<IssuePlace> CodeEditor::go_to_issue(int delta)
{
    const QList<IssuePlace> places = issue_places();
    if (places.isEmpty())
        return std::nullopt;
    const int count = int(places.size());
    const QTextCursor cursor = textCursor();
    const int line = cursor.blockNumber() + 1;
    const int column = cursor.selectionStart() - cursor.block().position();
    // The range test comes first because the remembered index may be -1 or come from a longer,
    // earlier list.
    const auto stands_on = [&](int i) {
        return i >= 0 && i < count && places.at(i).line == line && places.at(i).start == column;
    };

    // Several issues can start at one place; the one visited last says where the walk stands.
    int current = stands_on(_visited_issue) ? _visited_issue : -1;
    for (int i = 0; current < 0 && i < count; ++i) {
        if (stands_on(i))
            current = i;
    }
    int next;
    if (current >= 0) {
        // C++ remainders keep the sign, hence the second step: with 3 issues, going -1 from index
        // 0 gives -1, then 2.
        next = ((current + delta) % count + count) % count;
    } else if (delta > 0) {
        const auto found = std::find_if(places.begin(), places.end(), [&](const IssuePlace &p) {
            return after(p, line, column);
        });
        next = found == places.end() ? 0 : int(found - places.begin());
    } else {
        // Searching backwards finds the nearest earlier issue only if the list is ordered by line
        // and start; with none before the cursor, it wraps to the last.
        const auto found = std::find_if(places.rbegin(), places.rend(), [&](const IssuePlace &p) {
            return before(p, line, column);
        });
        next = found == places.rend() ? count - 1 : int(places.rend() - found) - 1;
    }
    go_to_place(places.at(next));
    // Must follow go_to_place, which resets the index to -1.
    _visited_issue = next;
    return places.at(next);
}

void CodeEditor::go_to_place(const IssuePlace &place)
{
    // An issue's start counts from 0, go_to_line's column from 1.
    go_to_line(place.line, place.start + 1);
    _visited_issue = -1;
}

std::optional<IssuePlace> CodeEditor::issue_on_cursor_line() const
{
    const int line = textCursor().blockNumber() + 1;
    for (const IssuePlace &place : issue_places()) {
        if (place.line == line)
            return place;
    }
    return std::nullopt;
}

bool CodeEditor::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        _show_issue_tooltip(help->pos(), help->globalPos());
        return true;
    }
    // The horizontal scroll bar appearing or going away changes the viewport's height alone.
    if (event->type() == QEvent::Resize)
        _place_line_number_area();
    return QPlainTextEdit::viewportEvent(event);
}

void CodeEditor::_show_issue_tooltip(const QPoint &viewport_position, const QPoint &global_position)
{
    // The character under the mouse: the nearest cursor place lies left or right of it.
    const QTextCursor at = cursorForPosition(viewport_position);
    const QRect place = cursorRect(at);
    int column = at.positionInBlock();
    // Over the right half of character 4 the nearest cursor place is 5, right of the mouse, so the
    // column drops back to 4.
    if (viewport_position.x() < place.left())
        --column;
    const int line = at.blockNumber() + 1;
    // The nearest place exists even for a mouse beyond the text, so these bounds reject margins
    // and the space after a line's end.
    const bool on_text = column >= 0 && column < at.block().text().size()
        && viewport_position.y() >= place.top() && viewport_position.y() <= place.bottom();

    QStringList messages;
    if (on_text) {
        for (const IssuePlace &issue : issue_places()) {
            if (issue.line == line && column >= issue.start && column < issue.end)
                messages.append(issue.message);
        }
    }
    if (messages.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(global_position, messages.join(QLatin1Char('\n')), viewport());
}
