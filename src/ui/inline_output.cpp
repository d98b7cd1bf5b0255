/*
 * Shows output in a read-only text box and lets the user type an answer at its end. start_input
 * records where the text ends and makes the box editable; from then on the key and mouse handlers
 * steer edits away from the text before that position. Enter emits the typed text but leaves the
 * area open until stop_input is called.
 */
#include "ui/inline_output.h"

#include <QKeyEvent>

#include <algorithm>

InlineInputOutput::InlineInputOutput(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
}

void InlineInputOutput::start_input()
{
    moveCursor(QTextCursor::End);
    _input_start = textCursor().position();
    setReadOnly(false);
    setFocus(Qt::OtherFocusReason);
}

void InlineInputOutput::stop_input()
{
    moveCursor(QTextCursor::End);
    // The line break is added only for an open area, so a second call adds nothing.
    if (_input_start)
        textCursor().insertText(QStringLiteral("\n"));
    _input_start.reset();
    setReadOnly(true);
}

void InlineInputOutput::set_interrupt_enabled(bool enabled)
{
    _interrupt_enabled = enabled;
}

void InlineInputOutput::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);

    // Tested before anything else, so while interrupts are enabled Ctrl+C does not copy, whether
    // or not an answer is being typed.
    if (key == Qt::Key_C && control && _interrupt_enabled) {
        emit interrupt_requested();
        event->accept();
        return;
    }
    if (!_input_start) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }

    const int start = _clamped_input_start();
    const QTextCursor cursor = textCursor();
    // With the start at 10 and the caret at 10, Backspace would remove character 9, which is
    // output.
    const bool cursor_at_or_before_start = cursor.position() <= start;
    const bool selection_reaches_output = cursor.selectionStart() < start;

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit input_submitted(_input_text());
        event->accept();
        return;
    }
    if (key == Qt::Key_A && control) {
        QTextCursor answer = textCursor();
        answer.setPosition(start);
        answer.setPosition(_input_end(), QTextCursor::KeepAnchor);
        setTextCursor(answer);
        event->accept();
        return;
    }
    // Keys that would edit the fixed output, or walk into it, are swallowed.
    const bool swallowed = (key == Qt::Key_Backspace && cursor_at_or_before_start)
        || (key == Qt::Key_Delete && selection_reaches_output)
        || (key == Qt::Key_Left && cursor_at_or_before_start);
    if (swallowed) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Home) {
        QTextCursor home = textCursor();
        home.setPosition(start);
        setTextCursor(home);
        event->accept();
        return;
    }
    // Typing over a selection that begins in the output would replace it; moving the caret first
    // drops the selection, and the key lands at the end of the answer.
    if (selection_reaches_output)
        _move_to_input_end();
    QPlainTextEdit::keyPressEvent(event);
}

void InlineInputOutput::mousePressEvent(QMouseEvent *event)
{
    QPlainTextEdit::mousePressEvent(event);
    if (_input_start && textCursor().position() < _clamped_input_start())
        _move_to_input_end();
}

int InlineInputOutput::_input_end() const
{
    // The count includes the closing paragraph mark: "abc" gives 4, so the last position is 3.
    return document()->characterCount() - 1;
}

void InlineInputOutput::_move_to_input_end()
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(_input_end());
    setTextCursor(cursor);
}

QString InlineInputOutput::_input_text() const
{
    if (!_input_start)
        return {};
    QTextCursor answer(document());
    answer.setPosition(std::min(*_input_start, _input_end()));
    answer.setPosition(_input_end(), QTextCursor::KeepAnchor);
    // selectedText marks line breaks with U+2029 instead of a newline.
    return answer.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

int InlineInputOutput::_clamped_input_start()
{
    // An owner that empties the text without closing the area first must not leave the start
    // beyond the end; the area then begins at the new end.
    if (_input_start && *_input_start > _input_end())
        _input_start = _input_end();
    return _input_start.value_or(0);
}
