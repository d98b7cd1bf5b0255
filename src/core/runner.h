#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Runs the user's file in a child Python process and reports its merged output chunk by chunk.
// At most one child exists at a time.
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
    void stop();
    void write_input(const QString &text);
    bool is_running() const;

    // The interpreter a file run in `working_dir` gets, or "" when there is none. Elsewhere than
    // on Windows: the folder's own virtual environment (.venv, then venv), the active
    // VIRTUAL_ENV, then python3 and python on the search path. On Windows the `py` launcher.
    static QString find_interpreter(const QString &working_dir);

    // The next children start as leaders of their own process group, and stop() ends the whole
    // group: what the program forked or started goes with it. (Elsewhere than on Unix, stop()
    // ends the child alone.)
    void set_own_process_group(bool own);
    // Runs in the child between fork and exec, on Unix only; it may only make calls that are
    // safe there (no allocation, no locks).
    void set_child_setup(std::function<void()> setup);

signals:
    void output_ready(const QString &text);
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
    void _kill();

    QProcess *_process = nullptr;
    bool _own_process_group = false;
    std::function<void()> _child_setup;
};
