#include "ui/window/main_window.h"

#include "core/error_pattern.h"
#include "core/runner.h"
#include "app/dialogs.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCharFormat>
#include <QTextCursor>

namespace {

const QString ALREADY_RUNNING = QStringLiteral("A program is already running.");
const QString REPORT_HEADER = QStringLiteral("Code Issues  (%1 %2)\n");
const QString ONE_PROBLEM = QStringLiteral("problem");
const QString SEVERAL_PROBLEMS = QStringLiteral("problems");
const QString REPORT_FOLDER = QStringLiteral("Project Path: %1\n\n");
const QString REPORT_ITEM = QStringLiteral("• %1\n");
const QString RUNNING_AT = QStringLiteral("Running at %1\n");
const QString STOP_LINE = QStringLiteral("\n\nCode stop running successfully.");
const QString FINISHED_LINE
    = QStringLiteral("\nProcess finished with exit code %1. Thank You for using Duvo!\n");
const QString STATUS_RUNNING = QStringLiteral("status: running");
const QString STATUS_READY = QStringLiteral("status: ready");
const QString STATUS_KILLED = QStringLiteral("Killed");

const char REPORT_COLOR[] = "#ff6b6b";

// Inserts at the end of the view and leaves the view's cursor there, so the view scrolls to the
// new text and an answer typed next takes its colour.
void append_in_color(InlineInputOutput *view, const QString &text, const char *color)
{
    QTextCharFormat format;
    format.setForeground(QColor(QString::fromLatin1(color)));
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
    view->setTextCursor(cursor);
}

// Whether the unfinished line, without its trailing white space, is non-empty and ends the way
// prompts do. It looks only at the end of the line: a flood without line breaks makes the line
// long, and copying it for every chunk would cost time in proportion to its length.
bool ends_like_prompt(const QString &line)
{
    for (qsizetype i = line.size() - 1; i >= 0; --i) {
        const QChar c = line.at(i);
        if (c.isSpace())
            continue;
        return c == QLatin1Char(':') || c == QLatin1Char('?') || c == QLatin1Char('>');
    }
    return false;
}

} // namespace

void MainWindow::run_file()
{
    if (_runner->is_running()) {
        Dialogs::instance().information(this, APP_NAME, ALREADY_RUNNING, QMessageBox::Ok);
        return;
    }
    if (!_current_file_path || editor->document()->isModified()) {
        if (!save_file() || !_current_file_path)
            return;
    }
    const QString path = *_current_file_path;
    const QString working_folder
        = _current_folder ? *_current_folder : QFileInfo(path).absolutePath();

    editor->_check_errors();
    const QStringList messages = editor->get_error_messages();
    explorer->set_error_count(path, int(messages.size()));

    _output_line_tail.clear();
    output_panel->clear();
    output_panel->stop_input();
    _show_bottom_panel(PANE_OUTPUT);

    if (!messages.isEmpty()) {
        const QString &label = messages.size() == 1 ? ONE_PROBLEM : SEVERAL_PROBLEMS;
        _append_error_output(REPORT_HEADER.arg(messages.size()).arg(label));
        _append_error_output(REPORT_FOLDER.arg(working_folder));
        for (const QString &message : messages)
            _append_error_output(REPORT_ITEM.arg(message));
        _set_running_controls(false);
        statusBar()->showMessage(STATUS_READY);
        return;
    }

    output_panel->moveCursor(QTextCursor::Start);
    _append_output(RUNNING_AT.arg(path));
    _runner->run_file(path, working_folder);
    _set_running_controls(true);
    statusBar()->showMessage(STATUS_RUNNING);
}

void MainWindow::stop_running()
{
    if (!_runner->is_running())
        return;
    output_panel->stop_input();
    _active_prompt.clear();
    _runner->stop();
    _append_output(STOP_LINE);
    statusBar()->showMessage(STATUS_KILLED);
}

void MainWindow::send_input(const QString &text)
{
    if (!_runner->is_running())
        return;
    // The answer stays in the view as typed; the program's pipe does not echo it, and it never
    // enters the tail, so a prompt asked again after it is still recognised.
    output_panel->stop_input();
    _active_prompt.clear();
    _runner->write_input(text + QLatin1Char('\n'));
}

void MainWindow::_append_output(const QString &text)
{
    append_in_color(output_panel, text,
                    looks_like_error(text) ? ERROR_OUTPUT_COLOR : NORMAL_OUTPUT_COLOR);

    const qsizetype line_break = text.lastIndexOf(QLatin1Char('\n'));
    if (line_break >= 0)
        _output_line_tail = text.mid(line_break + 1);
    else
        _output_line_tail += text;

    if (text.isEmpty() || !_runner->is_running() || !ends_like_prompt(_output_line_tail))
        return;
    // More blanks after the same prompt, or a chunk that leaves it unchanged, must not move the
    // answer area's start past what the user has typed so far.
    const QString candidate = _output_line_tail.trimmed();
    if (candidate == _active_prompt)
        return;
    _active_prompt = candidate;
    output_panel->start_input();
}

void MainWindow::_append_error_output(const QString &text)
{
    append_in_color(output_panel, text, REPORT_COLOR);
}

void MainWindow::_on_run_finished(int exit_code)
{
    _active_prompt.clear();
    _output_line_tail.clear();
    output_panel->stop_input();
    _append_output(FINISHED_LINE.arg(exit_code));
    _set_running_controls(false);
    statusBar()->showMessage(STATUS_READY);
}

void MainWindow::_on_run_start_failed(const QString &message)
{
    // The report arrives from the event loop; a run started since then is not the one that
    // failed, and keeps its running state.
    if (_runner->is_running())
        return;
    _active_prompt.clear();
    _output_line_tail.clear();
    output_panel->stop_input();
    append_in_color(output_panel, message + QLatin1Char('\n'), ERROR_OUTPUT_COLOR);
    _set_running_controls(false);
    statusBar()->showMessage(STATUS_READY);
}

void MainWindow::_set_running_controls(bool running)
{
    _stop_running_button->setEnabled(running);
    _stop_running_action->setEnabled(running);
}
