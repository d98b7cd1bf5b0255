#pragma once

#include <QStringList>
#include <QWidget>

class PtyProcess;
class TerminalView;

// The Shell tab: a live Python interpreter in a terminal. When the interpreter ends (Ctrl+D,
// exit()) the tab says so and Enter starts a new one; an interpreter that cannot start is
// reported in red with the reason, and Enter tries again. The session's whole process group is
// ended on restart and when the panel goes.
class ShellPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ShellPanel(QWidget *parent = nullptr);
    ~ShellPanel() override;

    // False where there are no pseudo-terminals (Windows); every start then fails.
    static bool is_available();

    // Ends the session that runs, if any, and starts `interpreter_path` with `arguments` in
    // `working_folder`.
    void start(const QString &interpreter_path, const QStringList &arguments,
               const QString &working_folder);
    // The interpreter Run File uses in this folder, on its own.
    void start_session(const QString &working_folder);
    // The interpreter with -i on the file: what the program leaves behind stays to inspect.
    void run_file(const QString &file_path, const QString &working_folder);
    // A fresh session of the last interpreter in the last folder, with nothing run first.
    void restart();

    bool is_running() const;
    // A session was started at least once, whatever became of it.
    bool has_started() const { return _started; }
    QString working_folder() const { return _working_folder; }
    TerminalView *view() const { return _view; }
    void set_terminal_font(const QFont &font);
    void focus_input();

signals:
    void minimize_requested();
    void maximize_requested();
    // The interpreter ended by itself; not sent for a restart.
    void session_ended(int exit_code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _on_finished(int exit_code);
    void _show_end();
    void _show_failure(const QString &reason);

    TerminalView *_view = nullptr;
    PtyProcess *_process = nullptr;
    QString _interpreter;
    QString _working_folder;
    bool _started = false;
    // The session has ended or failed to start: Enter starts a new one.
    bool _waiting_for_enter = false;
};
