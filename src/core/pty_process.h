#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

// A child process on a pseudo-terminal of its own: the child leads a new session and process
// group whose controlling terminal is that pseudo-terminal, as a program started in a system
// terminal would. Output is read without blocking as it comes and kept until `read_all`; at most
// about a megabyte is held, after which the child waits on the terminal until it is taken.
// Linux and macOS; elsewhere `start` fails and `is_available` is false.
class PtyProcess : public QObject
{
    Q_OBJECT
public:
    explicit PtyProcess(QObject *parent = nullptr);
    // Ends the child's whole process group.
    ~PtyProcess() override;

    static bool is_available();

    // Starts `program` (a path, or a name looked up on the search path) with `arguments` in
    // `working_folder`, on a terminal of `rows` by `columns`. `environment` holds extra
    // "NAME=value" entries over the program's own environment, where TERM=xterm-256color and
    // COLORTERM=truecolor describe the terminal unless it names them. False when the child could
    // not be started; `error_string` then says why.
    bool start(const QString &program, const QStringList &arguments, const QString &working_folder,
               int rows, int columns, const QStringList &environment = {});
    bool is_running() const;
    qint64 process_id() const;
    QString error_string() const;

    void write(const QByteArray &bytes);
    // Everything read from the terminal since the last call.
    QByteArray read_all();
    qint64 bytes_available() const;
    // Tells the terminal, and through it the child's foreground group, its new size.
    void resize(int rows, int columns);
    // Types the terminal's interrupt character, so the line discipline signals the foreground
    // group as Ctrl+C does in a system terminal. True when the terminal signals and throws away
    // the output it holds, as it does unless the program changed its settings; output read but
    // not yet taken is then dropped as well.
    bool interrupt();
    // Kills the child's whole process group at once and waits for the child. No `finished`
    // follows; output not yet taken is dropped.
    void end_group();

signals:
    // New output is waiting in `read_all`.
    void ready_read();
    // The child has ended and its last output has been read. `signal_number` is the signal that
    // ended it, or 0 after a normal exit.
    void finished(int exit_code, int signal_number);

private:
    void _read_from_terminal();
    void _write_to_terminal();
    void _check_exit();
    void _reap(int status);
    void _close_terminal();

    int _master = -1;
    qint64 _pid = 0;
    int _exit_watch = -1;
    // The terminal's other side is closed: nothing more will come, however often it is read.
    bool _hung_up = false;
    QSocketNotifier *_output_notifier = nullptr;
    QSocketNotifier *_input_notifier = nullptr;
    QSocketNotifier *_exit_notifier = nullptr;
    QTimer *_exit_poll = nullptr;
    QByteArray _buffer;
    QByteArray _pending_input;
    QString _error;
};
