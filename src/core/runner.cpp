#include "core/runner.h"

#include "core/chunk_coalescer.h"
#include "core/process_session.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

#ifdef Q_OS_WIN
const char NO_INTERPRETER_MESSAGE[]
    = "Could not start Python: the py command was not found on the search path.";
#else
const char NO_INTERPRETER_MESSAGE[]
    = "Could not start Python: no interpreter (python3 or python) was found on the search path.";
#endif
const char MISSING_FOLDER_MESSAGE[] = "Could not start the program: the folder %1 does not exist.";
const char START_ERROR_MESSAGE[] = "Could not start the program with %1: %2";
const char ONE_STRAY_PROCESS_LINE[] = "Ended 1 process that the program had left running.\n";
const char STRAY_PROCESSES_LINE[] = "Ended %1 processes that the program had left running.\n";

// A virtual environment inside the working folder wins, as it is the project's own.
const char *const PROJECT_VENV_PYTHONS[] = {".venv/bin/python", "venv/bin/python"};

// How long the destructor waits for a killed child to be reaped.
constexpr int KILL_WAIT_MS = 3000;

#ifdef Q_OS_LINUX
// What the pipe of the child's output holds: with the default 64 KiB a program that floods it
// waits for the window at every read, with this it runs on while the window shows what came
// before. One read of it never brings more than one chunk, so the output the window has not shown
// yet stays bounded however far the program is ahead.
constexpr int OUTPUT_PIPE_BYTES = int(ChunkCoalescer::MAX_CHUNK_BYTES);
#endif

// Runs in the child, after its standard streams are in place and before the program starts.
void widen_output_pipe()
{
#ifdef Q_OS_LINUX
    // A refusal (a lower system limit) leaves the pipe as it was.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, OUTPUT_PIPE_BYTES);
#endif
}

bool is_executable_file(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool folder_is_missing(const QString &working_dir)
{
    // An empty folder means "the current one", which always exists.
    return !working_dir.isEmpty() && !QFileInfo(working_dir).isDir();
}

} // namespace

PythonRunner::PythonRunner(QObject *parent) : QObject(parent), _chunks(new ChunkCoalescer(this))
{
    connect(_chunks, &ChunkCoalescer::chunk_ready, this, &PythonRunner::_emit_chunk);
}

PythonRunner::~PythonRunner()
{
    // Nothing may reach this half-destroyed runner while the child is put down.
    _chunks->disconnect(this);
    // The child and whatever it started go with the runner, also what it left behind after its
    // own end.
    end_session(_session);
    if (!_process)
        return;
    _process->disconnect(this);
    if (_process->state() != QProcess::NotRunning) {
        _process->kill();
        _process->waitForFinished(KILL_WAIT_MS);
    }
    delete _process;
}

QString PythonRunner::stray_processes_line(int count)
{
    return count == 1 ? QString::fromLatin1(ONE_STRAY_PROCESS_LINE)
                      : QString::fromLatin1(STRAY_PROCESSES_LINE).arg(count);
}

QString PythonRunner::find_interpreter(const QString &working_dir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(working_dir);
    return QStandardPaths::findExecutable(QStringLiteral("py"));
#else
    const QDir folder(working_dir);
    for (const char *relative : PROJECT_VENV_PYTHONS) {
        const QString candidate = folder.filePath(QString::fromLatin1(relative));
        if (is_executable_file(candidate))
            return candidate;
    }
    const QString active_venv = qEnvironmentVariable("VIRTUAL_ENV");
    if (!active_venv.isEmpty()) {
        const QString candidate = QDir(active_venv).filePath(QStringLiteral("bin/python"));
        if (is_executable_file(candidate))
            return candidate;
    }
    for (const char *name : {"python3", "python"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
#endif
}

void PythonRunner::run_file(const QString &file_path, const QString &working_dir)
{
    run_script(file_path, {}, working_dir);
}

void PythonRunner::run_script(const QString &script_path, const QStringList &arguments,
                              const QString &working_dir)
{
    if (is_running())
        return;

    if (folder_is_missing(working_dir)) {
        _report_start_failure(QString::fromLatin1(MISSING_FOLDER_MESSAGE).arg(working_dir));
        return;
    }
    const QString interpreter = find_interpreter(working_dir);
    if (interpreter.isEmpty()) {
        _report_start_failure(QString::fromLatin1(NO_INTERPRETER_MESSAGE));
        return;
    }

    // A child that ended without Qt reporting either end or failure is let go here.
    if (_process)
        _process->deleteLater();
    _session = 0;
    _chunks->clear();
    auto *process = new QProcess;
    _process = process;
    process->setWorkingDirectory(working_dir);
    process->setProcessChannelMode(QProcess::MergedChannels);
    start_in_own_session(process, [setup = _child_setup] {
        widen_output_pipe();
        if (setup)
            setup();
    });
    connect(process, &QProcess::started, this, [this, process] {
        if (process == _process)
            _session = process->processId();
    });
    connect(process, &QProcess::readyReadStandardOutput, this, &PythonRunner::_handle_output);
    connect(process, &QProcess::finished, this, &PythonRunner::_handle_finished);
    connect(
        process, &QProcess::errorOccurred, this,
        [this, process, interpreter, working_dir](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart || process != _process)
                return;
            const QString message = folder_is_missing(working_dir)
                ? QString::fromLatin1(MISSING_FOLDER_MESSAGE).arg(working_dir)
                : QString::fromLatin1(START_ERROR_MESSAGE).arg(interpreter, process->errorString());
            _process = nullptr;
            // The failure may be reported from inside start(); the object must outlive it.
            process->deleteLater();
            _report_start_failure(message);
        });
    process->start(interpreter, QStringList {script_path} + arguments);
    if (_process == process && process->processId() > 0)
        _session = process->processId();
}

void PythonRunner::stop()
{
    if (!is_running())
        return;
    // Before the child has started there is no session yet; Qt's own kill covers that moment.
    if (!end_session(_session))
        _process->kill();
}

void PythonRunner::set_child_setup(std::function<void()> setup)
{
    _child_setup = std::move(setup);
}

void PythonRunner::write_input(const QString &text)
{
    if (text.isEmpty() || !is_running())
        return;
    _process->write(text.toUtf8());
}

void PythonRunner::close_input()
{
    if (is_running())
        _process->closeWriteChannel();
}

bool PythonRunner::is_running() const
{
    return _process && _process->state() != QProcess::NotRunning;
}

void PythonRunner::_handle_output()
{
    if (!_process)
        return;
    _chunks->add(_process->readAllStandardOutput());
}

void PythonRunner::_emit_chunk(const QByteArray &bytes)
{
    // Bytes that are not UTF-8 become replacement characters; a character cut by a read was
    // kept whole by the coalescer.
    emit output_ready(QString::fromUtf8(bytes));
}

void PythonRunner::_handle_finished(int exit_code, QProcess::ExitStatus exit_status)
{
    QProcess *ended = _process;
    const qint64 session = _session;
    if (ended)
        _chunks->add(ended->readAllStandardOutput());
    _chunks->flush();
    // A stopped child's session was ended with it; after its own end, what it left behind is
    // ended here and counted. Once its members are gone the number may be given to another
    // session, so it is not used again.
    const int strays = end_session(session);
    if (_session == session)
        _session = 0;
    if (strays > 0 && exit_status == QProcess::NormalExit)
        emit stray_processes_ended(strays);
    emit finished(exit_code);
    // A receiver may already have started the next run; only the ended child is dropped, and
    // only once its own signal has returned.
    if (_process == ended)
        _process = nullptr;
    if (ended)
        ended->deleteLater();
}

void PythonRunner::_report_start_failure(const QString &message)
{
    // The caller of run_file sets up its running state after the call returns; reporting later
    // lets the failure take it back to idle instead of being overwritten.
    QTimer::singleShot(0, this, [this, message] { emit start_failed(message); });
}
