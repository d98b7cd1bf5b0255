#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/prompt_watch.h"

class DebugSession;
class PythonRunner;

// The code issues report Run File prints instead of running a file with issues.
QString code_issues_report(const QStringList &messages, const QString &working_folder);

// One run of the current file at a time, plain or under the debugger: the runner, the prompt the
// program is waiting on, the unfinished last line of its output. A debug run shows its output,
// prompts, answers, Stop and end exactly as a plain run does. It tells the output view what to
// show through signals and never touches a widget.
class RunSession : public QObject
{
    Q_OBJECT
public:
    explicit RunSession(QObject *parent = nullptr);
    ~RunSession() override;

    // Either kind of run.
    bool is_running() const;
    bool is_debugging() const;
    // Prints the report of `messages` when there are any; otherwise starts the file.
    void run(const QString &path, const QString &working_folder, const QStringList &messages);
    // The same, under the debugger: the breakpoints are the debug session's.
    void debug(const QString &path, const QString &working_folder, const QStringList &messages);
    // Ends the program; false when none was running.
    bool stop();
    // An answer typed in the output view, sent with a line break.
    void send_input(const QString &text);

    // Shown on closing the window with a program still running.
    static const QString RUNNING_PROGRAM_QUESTION;
    const QString &active_prompt() const { return _prompts.active_prompt(); }
    const QString &output_line_tail() const { return _prompts.tail(); }
    // Ctrl+D in an empty answer area: the program reads the end of its input.
    void close_input();
    // The folder the last run (or report) was made in: a relative path in its output is taken
    // from there.
    const QString &working_folder() const { return _working_folder; }
    PythonRunner *runner() const { return _runner; }
    DebugSession *debug_session() const { return _debug; }

signals:
    // The view starts afresh for a new run (or report).
    void cleared();
    // The session's own lines (the code issues report, a start failure) in their colour.
    void text_ready(const QString &text, const QString &color);
    // The program's output, and the run's lines around it, each line coloured by the view.
    void output(const QString &text);
    // The program's output ends like a prompt: the view opens its answer area.
    void input_opened();
    void input_closed();
    void running_changed(bool running);
    void status_changed(const QString &status);

private:
    void _append_output(const QString &text);
    void _on_finished(int exit_code);
    void _on_start_failed(const QString &message);
    void _on_debug_start_failed(const QString &reason);
    void _report_start_failure(const QString &message);
    // Clears the view, prints the report or the first line of a run; false after a report.
    bool _begin(const QString &path, const QString &working_folder, const QStringList &messages);
    void _started();
    void _reset_prompt();

    PythonRunner *_runner = nullptr;
    DebugSession *_debug = nullptr;
    PromptWatch _prompts;
    QString _working_folder;
};
