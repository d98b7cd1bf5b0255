#pragma once

#include <QProcess>
#include <QWidget>

class InlineInputOutput;

// The Terminal tab: one shell line at a time behind a green prompt, each run by `bash -c` in the
// panel's working folder.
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

signals:
    void minimize_requested();
    void maximize_requested();

private slots:
    void _on_input_submitted(const QString &text);
    void _handle_output();
    void _handle_finished(int exit_code, QProcess::ExitStatus exit_status);

private:
    bool _command_running() const;
    void _show_prompt();
    void _report_start_failure(const QString &message);
    void _return_to_prompt();

    InlineInputOutput *_output = nullptr;
    QProcess *_process = nullptr;
    QString _working_dir;
};
