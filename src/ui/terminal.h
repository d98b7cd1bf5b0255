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

private:
    InlineInputOutput *_output = nullptr;
    QProcess *_process = nullptr;
    QString _working_dir;
};
