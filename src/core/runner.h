#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

// Runs the user's file in a child Python process and reports its merged output chunk by chunk.
// At most one child exists at a time.
class PythonRunner : public QObject
{
    Q_OBJECT
public:
    explicit PythonRunner(QObject *parent = nullptr);
    ~PythonRunner() override;

    void run_file(const QString &file_path, const QString &working_dir);
    void stop();
    void write_input(const QString &text);
    bool is_running() const;

signals:
    void output_ready(const QString &text);
    void finished(int exit_code);
    // The child could not be started (no interpreter, a working folder that is gone); the
    // message says why in a sentence for the user. No `finished` follows.
    void start_failed(const QString &message);

private slots:
    void _handle_output();
    void _handle_finished(int exit_code, QProcess::ExitStatus exit_status);

private:
    QProcess *_process = nullptr;
};
