#include "app/run_session.h"

#include "app/debug_session.h"
#include "core/error_pattern.h"
#include "core/prompt_watch.h"
#include "core/runner.h"

namespace {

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
const QString REPORT_COLOR = QStringLiteral("#ff6b6b");

} // namespace

const QString RunSession::RUNNING_PROGRAM_QUESTION
    = QStringLiteral("A program is still running. Stop it and quit?");

QString code_issues_report(const QStringList &messages, const QString &working_folder)
{
    const QString &label = messages.size() == 1 ? ONE_PROBLEM : SEVERAL_PROBLEMS;
    QString report = REPORT_HEADER.arg(messages.size()).arg(label);
    report += REPORT_FOLDER.arg(working_folder);
    for (const QString &message : messages)
        report += REPORT_ITEM.arg(message);
    return report;
}

RunSession::RunSession(QObject *parent) : QObject(parent)
{
    _runner = new PythonRunner(this);
    connect(_runner, &PythonRunner::output_ready, this, &RunSession::_append_output);
    // What the program left running after its end was ended: the view says how much.
    connect(_runner, &PythonRunner::stray_processes_ended, this,
            [this](int count) { emit output(PythonRunner::stray_processes_line(count)); });
    connect(_runner, &PythonRunner::finished, this, &RunSession::_on_finished);
    connect(_runner, &PythonRunner::start_failed, this, &RunSession::_on_start_failed);

    _debug = new DebugSession(this);
    connect(_debug, &DebugSession::output, this, &RunSession::_append_output);
    connect(_debug, &DebugSession::finished, this, &RunSession::_on_finished);
    connect(_debug, &DebugSession::failed_to_start, this, &RunSession::_on_debug_start_failed);
}

RunSession::~RunSession()
{
    _runner->disconnect(this);
    _debug->disconnect(this);
}

bool RunSession::is_running() const
{
    return _runner->is_running() || _debug->is_running();
}

bool RunSession::is_debugging() const
{
    return _debug->is_running();
}

void RunSession::run(const QString &path, const QString &working_folder,
                     const QStringList &messages)
{
    if (!_begin(path, working_folder, messages))
        return;
    _runner->run_file(path, working_folder);
    _started();
}

void RunSession::debug(const QString &path, const QString &working_folder,
                       const QStringList &messages)
{
    if (!_begin(path, working_folder, messages))
        return;
    _debug->start(path, working_folder);
    _started();
}

bool RunSession::_begin(const QString &path, const QString &working_folder,
                        const QStringList &messages)
{
    _prompts.reset();
    _working_folder = working_folder;
    emit cleared();
    if (!messages.isEmpty()) {
        emit text_ready(code_issues_report(messages, working_folder), REPORT_COLOR);
        emit running_changed(false);
        emit status_changed(STATUS_READY);
        return false;
    }
    _append_output(RUNNING_AT.arg(path));
    return true;
}

void RunSession::_started()
{
    emit running_changed(true);
    emit status_changed(STATUS_RUNNING);
}

bool RunSession::stop()
{
    if (!is_running())
        return false;
    emit input_closed();
    _prompts.answered();
    if (_debug->is_running())
        _debug->stop();
    else
        _runner->stop();
    _append_output(STOP_LINE);
    emit status_changed(STATUS_KILLED);
    return true;
}

void RunSession::send_input(const QString &text)
{
    if (!is_running())
        return;
    // The answer stays in the view as typed; the program's pipe does not echo it, and it never
    // enters the tail, so a prompt asked again after it is still recognised.
    emit input_closed();
    _prompts.answered();
    const QString line = text + QLatin1Char('\n');
    if (_debug->is_running())
        _debug->write_input(line);
    else
        _runner->write_input(line);
}

void RunSession::_append_output(const QString &text)
{
    // Each line is coloured on its own by the view, as the error pattern judges it.
    emit output(text);
    // The watch asks once per prompt, so more blanks after the same prompt do not move the
    // answer area's start past what the user has typed so far.
    if (_prompts.add_output(text) && !text.isEmpty() && is_running())
        emit input_opened();
}

void RunSession::_reset_prompt()
{
    _prompts.reset();
    emit input_closed();
}

void RunSession::_on_finished(int exit_code)
{
    _reset_prompt();
    _append_output(FINISHED_LINE.arg(exit_code));
    emit running_changed(false);
    emit status_changed(STATUS_READY);
}

void RunSession::_on_start_failed(const QString &message)
{
    // The report arrives from the event loop; a run started since then is not the one that
    // failed, and keeps its running state.
    if (_runner->is_running())
        return;
    _report_start_failure(message);
}

void RunSession::_on_debug_start_failed(const QString &reason)
{
    // As for a plain run, a run started since the report was sent keeps its running state.
    if (is_running())
        return;
    _report_start_failure(reason);
}

void RunSession::_report_start_failure(const QString &message)
{
    _reset_prompt();
    emit text_ready(message + QLatin1Char('\n'), QString::fromLatin1(ERROR_OUTPUT_COLOR));
    emit running_changed(false);
    emit status_changed(STATUS_READY);
}

void RunSession::close_input()
{
    if (_runner->is_running())
        _runner->close_input();
}
