#pragma once

#include <QProcess>
#include <QWidget>

class ChunkCoalescer;
class InlineInputOutput;

// The Terminal tab: one shell line at a time behind a green prompt, each run by `bash -c` in the
// panel's working folder and in a session of its own, so Ctrl+C ends all it started and a program
// that asks on a terminal fails at once instead of waiting unseen.
class TerminalPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TerminalPanel(QWidget *parent = nullptr);
    ~TerminalPanel() override;

    void set_working_directory(const QString &path);
    void _run_command(const QString &command);
    void stop();
    void focus_input();

    const QString &working_directory() const { return _working_dir; }

signals:
    void minimize_requested();
    void maximize_requested();
    // A command line ended (by itself or by Ctrl+C), right before the next prompt shows.
    void command_finished(int exit_code);
    // A click on a `PATH:N:` or traceback line: PATH made absolute from the working folder.
    void source_link_activated(const QString &path, int line);

private slots:
    void _on_input_submitted(const QString &text);
    void _on_end_of_input();
    void _handle_output();
    void _show_chunk(const QByteArray &bytes);
    void _handle_finished(int exit_code, QProcess::ExitStatus exit_status);

private:
    bool _command_running() const;
    void _show_prompt();
    void _report_start_failure(const QString &message);
    void _return_to_prompt();
    void _end_command();

    InlineInputOutput *_output = nullptr;
    QProcess *_process = nullptr;
    // The session the running line leads (its shell's pid); 0 when none.
    qint64 _session = 0;
    ChunkCoalescer *_chunks = nullptr;
    QString _working_dir;
};
