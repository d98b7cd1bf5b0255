/*
 * Runs a Python program under a driver script and keeps what the driver reports about it. The
 * session goes from Idle to Starting in start, to Running at the driver's hello, then between
 * Paused and Running until the process ends. Commands leave as JSON through the channel, and
 * _handle_message sorts the answers into per-pause stores that variables and children read from.
 * Requests and answers carry the pause number, so late answers are dropped. Values of the last
 * pause are kept aside to mark what changed. The end of a run is taken from the runner, not from
 * the channel closing.
 */
#include "app/debug_session.h"

#include "app/debug_channel.h"
#include "core/runner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

// The driver is a resource of this library; a static library keeps it only when asked by name.
static void load_driver_resource()
{
    Q_INIT_RESOURCE(debugger);
}

namespace {

const char DRIVER_RESOURCE[] = ":/debug/duvo_debug.py";
const char DRIVER_FILE_NAME[] = "duvo_debug.py";

// Python starts, imports what the driver needs and says hello in well under a second; a busy
// machine gets plenty more.
constexpr int START_TIMEOUT_MS = 30000;

const char NOT_READY_MESSAGE[]
    = "Could not start the debugger: Python ended with exit code %1 before the debugger was "
      "ready.";
const char NO_ANSWER_MESSAGE[]
    = "Could not start the debugger: Python did not answer within %1 seconds.";
const char DRIVER_REFUSED_MESSAGE[] = "Could not start the debugger: %1";
const char DRIVER_WRITE_MESSAGE[]
    = "Could not start the debugger: its driver could not be written to %1.";
const char CHANNEL_MESSAGE[] = "Could not start the debugger: %1.";

// A value is known across pauses by the path of scopes and names that leads to it; these
// separators occur in no name the driver sends.
const QChar PATH_SEPARATOR(0x1f);
const QChar FRAME_SEPARATOR(0x1d);
const QString LOCALS_SCOPE = QStringLiteral("locals");
const QString GLOBALS_SCOPE = QStringLiteral("globals");

// An unknown or missing group counts as Data, so such an entry is still listed.
DebugVariable::Group group_named(const QString &name)
{
    if (name == QLatin1String("module"))
        return DebugVariable::Group::Module;
    if (name == QLatin1String("function"))
        return DebugVariable::Group::Function;
    if (name == QLatin1String("class"))
        return DebugVariable::Group::Class;
    if (name == QLatin1String("special"))
        return DebugVariable::Group::Special;
    return DebugVariable::Group::Data;
}

QList<DebugFrame> read_stack(const QJsonArray &list)
{
    QList<DebugFrame> stack;
    for (const QJsonValue &entry : list) {
        const QJsonObject frame = entry.toObject();
        stack.append({frame.value("function").toString(), frame.value("file").toString(),
                      frame.value("line").toInt(), frame.value("user").toBool(true)});
    }
    return stack;
}

} // namespace

DebugSession::DebugSession(QObject *parent)
    : QObject(parent)
    , _runner(new PythonRunner(this))
    , _channel(new DebugChannel(this))
    , _start_timer(new QTimer(this))
{
    load_driver_resource();
    _start_timer->setSingleShot(true);
    _start_timer->setInterval(START_TIMEOUT_MS);
    connect(_start_timer, &QTimer::timeout, this, [this] {
        if (_state != State::Starting)
            return;
        // The reason is only stored here; _handle_finished reports it once the process has ended.
        // The runner is stopped directly because the session's own stop would set _stop_requested,
        // and the run would then end as finished instead of failed_to_start.
        _failure = QString::fromLatin1(NO_ANSWER_MESSAGE).arg(START_TIMEOUT_MS / 1000);
        _runner->stop();
    });
    connect(_runner, &PythonRunner::output_ready, this, &DebugSession::output);
    connect(_runner, &PythonRunner::finished, this, &DebugSession::_handle_finished);
    connect(_runner, &PythonRunner::start_failed, this, &DebugSession::_handle_start_failed);
    connect(_channel, &DebugChannel::message_received, this, &DebugSession::_handle_message);
}

DebugSession::~DebugSession() = default;

void DebugSession::start(const QString &file_path, const QString &working_dir)
{
    // A call during a run is ignored without any signal.
    if (_state != State::Idle || _runner->is_running())
        return;
    _reset();
    QString error;
    const QString driver = _driver_path(&error);
    if (driver.isEmpty()) {
        // The state is still Idle at this point, so a failure here or at the channel needs nothing
        // undone and start can be called again.
        _fail_soon(QString::fromLatin1(DRIVER_WRITE_MESSAGE).arg(error));
        return;
    }
    if (!_channel->open(&error)) {
        _fail_soon(QString::fromLatin1(CHANNEL_MESSAGE).arg(error));
        return;
    }
    _state = State::Starting;
    // The order matters: the setup needs the open child end, the driver gets that end's number as
    // its first argument and the file to debug as its second, and this process lets go of the end
    // only after the launch.
    _runner->set_child_setup(_channel->child_setup());
    _runner->run_script(driver, {_channel->child_end(), file_path}, working_dir);
    _channel->release_child_end();
    _start_timer->start();
}

void DebugSession::continue_()
{
    _resume("continue");
}

void DebugSession::step_over()
{
    _resume("step_over");
}

void DebugSession::step_into()
{
    _resume("step_into");
}

void DebugSession::step_out()
{
    _resume("step_out");
}

void DebugSession::stop()
{
    if (!_runner->is_running())
        return;
    // Set before the runner is told, so that a pause arriving in between is not shown and
    // _handle_finished reports a plain end even if the driver never said hello. The state stays as
    // it is until then.
    _stop_requested = true;
    _runner->stop();
}

void DebugSession::select_frame(int index)
{
    if (_state != State::Paused || index < 0 || index >= _stack.size())
        return;
    _selected_frame = index;
    emit frame_selected(index);
    // Answers already stored for this pause are announced at once. Otherwise the frame is asked
    // for a single time, and variables_ready follows from _handle_variables; choosing the frame
    // again while waiting sends nothing more.
    if (_variables.contains(index)) {
        emit variables_ready(index);
    } else if (!_frames_asked.contains(index)) {
        _frames_asked.insert(index);
        _send_for_pause({{"command", "frame"}, {"index", index}});
    }
}

// Works like select_frame, with one request per reference. References count only within the pause
// that brought them: _clear_pause empties _reference_paths, so an old number is ignored.
void DebugSession::expand(int reference)
{
    if (_state != State::Paused || !_reference_paths.contains(reference))
        return;
    if (_children.contains(reference)) {
        emit children_ready(reference);
    } else if (!_references_asked.contains(reference)) {
        _references_asked.insert(reference);
        _send_for_pause({{"command", "expand"}, {"ref", reference}});
    }
}

void DebugSession::write_input(const QString &text)
{
    _runner->write_input(text);
}

// Stores the lines sorted, without duplicates and without numbers below 1: 7, 3, 7, 0 becomes 3,
// 7. The list replaces the file's earlier one, and an empty result removes the file's entry.
void DebugSession::set_breakpoints(const QString &file_path, const QList<int> &lines)
{
    QList<int> kept;
    for (int line : lines) {
        if (line > 0)
            kept.append(line);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    if (kept.isEmpty())
        _breakpoints.remove(file_path);
    else
        _breakpoints.insert(file_path, kept);
    // While Starting nothing is sent, because _handle_hello sends the whole store. While Idle the
    // lines just wait for the next run.
    if (_state == State::Running || _state == State::Paused)
        _send_breakpoints(file_path);
}

QList<int> DebugSession::breakpoints(const QString &file_path) const
{
    return _breakpoints.value(file_path);
}

QStringList DebugSession::breakpoint_files() const
{
    QStringList files = _breakpoints.keys();
    files.sort();
    return files;
}

bool DebugSession::is_running() const
{
    return _state != State::Idle;
}

// Returns nullptr until the frame's answer is there. The pointer leads into the stored answers,
// which _clear_pause empties, so it must not be kept past a resume or the end of the run.
const DebugVariables *DebugSession::variables(int frame) const
{
    const auto found = _variables.constFind(frame);
    return found == _variables.constEnd() ? nullptr : &*found;
}

const DebugChildren *DebugSession::children(int reference) const
{
    const auto found = _children.constFind(reference);
    return found == _children.constEnd() ? nullptr : &*found;
}

// Shared by the four ways to go on, which differ only in the command word. The state is Running
// before resumed goes out, so a receiver that asks finds the new state, and a second command
// before the next pause is ignored.
void DebugSession::_resume(const char *command)
{
    if (_state != State::Paused)
        return;
    _send_for_pause({{"command", QLatin1String(command)}});
    _clear_pause();
    _state = State::Running;
    emit resumed();
}

void DebugSession::_fail_soon(const QString &reason)
{
    // As with the runner, the caller sets up its running state after start() returns; a later
    // report takes it back to idle instead of being overwritten.
    QTimer::singleShot(0, this, [this, reason] { emit failed_to_start(reason); });
}

// Events with another name are ignored. A "failed" event only stores its text: the report waits
// for the process to end, and is made only if the session was still Starting then.
void DebugSession::_handle_message(const QJsonObject &message)
{
    const QString event = message.value("event").toString();
    if (event == QLatin1String("hello"))
        _handle_hello(message);
    else if (event == QLatin1String("paused"))
        _handle_paused(message);
    else if (event == QLatin1String("variables"))
        _handle_variables(message);
    else if (event == QLatin1String("children"))
        _handle_children(message);
    else if (event == QLatin1String("breakpoints"))
        _handle_breakpoints_applied(message);
    else if (event == QLatin1String("failed"))
        _failure
            = QString::fromLatin1(DRIVER_REFUSED_MESSAGE).arg(message.value("message").toString());
}

void DebugSession::_handle_hello(const QJsonObject &message)
{
    if (_state != State::Starting)
        return;
    _start_timer->stop();
    _state = State::Running;
    _python_version = message.value("python").toString();
    _backend = message.value("backend").toString();
    // Breakpoints go out ahead of the start command. The channel keeps the order, so the driver
    // reads them all before it is told to start the program.
    for (auto it = _breakpoints.cbegin(); it != _breakpoints.cend(); ++it)
        _send_breakpoints(it.key());
    _channel->send({{"command", "start"}});
    emit started();
}

void DebugSession::_handle_paused(const QJsonObject &message)
{
    // A pause reported just before the program was stopped, or read once it has ended, is
    // not shown.
    if (_state != State::Running || _stop_requested || _ending)
        return;
    _clear_pause();
    _pause_id = message.value("pause").toInt();
    // The values of the pause before become the ones to compare with, and the new pause fills
    // empty stores. Only one pause is remembered, so a change is always measured against the last
    // pause, not an older one.
    _previous_values = std::move(_values);
    _previous_scopes = std::move(_scopes);
    _values.clear();
    _scopes.clear();

    // Must come before the variables are read, since the scope names below are built from _stack.
    _stack = read_stack(message.value("stack").toArray());
    // Keeps the index inside the stack: with 3 frames a reported 5 becomes 2, and with an empty
    // stack it becomes 0.
    _selected_frame = std::clamp(message.value("current").toInt(), 0,
                                 std::max(0, static_cast<int>(_stack.size()) - 1));
    _pause_reason = message.value("reason").toString();
    if (message.contains("exception")) {
        const QJsonObject exception = message.value("exception").toObject();
        _exception = DebugException {exception.value("type").toString(),
                                     exception.value("message").toString()};
    }
    _state = State::Paused;

    DebugVariables shown;
    shown.locals
        = _read_variables(message.value("locals").toArray(), _locals_scope(_selected_frame));
    shown.globals
        = _read_variables(message.value("globals").toArray(), _globals_scope(_selected_frame));
    _variables.insert(_selected_frame, shown);
    _frames_asked.insert(_selected_frame);

    if (_exception)
        emit exception(_exception->type, _exception->message);
    // With an empty stack this is a default frame, so paused is still emitted.
    const DebugFrame frame = _stack.value(_selected_frame);
    emit paused(frame.file, frame.line, _stack);
    // A receiver may have resumed or stopped the program already.
    if (_state == State::Paused && _pause_id == message.value("pause").toInt())
        emit variables_ready(_selected_frame);
}

void DebugSession::_handle_variables(const QJsonObject &message)
{
    // An answer asked for in pause 4 may arrive in pause 5, where the same index can mean another
    // frame; the pause number tells them apart.
    const int frame = message.value("frame").toInt();
    if (_state != State::Paused || message.value("pause").toInt() != _pause_id || frame < 0
        || frame >= _stack.size())
        return;
    DebugVariables shown;
    shown.locals = _read_variables(message.value("locals").toArray(), _locals_scope(frame));
    shown.globals = _read_variables(message.value("globals").toArray(), _globals_scope(frame));
    _variables.insert(frame, shown);
    emit variables_ready(frame);
}

void DebugSession::_handle_children(const QJsonObject &message)
{
    const int reference = message.value("ref").toInt();
    if (_state != State::Paused || message.value("pause").toInt() != _pause_id
        || !_reference_paths.contains(reference))
        return;
    DebugChildren opened;
    // The path of the opened value serves as the scope of its items, so items of items get ever
    // longer paths and are compared between pauses like top-level names.
    opened.items
        = _read_variables(message.value("items").toArray(), _reference_paths.value(reference));
    opened.omitted = message.value("more").toInt();
    _children.insert(reference, opened);
    emit children_ready(reference);
}

// Only passes the driver's lines on; _breakpoints keeps what was asked for.
void DebugSession::_handle_breakpoints_applied(const QJsonObject &message)
{
    QList<int> lines;
    for (const QJsonValue &line : message.value("lines").toArray())
        lines.append(line.toInt());
    emit breakpoints_applied(message.value("file").toString(), lines);
}

void DebugSession::_handle_finished(int exit_code)
{
    // What the driver wrote just before its end (a refusal) may not have been read yet.
    _ending = true;
    _channel->read_available();
    _ending = false;
    _start_timer->stop();
    // Taken after the last read: a hello found there has already moved the state to Running, and
    // the run then counts as started.
    const bool never_ready = _state == State::Starting;
    const bool stopped = _stop_requested;
    // The failure and the stop flag are copied out first, so that the session is fully Idle before
    // a signal goes out and a receiver meets no leftovers of this run.
    const QString failure = _failure;
    _channel->close();
    _clear_pause();
    _state = State::Idle;
    _stop_requested = false;
    _failure.clear();
    // A stop asked for during the start is no failure and ends as finished. Otherwise a stored
    // reason, such as the timeout's, goes before the general message with the exit code.
    if (never_ready && !stopped) {
        emit failed_to_start(
            failure.isEmpty() ? QString::fromLatin1(NOT_READY_MESSAGE).arg(exit_code) : failure);
        return;
    }
    emit finished(exit_code);
}

// Flags and texts left from the attempt are cleared by _reset at the next start.
void DebugSession::_handle_start_failed(const QString &message)
{
    _start_timer->stop();
    _channel->close();
    _state = State::Idle;
    emit failed_to_start(message);
}

void DebugSession::_send_breakpoints(const QString &file_path)
{
    // A file without an entry gives an empty array, which is how the driver hears that its last
    // breakpoint was removed.
    QJsonArray lines;
    for (int line : _breakpoints.value(file_path))
        lines.append(line);
    _channel->send({{"command", "breakpoints"}, {"file", file_path}, {"lines", lines}});
}

void DebugSession::_send_for_pause(QJsonObject message)
{
    // The driver drops what was meant for an earlier pause.
    message.insert("pause", _pause_id);
    _channel->send(message);
}

// Turns the driver's entries into variables and records each under its path for the next pause. If
// the scope was also read at the last pause, a new name or a different type or value is marked as
// changed: x going from int 1 to int 2 is marked, and so is a y that was not there. In a scope not
// read then, nothing is marked, as everything would look new.
QList<DebugVariable> DebugSession::_read_variables(const QJsonArray &list, const QString &scope)
{
    const bool compare = _previous_scopes.contains(scope);
    _scopes.insert(scope);
    QList<DebugVariable> variables;
    variables.reserve(list.size());
    for (const QJsonValue &entry : list) {
        const QJsonObject item = entry.toObject();
        DebugVariable variable;
        variable.name = item.value("name").toString();
        variable.type = item.value("type").toString();
        variable.value = item.value("value").toString();
        variable.cut = item.value("cut").toBool();
        variable.reference = item.value("ref").toInt();
        variable.group = group_named(item.value("group").toString());
        const QString path = scope + PATH_SEPARATOR + variable.name;
        // The type is part of the comparison, so a value that reads the same but has another type
        // still counts as changed.
        const QString shown = variable.type + PATH_SEPARATOR + variable.value;
        if (compare) {
            const auto before = _previous_values.constFind(path);
            variable.changed = before == _previous_values.constEnd() || *before != shown;
        }
        _values.insert(path, shown);
        // Only a positive reference can be opened. Its path is kept so that expand accepts the
        // number and _handle_children can place the items under it.
        if (variable.reference > 0)
            _reference_paths.insert(variable.reference, path);
        variables.append(variable);
    }
    return variables;
}

QString DebugSession::_locals_scope(int frame) const
{
    // A frame is recognised at the next pause by the calls that lead to it.
    QString scope = LOCALS_SCOPE;
    // Joins this frame and all after it in the stack: for frames f, g, h, index 1 gives g and h.
    // Line numbers are left out, so a step within a function keeps the scope, while the same
    // function reached by other calls gets a different one.
    for (qsizetype index = frame; index < _stack.size(); ++index)
        scope
            += FRAME_SEPARATOR + _stack.at(index).function + PATH_SEPARATOR + _stack.at(index).file;
    return scope;
}

// Depends on the file alone, so frames of one file share their globals scope, and it stays the
// same from one function to the next.
QString DebugSession::_globals_scope(int frame) const
{
    return GLOBALS_SCOPE + FRAME_SEPARATOR + _stack.value(frame).file;
}

// Drops what belongs to one pause. _values and _scopes stay, because the next pause compares with
// them, and so does _pause_id.
void DebugSession::_clear_pause()
{
    _stack.clear();
    _selected_frame = 0;
    _pause_reason.clear();
    _exception.reset();
    _variables.clear();
    _children.clear();
    _frames_asked.clear();
    _references_asked.clear();
    _reference_paths.clear();
}

// Prepares for a new run, so that its first pause has nothing to compare with and marks no
// changes. The breakpoints and the written driver file are kept from run to run.
void DebugSession::_reset()
{
    _clear_pause();
    _pause_id = 0;
    _values.clear();
    _scopes.clear();
    _previous_values.clear();
    _previous_scopes.clear();
    _stop_requested = false;
    _failure.clear();
    _python_version.clear();
    _backend.clear();
}

// Writes the driver out on first use and gives the same file again on later runs. An empty result
// means failure, with the place that could not be written in error.
QString DebugSession::_driver_path(QString *error)
{
    if (!_driver_folder || !_driver_folder->isValid())
        _driver_folder = std::make_unique<QTemporaryDir>();
    // A folder of its own: the interpreter puts the driver's folder first on the module path.
    const QString path
        = QDir(_driver_folder->path()).filePath(QString::fromLatin1(DRIVER_FILE_NAME));
    if (QFile::exists(path))
        return path;
    QFile resource(QString::fromLatin1(DRIVER_RESOURCE));
    QFile driver(path);
    if (!_driver_folder->isValid() || !resource.open(QIODevice::ReadOnly)
        || !driver.open(QIODevice::WriteOnly) || driver.write(resource.readAll()) < 0
        || !driver.flush()) {
        *error = _driver_folder->isValid() ? path : QDir::tempPath();
        // A partly written file must not stay, or the existence check above would hand it out at
        // the next start.
        driver.remove();
        return {};
    }
    return path;
}
