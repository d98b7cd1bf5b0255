#include "ui/window/main_window.h"

#include "app/debug_session.h"
#include "app/dialogs.h"
#include "app/document_session.h"
#include "app/run_session.h"
#include "app/source_links.h"
#include "app/traceback.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"
#include "ui/output/shell_panel.h"
#include "ui/window/document_tabs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>

namespace {

const QString ALREADY_RUNNING = QStringLiteral("A program is already running.");
const QString NO_SUCH_FILE_STATUS = QStringLiteral("Cannot open %1: there is no such file.");
const QString NOT_A_FILE_STATUS = QStringLiteral("Cannot open %1: it is not a file.");
const QString CHECKING_BEFORE_RUN = QStringLiteral("Checking %1 before the run\u2026");

} // namespace

void MainWindow::run_file()
{
    QString path;
    QString working_folder;
    QStringList messages;
    if (!_prepare_run(&path, &working_folder, &messages, [this] { run_file(); }))
        return;
    show_bottom_panel(PANE_OUTPUT);
    _run->run(path, working_folder, messages);
}

void MainWindow::debug_file()
{
    // F6 belongs to Continue while the program is paused; the menu entry is disabled then.
    if (_run->debug_session()->is_paused()) {
        continue_debugging();
        return;
    }
    QString path;
    QString working_folder;
    QStringList messages;
    if (!_prepare_run(&path, &working_folder, &messages, [this] { debug_file(); }))
        return;
    _send_all_breakpoints();
    show_bottom_panel(PANE_OUTPUT);
    _run->debug(path, working_folder, messages);
}

bool MainWindow::_prepare_run(QString *path, QString *working_folder, QStringList *messages,
                              const std::function<void()> &again, bool one_program_at_a_time)
{
    // A newer Run replaces one that waits for its check.
    disconnect(_run_after_check);
    // Either kind of run in the Output view: one program at a time.
    if (one_program_at_a_time && _run->is_running()) {
        Dialogs::instance().information(this, APP_NAME, ALREADY_RUNNING, QMessageBox::Ok);
        return false;
    }
    DocumentSession *session = current_session();
    if (!session)
        return false;
    current_editor()->close_completion();
    if (!session->path() || session->is_modified() || session->is_gone()) {
        if (!save_file() || !session->path())
            return false;
    }
    *path = *session->path();
    *working_folder = project_folder() ? *project_folder() : QFileInfo(*path).absolutePath();

    // The window does not wait for a check in the background: the run starts over (saving again
    // after new edits) once a result of the text as it then stands is published. A closed tab
    // takes the connection with it.
    if (session->checks_in_background())
        session->schedule_check();
    else
        current_editor()->_check_errors();
    if (!session->is_checked()) {
        _run_after_check
            = connect(session, &DocumentSession::check_changed, this, [this, session, again] {
                  if (!session->is_checked())
                      return;
                  disconnect(_run_after_check);
                  // Another tab came forward meanwhile: no run.
                  if (session == current_session())
                      again();
              });
        statusBar()->showMessage(CHECKING_BEFORE_RUN.arg(session->display_name()));
        return false;
    }
    *messages = session->check_result().messages;
    _explorer->set_error_count(*path, int(messages->size()));
    return true;
}

void MainWindow::run_file_in_shell()
{
    QString path;
    QString working_folder;
    QStringList messages;
    if (!_prepare_run(
            &path, &working_folder, &messages, [this] { run_file_in_shell(); }, false))
        return;
    // A file with issues gets the code issues report in the Output view, as with Run File.
    if (!messages.isEmpty() && !_run->is_running()) {
        show_bottom_panel(PANE_OUTPUT);
        _run->run(path, working_folder, messages);
        return;
    }
    if (!messages.isEmpty())
        return;
    _shell->run_file(path, working_folder);
    show_bottom_panel(PANE_SHELL);
}

void MainWindow::restart_shell()
{
    if (_shell->has_started())
        _shell->restart();
    else
        _start_shell_if_new();
    show_bottom_panel(PANE_SHELL);
}

void MainWindow::_start_shell_if_new()
{
    if (_shell->has_started())
        return;
    _shell->start_session(project_folder().value_or(QDir::homePath()));
}

void MainWindow::stop_running()
{
    _run->stop();
}

void MainWindow::_set_running_controls(bool running)
{
    _stop_running_button->setEnabled(running);
    _stop_running_action->setEnabled(running);
    _mark_failing_line(running);
}

void MainWindow::_mark_failing_line(bool running)
{
    // A new run starts clean; a run that ended in a traceback marks its innermost line, when that
    // file is open in a tab, until the text changes.
    for (int i = 0; i < _tabs->count(); ++i)
        _tabs->editor(i)->clear_failing_line();
    if (running)
        return;
    const std::optional<TracebackFrame> frame = innermost_frame(_output_view->output_text());
    if (!frame)
        return;
    const int index = _tabs->index_of_file(link_target(frame->path, _run->working_folder()));
    if (index >= 0)
        _tabs->editor(index)->mark_failing_line(frame->line);
}

bool MainWindow::open_source_link(const QString &path, int line)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        statusBar()->showMessage(
            (info.exists() ? NOT_A_FILE_STATUS : NO_SUCH_FILE_STATUS).arg(path));
        return false;
    }
    const int open = _tabs->index_of_file(path);
    if (open >= 0) {
        _tabs->set_current_index(open);
        _show_editor();
    } else if (!open_file(path)) {
        return false;
    } else if (!_run->is_running()) {
        // Opened only now, the file the last run failed in gets the mark the open tabs got.
        const std::optional<TracebackFrame> frame = innermost_frame(_output_view->output_text());
        if (frame
            && _tabs->index_of_file(link_target(frame->path, _run->working_folder()))
                == _tabs->current_index())
            current_editor()->mark_failing_line(frame->line);
    }
    current_editor()->select_line(line);
    current_editor()->setFocus();
    return true;
}
