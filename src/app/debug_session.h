#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DebugChannel;
class PythonRunner;
class QJsonArray;
class QJsonObject;
class QTemporaryDir;
class QTimer;

// One frame of the paused program's call stack; the stack lists the innermost frame first.
struct DebugFrame
{
    QString function;
    QString file;
    int line = 0;
    // False for the interpreter's library and installed packages, which stepping passes over.
    bool user_code = true;
};

// One name in a frame's variables, or one child of an opened value.
struct DebugVariable
{
    // Globals that are modules, functions, classes or __special__ names fold away.
    enum class Group { Data, Module, Function, Class, Special };

    QString name;
    QString type;
    // The value's repr, at most 200 characters; `cut` says there was more.
    QString value;
    bool cut = false;
    // Non-zero when the value opens one level further: expand(reference) fetches its children.
    // Valid until the program resumes.
    int reference = 0;
    Group group = Group::Data;
    // The value differs from the one shown at the last pause, or the name is new in a scope
    // that was shown then.
    bool changed = false;
};

struct DebugVariables
{
    QList<DebugVariable> locals;
    QList<DebugVariable> globals;
};

struct DebugChildren
{
    QList<DebugVariable> items;
    // Children not sent: a container opens with its first few hundred.
    int omitted = 0;
};

struct DebugException
{
    QString type;
    QString message;
};

Q_DECLARE_METATYPE(DebugFrame)

// Runs one file under the debugger's driver, with the interpreter Run File would use, in its
// own process group, and keeps what the paused program shows: its stack, the variables fetched
// so far and the breakpoints per file. Widget-free: views read it and call its operations.
//
// Order of signals at a pause: exception (only when an uncaught exception stopped it), paused,
// then variables_ready for the current frame. Resuming emits resumed; the end of the program
// emits finished, or failed_to_start when the driver never got going.
class DebugSession : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Starting, Running, Paused };

    explicit DebugSession(QObject *parent = nullptr);
    ~DebugSession() override;

    void start(const QString &file_path, const QString &working_dir);
    // Resuming does nothing unless the program is paused.
    void continue_();
    void step_over();
    void step_into();
    void step_out();
    // Ends the whole process group; finished follows.
    void stop();
    // Shows another frame of the stack: frame_selected, then variables_ready once they are
    // here (at once when they were fetched before at this pause).
    void select_frame(int index);
    // Fetches the children of a value: children_ready, at once when fetched before.
    void expand(int reference);
    // Text for the program's standard input, written as given (no line break is added).
    void write_input(const QString &text);

    // The lines (1-based) that stop in a file; an empty list clears the file. Sent to a
    // running program at once.
    void set_breakpoints(const QString &file_path, const QList<int> &lines);
    QList<int> breakpoints(const QString &file_path) const;
    QStringList breakpoint_files() const;

    State state() const { return _state; }
    bool is_running() const;
    bool is_paused() const { return _state == State::Paused; }

    // While paused: the stack, the frame shown, why it stopped ("breakpoint", "step",
    // "exception") and the exception that stopped it.
    const QList<DebugFrame> &stack() const { return _stack; }
    int selected_frame() const { return _selected_frame; }
    QString pause_reason() const { return _pause_reason; }
    std::optional<DebugException> current_exception() const { return _exception; }
    // Null until fetched at this pause.
    const DebugVariables *variables(int frame) const;
    const DebugChildren *children(int reference) const;

    // What the driver reported of the interpreter: its version and how it listens
    // ("monitoring" on 3.12 and later, "bdb" before).
    QString python_version() const { return _python_version; }
    QString backend() const { return _backend; }

signals:
    void started();
    void paused(const QString &file, int line, const QList<DebugFrame> &stack);
    void exception(const QString &type, const QString &message);
    void variables_ready(int frame);
    void frame_selected(int frame);
    void children_ready(int reference);
    void resumed();
    // The running program took a file's breakpoints: `lines` are where they stop, a breakpoint
    // on a line that runs nothing having moved to the next line that does.
    void breakpoints_applied(const QString &file, const QList<int> &lines);
    // The program's standard output and error, merged, chunk by chunk as Run File shows them.
    void output(const QString &text);
    void finished(int exit_code);
    // The reason, as a sentence for the user.
    void failed_to_start(const QString &reason);

private:
    void _resume(const char *command);
    void _fail_soon(const QString &reason);
    void _handle_message(const QJsonObject &message);
    void _handle_hello(const QJsonObject &message);
    void _handle_paused(const QJsonObject &message);
    void _handle_variables(const QJsonObject &message);
    void _handle_children(const QJsonObject &message);
    void _handle_breakpoints_applied(const QJsonObject &message);
    void _handle_finished(int exit_code);
    void _handle_start_failed(const QString &message);
    void _send_breakpoints(const QString &file_path);
    void _send_for_pause(QJsonObject message);
    QList<DebugVariable> _read_variables(const QJsonArray &list, const QString &scope);
    QString _locals_scope(int frame) const;
    QString _globals_scope(int frame) const;
    void _clear_pause();
    void _reset();
    QString _driver_path(QString *error);

    PythonRunner *_runner = nullptr;
    DebugChannel *_channel = nullptr;
    QTimer *_start_timer = nullptr;
    std::unique_ptr<QTemporaryDir> _driver_folder;
    State _state = State::Idle;
    bool _stop_requested = false;
    bool _ending = false;
    QString _failure;
    QString _python_version;
    QString _backend;
    QHash<QString, QList<int>> _breakpoints;

    int _pause_id = 0;
    QList<DebugFrame> _stack;
    int _selected_frame = 0;
    QString _pause_reason;
    std::optional<DebugException> _exception;
    QHash<int, DebugVariables> _variables;
    QHash<int, DebugChildren> _children;
    QSet<int> _frames_asked;
    QSet<int> _references_asked;
    // Where each reference of this pause sits, as a path of scope and names.
    QHash<int, QString> _reference_paths;
    // The values shown at this pause and the last one, by path, and the scopes they fill.
    QHash<QString, QString> _values;
    QSet<QString> _scopes;
    QHash<QString, QString> _previous_values;
    QSet<QString> _previous_scopes;
};
