#include "core/runner.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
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

// A virtual environment inside the working folder wins, as it is the project's own.
const char *const PROJECT_VENV_PYTHONS[] = {".venv/bin/python", "venv/bin/python"};

// How long the destructor waits for a killed child to be reaped.
constexpr int KILL_WAIT_MS = 3000;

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

PythonRunner::PythonRunner(QObject *parent) : QObject(parent) { }

PythonRunner::~PythonRunner()
{
    if (!_process)
        return;
    // Nothing may reach this half-destroyed runner while the child is put down.
    _process->disconnect(this);
    if (_process->state() != QProcess::NotRunning) {
        _kill();
        _process->waitForFinished(KILL_WAIT_MS);
    }
    delete _process;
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
    auto *process = new QProcess;
    _process = process;
    process->setWorkingDirectory(working_dir);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, &PythonRunner::_handle_output);
    connect(process, &QProcess::finished, this, &PythonRunner::_handle_finished);
#ifdef Q_OS_UNIX
    if (_own_process_group || _child_setup) {
        process->setChildProcessModifier([own_group = _own_process_group, setup = _child_setup] {
            if (own_group)
                ::setpgid(0, 0);
            if (setup)
                setup();
        });
    }
#endif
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
}

void PythonRunner::stop()
{
    if (is_running())
        _kill();
}

void PythonRunner::set_own_process_group(bool own)
{
    _own_process_group = own;
}

void PythonRunner::set_child_setup(std::function<void()> setup)
{
    _child_setup = std::move(setup);
}

void PythonRunner::_kill()
{
#ifdef Q_OS_UNIX
    // The group is the child's pid; before the child has made it, the group kill finds nothing
    // and the kill below still ends the child.
    const qint64 pid = _process->processId();
    if (_own_process_group && pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
    _process->kill();
}

void PythonRunner::write_input(const QString &text)
{
    if (text.isEmpty() || !is_running())
        return;
    _process->write(text.toUtf8());
}

bool PythonRunner::is_running() const
{
    return _process && _process->state() != QProcess::NotRunning;
}

void PythonRunner::_handle_output()
{
    if (!_process)
        return;
    const QByteArray bytes = _process->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    // Each chunk stands alone: a character split across two reads becomes replacement
    // characters rather than being held back.
    emit output_ready(QString::fromUtf8(bytes));
}

void PythonRunner::_handle_finished(int exit_code, QProcess::ExitStatus)
{
    QProcess *ended = _process;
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
