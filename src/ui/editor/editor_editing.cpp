#include "ui/editor/editor.h"

#include <QTextBlock>
#include <QTextCursor>

#include <limits>

namespace {

const QString INDENT_UNIT = QStringLiteral("    ");
const int INDENT_WIDTH = 4;
const QString COMMENT_MARK = QStringLiteral("#");
const QString COMMENT_PREFIX = QStringLiteral("# ");

bool is_blank(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

int indentation_length(const QString &text)
{
    int n = 0;
    while (n < text.size() && text.at(n).isSpace())
        ++n;
    return n;
}

// The lines a cursor's selection touches, as block numbers. A selection that ends at the start of
// a later line leaves that line out: selecting whole lines with the mouse or Shift+Down ends
// there.
struct LineRange
{
    int first;
    int last;
    // The selection crosses a line break, so it is kept over whole lines afterwards.
    bool over_lines;
    // It ended at the start of the line after `last`, and keeps ending there.
    bool through_break;
};

LineRange touched_lines(const QTextCursor &cursor)
{
    QTextDocument *document = cursor.document();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    QTextBlock last = document->findBlock(cursor.selectionEnd());
    const bool over_lines = last != first;
    const bool through_break = over_lines && cursor.selectionEnd() == last.position();
    if (through_break)
        last = last.previous();
    return {first.blockNumber(), last.blockNumber(), over_lines, through_break};
}

// After a change over several lines the selection covers them whole, in the direction it had,
// so the same key can be pressed again.
void select_whole_lines(QPlainTextEdit *editor, const LineRange &lines, bool cursor_at_top)
{
    QTextDocument *document = editor->document();
    const QTextBlock first = document->findBlockByNumber(lines.first);
    const QTextBlock last = document->findBlockByNumber(lines.last);
    const int top = first.position();
    const int bottom
        = lines.through_break ? last.next().position() : last.position() + int(last.text().size());
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(cursor_at_top ? bottom : top);
    cursor.setPosition(cursor_at_top ? top : bottom, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

// Applies `edit` to every touched line inside one undo step.
template<typename Edit> void edit_lines(QPlainTextEdit *editor, const LineRange &lines, Edit edit)
{
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    for (int number = lines.first; number <= lines.last; ++number)
        edit(cursor, editor->document()->findBlockByNumber(number));
    cursor.endEditBlock();
}

void remove_at(QTextCursor &cursor, int position, int length)
{
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

} // namespace

void CodeEditor::indent_lines()
{
    if (isReadOnly())
        return;
    const QTextCursor before = textCursor();
    const LineRange lines = touched_lines(before);
    const bool cursor_at_top = before.position() < before.anchor();
    edit_lines(this, lines, [](QTextCursor &cursor, const QTextBlock &block) {
        if (is_blank(block.text()))
            return;
        cursor.setPosition(block.position());
        cursor.insertText(INDENT_UNIT);
    });
    if (lines.over_lines)
        select_whole_lines(this, lines, cursor_at_top);
}

void CodeEditor::dedent_lines()
{
    if (isReadOnly())
        return;
    const QTextCursor before = textCursor();
    const LineRange lines = touched_lines(before);
    const bool cursor_at_top = before.position() < before.anchor();
    edit_lines(this, lines, [](QTextCursor &cursor, const QTextBlock &block) {
        const QString text = block.text();
        int spaces = 0;
        while (spaces < INDENT_WIDTH && spaces < text.size() && text.at(spaces) == QLatin1Char(' '))
            ++spaces;
        // A tab is one level of its own.
        const int removed = spaces > 0 ? spaces : text.startsWith(QLatin1Char('\t')) ? 1 : 0;
        if (removed > 0)
            remove_at(cursor, block.position(), removed);
    });
    if (lines.over_lines)
        select_whole_lines(this, lines, cursor_at_top);
}

void CodeEditor::toggle_comment()
{
    if (isReadOnly())
        return;
    const QTextCursor before = textCursor();
    const LineRange lines = touched_lines(before);
    const bool cursor_at_top = before.position() < before.anchor();

    bool all_commented = true;
    bool any_code = false;
    int smallest_indentation = std::numeric_limits<int>::max();
    for (int number = lines.first; number <= lines.last; ++number) {
        const QString text = document()->findBlockByNumber(number).text();
        if (is_blank(text))
            continue;
        any_code = true;
        const int indentation = indentation_length(text);
        smallest_indentation = std::min(smallest_indentation, indentation);
        if (!QStringView(text).mid(indentation).startsWith(COMMENT_MARK))
            all_commented = false;
    }
    if (!any_code)
        return;

    edit_lines(this, lines, [&](QTextCursor &cursor, const QTextBlock &block) {
        const QString text = block.text();
        if (is_blank(text))
            return;
        if (!all_commented) {
            cursor.setPosition(block.position() + smallest_indentation);
            cursor.insertText(COMMENT_PREFIX);
            return;
        }
        const int mark = indentation_length(text);
        const bool space_follows = mark + 1 < text.size() && text.at(mark + 1) == QLatin1Char(' ');
        remove_at(cursor, block.position() + mark, space_follows ? 2 : 1);
    });
    if (lines.over_lines)
        select_whole_lines(this, lines, cursor_at_top);
}

void CodeEditor::_smart_home(bool select)
{
    // The cursor leaves the word an open list was for.
    close_completion();
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int first_code = indentation_length(block.text());
    const int column = cursor.positionInBlock() == first_code ? 0 : first_code;
    cursor.setPosition(block.position() + column,
                       select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}
