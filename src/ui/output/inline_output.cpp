#include "ui/output/inline_output.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

InlineInputOutput::InlineInputOutput(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // The owners append output through the text cursor; with an undo history Ctrl+Z in the
    // answer area would take that output back, prompt and all, and the history would keep every
    // chunk ever shown.
    setUndoRedoEnabled(false);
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
    if (_input_start)
        textCursor().insertText(QStringLiteral("\n"));
    _input_start.reset();
    setReadOnly(true);
}

void InlineInputOutput::set_interrupt_enabled(bool enabled)
{
    _interrupt_enabled = enabled;
}

bool InlineInputOutput::event(QEvent *event)
{
    // The window's Edit shortcuts act on the code editor. A read-only text view does not claim
    // them, so without this Ctrl+C would copy in the editor instead of stopping a command, and
    // Ctrl+V or Ctrl+Z would change the editor's text while the user looks at this view.
    if (event->type() == QEvent::ShortcutOverride
        && _is_own_shortcut(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

bool InlineInputOutput::_is_own_shortcut(const QKeyEvent *event) const
{
    if (event->key() == Qt::Key_C && event->modifiers().testFlag(Qt::ControlModifier))
        return true;
    // Redo is also Ctrl+Y in the window, whatever the platform's own redo key is.
    if (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)
        return true;
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Copy,
          QKeySequence::Paste, QKeySequence::SelectAll}) {
        if (event->matches(key))
            return true;
    }
    return false;
}

void InlineInputOutput::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);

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

void InlineInputOutput::dropEvent(QDropEvent *event)
{
    // Text dropped onto the fixed output (a path dragged from a file manager, say) joins the
    // answer at its end, as a typed text would, instead of landing inside earlier output.
    if (_input_start
        && cursorForPosition(event->position().toPoint()).position() < _clamped_input_start()) {
        _move_to_input_end();
        insertFromMimeData(event->mimeData());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

int InlineInputOutput::_input_end() const
{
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
