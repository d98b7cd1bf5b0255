#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class ChunkCoalescer;

// Runs the user's file in a child Python process and reports its merged output chunk by chunk.
// At most one child exists at a time. The child leads a session of its own: Stop, the runner's
// destruction and the child's own end leave none of the processes it started behind.
class PythonRunner : public QObject
{
    Q_OBJECT
public:
    explicit PythonRunner(QObject *parent = nullptr);
    ~PythonRunner() override;

    void run_file(const QString &file_path, const QString &working_dir);
    // Starts `interpreter script arguments...`, otherwise exactly as run_file.
    void run_script(const QString &script_path, const QStringList &arguments,
                    const QString &working_dir);
    // Ends the child and everything it started at once.
    void stop();
    void write_input(const QString &text);
    // Closes the child's standard input, so a program reading it to the end gets end of file.
    void close_input();
    bool is_running() const;

    // The line the Output view shows when `stray_processes_ended` reported `count` processes.
    static QString stray_processes_line(int count);

    // The interpreter a file run in `working_dir` gets, or "" when there is none. Elsewhere than
    // on Windows: the folder's own virtual environment (.venv, then venv), the active
    // VIRTUAL_ENV, then python3 and python on the search path. On Windows the `py` launcher.
    static QString find_interpreter(const QString &working_dir);

    // Runs in the child between fork and exec, on Unix only; it may only make calls that are
    // safe there (no allocation, no locks).
    void set_child_setup(std::function<void()> setup);

signals:
    void output_ready(const QString &text);
    // Emitted right before `finished` when the child had ended normally but processes it had
    // started were still running and have now been ended; `count` says how many.
    void stray_processes_ended(int count);
    void finished(int exit_code);
    // The child could not be started (no interpreter, a working folder that is gone); the
    // message says why in a sentence for the user. No `finished` follows. Always emitted from
    // the event loop after `run_file` has returned, and `is_running()` is already false then.
    void start_failed(const QString &message);

private slots:
    void _handle_output();
    void _handle_finished(int exit_code, QProcess::ExitStatus exit_status);

private:
    void _report_start_failure(const QString &message);
    void _emit_chunk(const QByteArray &bytes);

    QProcess *_process = nullptr;
    // The session the child leads: its pid, kept once known, since the stray processes are looked
    // for after Qt has reaped the child itself.
    qint64 _session = 0;
    ChunkCoalescer *_chunks = nullptr;
    std::function<void()> _child_setup;
};
