#include "ui/inline_output.h"

InlineInputOutput::InlineInputOutput(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
}

void InlineInputOutput::start_input() { }

void InlineInputOutput::stop_input() { }

void InlineInputOutput::set_interrupt_enabled(bool enabled)
{
    _interrupt_enabled = enabled;
}

void InlineInputOutput::keyPressEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyPressEvent(event);
}

void InlineInputOutput::mousePressEvent(QMouseEvent *event)
{
    QPlainTextEdit::mousePressEvent(event);
}

int InlineInputOutput::_input_end() const
{
    return document()->characterCount() - 1;
}

void InlineInputOutput::_move_to_input_end() { }

QString InlineInputOutput::_input_text() const
{
    return {};
}
