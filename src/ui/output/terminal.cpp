/*
 * Runs one shell line at a time and shows its output in a text view that also takes the input.
 * Submitted text reaches _on_input_submitted(), which writes it to the running command or, when
 * none runs, hands it to _run_command() as a new line. Output goes from the process through the
 * coalescer to the view. When the command ends or cannot start, _return_to_prompt() drops the
 * process and _show_prompt() opens the input again. _process and _session describe the current
 * command and are reset between commands.
 */
#include "ui/output/terminal.h"

#include "app/source_links.h"
#include "core/chunk_coalescer.h"
#include "core/error_pattern.h"
#include "core/process_session.h"
#include "ui/glyph_button.h"
#include "ui/output/inline_output.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const char TITLE[] = "Terminal";
const char MINIMIZE_TOOLTIP[] = "Minimize terminal";
const char MAXIMIZE_TOOLTIP[] = "Maximize or restore terminal";
constexpr int PANEL_MARGIN = 4;
const char FONT_FAMILY[] = "Consolas";

const char PROMPT_COLOR[] = "#00ff00";
const char PROMPT_MARK[] = "$ ";
const char CLEAR_COMMAND[] = "duvo c";
const char SHELL[] = "bash";
const char BUSY_MESSAGE[] = "(A command is already running, please wait.)";
const char NO_SHELL_MESSAGE[] = "Could not run the command: bash was not found on the search path.";
const char MISSING_FOLDER_MESSAGE[] = "Could not run the command: the folder %1 does not exist.";
const char START_ERROR_MESSAGE[] = "Could not run the command: %1";
const char EXIT_STATUS_LINE[] = "(exit status %1)";

// Writing to a running command blocks the window at most this long.
constexpr int INPUT_WRITE_WAIT_MS = 100;
// How long the destructor waits for a killed command to be reaped.
constexpr int KILL_WAIT_MS = 3000;

QTextCharFormat foreground(const QString &color)
{
    QTextCharFormat format;
    format.setForeground(QColor(color));
    return format;
}

} // namespace

TerminalPanel::TerminalPanel(QWidget *parent)
    : QWidget(parent), _chunks(new ChunkCoalescer(this)), _working_dir(QDir::homePath())
{
    connect(_chunks, &ChunkCoalescer::chunk_ready, this, &TerminalPanel::_show_chunk);
    _output = new InlineInputOutput(this);
    QFont font(QString::fromLatin1(FONT_FAMILY));
    font.setStyleHint(QFont::Monospace);
    _output->setFont(font);
    connect(_output, &InlineInputOutput::input_submitted, this,
            &TerminalPanel::_on_input_submitted);
    connect(_output, &InlineInputOutput::interrupt_requested, this, &TerminalPanel::stop);
    _output->set_link_forms(TRACEBACK_FRAME | FILE_LOCATION);
    connect(_output, &InlineInputOutput::link_activated, this,
            [this](const QString &path, int line) {
                emit source_link_activated(link_target(path, _working_dir), line);
            });
    connect(_output, &InlineInputOutput::end_of_input_requested, this,
            &TerminalPanel::_on_end_of_input);

    const PaneTitleBar title_bar
        = make_pane_title_bar(QString::fromLatin1(TITLE), QString::fromLatin1(MINIMIZE_TOOLTIP),
                              QString::fromLatin1(MAXIMIZE_TOOLTIP), this);
    connect(title_bar.minimize, &QPushButton::clicked, this, &TerminalPanel::minimize_requested);
    connect(title_bar.maximize, &QPushButton::clicked, this, &TerminalPanel::maximize_requested);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN);
    layout->addWidget(title_bar.widget);
    layout->addWidget(_output);

    _show_prompt();
}

TerminalPanel::~TerminalPanel()
{
    // Output the coalescer still holds must not reach _show_chunk() from here on.
    _chunks->disconnect(this);
    if (!_process)
        return;
    // Nothing may reach this half-destroyed panel while the command is put down.
    _process->disconnect(this);
    if (_process->state() != QProcess::NotRunning) {
        _end_command();
        _process->waitForFinished(KILL_WAIT_MS);
    }
    // Deleted at once rather than with deleteLater(), as the panel holds the only pointer to it
    // and the event loop may not run again.
    delete _process;
}

// A line is a pipeline or a list as often as a single program; Ctrl+C has to reach every
// process the line started, as it would in a terminal, not just the shell that leads them.
void TerminalPanel::_end_command()
{
    // If the session cannot be ended as a whole, at least the shell that leads it is killed.
    if (!end_session(_session))
        _process->kill();
}

// A command that already runs keeps the folder it was started in; the new one counts from the next
// line on.
void TerminalPanel::set_working_directory(const QString &path)
{
    _working_dir = path;
    _show_prompt();
}

// Sorts out the lines that start nothing (blank, busy, clear, no folder, no shell) before it makes
// a process. Those cases end in a new prompt, since the answer area was closed at the top.
void TerminalPanel::_run_command(const QString &command)
{
    const QString line = command.trimmed();
    _output->stop_input();
    _output->moveCursor(QTextCursor::End);

    if (line.isEmpty()) {
        _show_prompt();
        return;
    }
    // This case shows the prompt itself, because _return_to_prompt() would drop the process that
    // is still running.
    if (_command_running()) {
        // Closed off with a line break, so the prompt after it starts on a line of its own.
        _output->appendPlainText(QString::fromLatin1(BUSY_MESSAGE));
        _output->appendPlainText(QString());
        _show_prompt();
        return;
    }
    // Handled by the panel and not passed to bash. The line was trimmed, so spaces around the
    // command do not matter.
    if (line == QLatin1String(CLEAR_COMMAND)) {
        _output->clear();
        _show_prompt();
        return;
    }

    // Checked up front so that the message can name the folder. An empty folder setting skips the
    // check.
    if (!_working_dir.isEmpty() && !QFileInfo(_working_dir).isDir()) {
        _report_start_failure(QString::fromLatin1(MISSING_FOLDER_MESSAGE).arg(_working_dir));
        return;
    }
    const QString shell = QStandardPaths::findExecutable(QString::fromLatin1(SHELL));
    if (shell.isEmpty()) {
        _report_start_failure(QString::fromLatin1(NO_SHELL_MESSAGE));
        return;
    }

    // Made without a parent, so the panel owns it through _process: the destructor or
    // _return_to_prompt() disposes of it.
    auto *process = new QProcess;
    // Set before start(), because a failure may be reported from inside that call and the handler
    // below compares against _process.
    _process = process;
    _session = 0;
    _chunks->clear();
    _output->set_interrupt_enabled(true);
    process->setWorkingDirectory(_working_dir);
    // Error output joins standard output in one stream, so reading the one channel is enough.
    process->setProcessChannelMode(QProcess::MergedChannels);
    start_in_own_session(process);
    connect(process, &QProcess::readyReadStandardOutput, this, &TerminalPanel::_handle_output);
    connect(process, &QProcess::finished, this, &TerminalPanel::_handle_finished);
    // QProcess emits no finished() when a start fails, so the way back to the prompt begins here.
    // Other errors, such as a crash, are left to _handle_finished().
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && process == _process)
            _report_start_failure(
                QString::fromLatin1(START_ERROR_MESSAGE).arg(process->errorString()));
    });
    // The line goes to bash as one argument, so bash itself deals with quotes, pipes and
    // variables.
    process->start(shell, {QStringLiteral("-c"), line});
    // If the start failed inside the call, _process is null again by now and there is no process
    // id to keep.
    if (_process == process)
        _session = process->processId();
}

void TerminalPanel::_on_input_submitted(const QString &text)
{
    if (_command_running()) {
        // The line break is put back because a program that reads a line waits for it.
        _process->write((text + QLatin1Char('\n')).toUtf8());
        _process->waitForBytesWritten(INPUT_WRITE_WAIT_MS);
        return;
    }
    _run_command(text);
}

void TerminalPanel::_on_end_of_input()
{
    // The command sees the end of its input once what was already written has been passed on.
    if (_command_running())
        _process->closeWriteChannel();
}

// Only asks for the end; the prompt comes back through _handle_finished() once the process has
// gone.
void TerminalPanel::stop()
{
    if (_command_running())
        _end_command();
}

void TerminalPanel::focus_input()
{
    _output->setFocus();
    _output->moveCursor(QTextCursor::End);
}

void TerminalPanel::_handle_output()
{
    if (_process)
        _chunks->add(_process->readAllStandardOutput());
}

void TerminalPanel::_show_chunk(const QByteArray &bytes)
{
    // Bytes that are not UTF-8 become replacement characters.
    _output->append_output(QString::fromUtf8(bytes), OutputSource::Shell);
}

void TerminalPanel::_handle_finished(int exit_code, QProcess::ExitStatus exit_status)
{
    // Whatever is left in the pipe is read and then flushed, so the last output stands above the
    // status line and the prompt.
    if (_process)
        _chunks->add(_process->readAllStandardOutput());
    _chunks->flush();
    // The process id may be used again by the system, so it must not stay as a target for
    // _end_command().
    _session = 0;
    // A line killed by Ctrl+C ends without a status line, as in a terminal.
    if (exit_status == QProcess::NormalExit && exit_code != 0) {
        QTextCursor cursor = _output->textCursor();
        cursor.movePosition(QTextCursor::End);
        // Output that did not end in a line break would otherwise have the status on its last
        // line.
        if (!cursor.atBlockStart())
            cursor.insertBlock();
        _output->setTextCursor(cursor);
        _output->append_text(QString::fromLatin1(EXIT_STATUS_LINE).arg(exit_code),
                             QColor(QString::fromLatin1(ERROR_OUTPUT_COLOR)));
    }
    emit command_finished(exit_code);
    _return_to_prompt();
}

bool TerminalPanel::_command_running() const
{
    // A process that is still starting counts as running too.
    return _process && _process->state() != QProcess::NotRunning;
}

// Prints the folder on one line and the mark on the next, so the folder /tmp gives "/tmp" and
// below it "$ ". The input is opened last, so that it begins after the mark.
void TerminalPanel::_show_prompt()
{
    QTextCursor cursor = _output->textCursor();
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat format = foreground(QString::fromLatin1(PROMPT_COLOR));
    cursor.insertText(_working_dir + QLatin1Char('\n'), format);
    cursor.insertText(QString::fromLatin1(PROMPT_MARK), format);
    _output->setTextCursor(cursor);
    _output->start_input();
}

// Serves failures found before a process exists as well as those a process reports, which is why
// _return_to_prompt() accepts a null _process.
void TerminalPanel::_report_start_failure(const QString &message)
{
    QTextCursor cursor = _output->textCursor();
    cursor.movePosition(QTextCursor::End);
    if (!cursor.atBlockStart())
        cursor.insertBlock();
    cursor.insertText(message + QLatin1Char('\n'),
                      foreground(QString::fromLatin1(ERROR_OUTPUT_COLOR)));
    _output->setTextCursor(cursor);
    _return_to_prompt();
}

void TerminalPanel::_return_to_prompt()
{
    _output->set_interrupt_enabled(false);
    // An empty paragraph, so that the prompt starts on a line of its own.
    _output->appendPlainText(QString());
    if (_process) {
        // The process may be inside its own signal; it is dropped once that has returned.
        _process->deleteLater();
        _process = nullptr;
    }
    _show_prompt();
}
