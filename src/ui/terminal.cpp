/*
 * Puts one output widget in a vertical layout, the panel being its Qt parent, and keeps a working
 * folder that starts as the user's home.
 */
#include "ui/terminal.h"

#include "ui/inline_output.h"

#include <QDir>
#include <QVBoxLayout>

TerminalPanel::TerminalPanel(QWidget *parent)
    : QWidget(parent)
    , _output(new InlineInputOutput(this))
    , _working_dir(QDir::homePath())
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_output);
}

TerminalPanel::~TerminalPanel() = default;

void TerminalPanel::set_working_directory(const QString &path)
{
    _working_dir = path;
}

void TerminalPanel::_run_command(const QString &) { }

void TerminalPanel::stop() { }

void TerminalPanel::focus_input() { }
