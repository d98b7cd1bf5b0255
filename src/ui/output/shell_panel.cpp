/*
 * Keeps one interpreter session going in a terminal view fed by a child process. A fresh session,
 * a file to run and a restart all end in start(), which puts an end to the old session, resets the
 * screen and launches the new one at the screen's current size. When the process finishes, the
 * closing note is held back until the view has worked through the last output. The flag
 * _waiting_for_enter ties the parts together: start() clears it, a finished or failed session sets
 * it, and while it is set the event filter turns Enter into a restart.
 */
#include "ui/output/shell_panel.h"

#include "core/pty_process.h"
#include "core/runner.h"
#include "core/terminal_screen.h"
#include "ui/glyph_button.h"
#include "ui/output/terminal_view.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char TITLE[] = "Shell";
const char MINIMIZE_TOOLTIP[] = "Minimize shell";
const char MAXIMIZE_TOOLTIP[] = "Maximize or restore shell";
constexpr int PANEL_MARGIN = 4;
// The editor's font.
const char FONT_FAMILY[] = "Consolas";
constexpr int FONT_POINT_SIZE = 11;

const char INTERACTIVE_OPTION[] = "-i";
const char ENDED_MESSAGE[] = "Shell ended — press Enter to start a new one";
const char START_FAILED_MESSAGE[] = "Could not start the shell: %1.";
#ifdef Q_OS_WIN
const char NO_INTERPRETER_REASON[] = "the py command was not found on the search path";
#else
const char NO_INTERPRETER_REASON[]
    = "no Python interpreter (python3 or python) was found on the search path";
#endif
// Grey for the panel's own notes, red for failures, then back to the program's colours.
const char NOTE_COLOUR[] = "\x1b[90m";
const char FAILURE_COLOUR[] = "\x1b[31m";
const char PLAIN[] = "\x1b[0m\r\n";

// PLAIN switches the colour off again and ends the line with a carriage return as well as a line
// feed, since a line feed alone need not take a terminal back to the first column.
QByteArray coloured_line(const char *colour, const QString &text)
{
    return QByteArray(colour) + text.toUtf8() + PLAIN;
}

} // namespace

ShellPanel::ShellPanel(QWidget *parent)
    : QWidget(parent), _view(new TerminalView(this)), _process(new PtyProcess(this))
{
    QFont font(QString::fromLatin1(FONT_FAMILY), FONT_POINT_SIZE);
    font.setStyleHint(QFont::Monospace);
    _view->set_terminal_font(font);
    _view->set_process(_process);
    // The filter sees the view's keys before the view does, so Enter can restart the session
    // instead of being sent to a process that has ended.
    _view->installEventFilter(this);
    connect(_process, &PtyProcess::finished, this,
            [this](int exit_code, int) { _on_finished(exit_code); });

    const PaneTitleBar title_bar
        = make_pane_title_bar(QString::fromLatin1(TITLE), QString::fromLatin1(MINIMIZE_TOOLTIP),
                              QString::fromLatin1(MAXIMIZE_TOOLTIP), this);
    connect(title_bar.minimize, &QPushButton::clicked, this, &ShellPanel::minimize_requested);
    connect(title_bar.maximize, &QPushButton::clicked, this, &ShellPanel::maximize_requested);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN);
    layout->addWidget(title_bar.widget);
    layout->addWidget(_view);
}

ShellPanel::~ShellPanel()
{
    // The process is a child object, so it still exists here and is deleted only after this body
    // has run.
    _process->end_group();
}

bool ShellPanel::is_available()
{
    return PtyProcess::is_available();
}

void ShellPanel::start(const QString &interpreter_path, const QStringList &arguments,
                       const QString &working_folder)
{
    // This has to come before the flush: flush_output() emits output_shown, which would print a
    // closing note still queued for the old session.
    disconnect(_view, &TerminalView::output_shown, this, &ShellPanel::_show_end);
    _view->flush_output();
    _process->end_group();
    _started = true;
    _waiting_for_enter = false;
    // Both are stored before anything can fail, so restart() can repeat an attempt that did not
    // succeed.
    _interpreter = interpreter_path;
    _working_folder = working_folder;
    // Whatever the last session left switched on (colours, modes, another screen) goes; its text
    // stays above the new session.
    _view->screen()->reset_modes();
    _view->scroll_to_bottom();
    if (interpreter_path.isEmpty()) {
        _show_failure(QString::fromLatin1(NO_INTERPRETER_REASON));
        return;
    }
    TerminalScreen *screen = _view->screen();
    if (!_process->start(interpreter_path, arguments, working_folder, screen->rows(),
                         screen->columns()))
        _show_failure(_process->error_string());
}

void ShellPanel::start_session(const QString &working_folder)
{
    start(PythonRunner::find_interpreter(working_folder), {}, working_folder);
}

void ShellPanel::run_file(const QString &file_path, const QString &working_folder)
{
    start(PythonRunner::find_interpreter(working_folder),
          {QString::fromLatin1(INTERACTIVE_OPTION), file_path}, working_folder);
}

void ShellPanel::restart()
{
    // An empty path means no interpreter was found last time, so the search is made again.
    if (_interpreter.isEmpty())
        start_session(_working_folder);
    else
        start(_interpreter, {}, _working_folder);
}

bool ShellPanel::is_running() const
{
    return _process->is_running();
}

void ShellPanel::set_terminal_font(const QFont &font)
{
    _view->set_terminal_font(font);
}

void ShellPanel::focus_input()
{
    _view->setFocus();
}

bool ShellPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view && _waiting_for_enter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            restart();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShellPanel::_on_finished(int exit_code)
{
    _waiting_for_enter = true;
    // The note comes after the last output, which the view may still be working through.
    if (_view->has_pending_output()) {
        // The connection must fire only once: _show_end() calls show_output(), which emits
        // output_shown again and would otherwise call _show_end() from within itself.
        connect(_view, &TerminalView::output_shown, this, &ShellPanel::_show_end,
                Qt::SingleShotConnection);
    } else {
        _show_end();
    }
    emit session_ended(exit_code);
}

void ShellPanel::_show_end()
{
    // A session started in the meantime must not get the old one's note.
    if (_process->is_running())
        return;
    _view->screen()->reset_modes();
    _view->show_output(coloured_line(NOTE_COLOUR, QString::fromUtf8(ENDED_MESSAGE)));
}

void ShellPanel::_show_failure(const QString &reason)
{
    _view->show_output(
        coloured_line(FAILURE_COLOUR, QString::fromLatin1(START_FAILED_MESSAGE).arg(reason)));
    _waiting_for_enter = true;
}
