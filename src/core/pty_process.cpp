#include "core/pty_process.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#endif
#endif

#include <vector>

namespace {

// The terminal this process pretends to be, for programs that look TERM up in terminfo.
const char TERMINAL_TYPE[] = "TERM=xterm-256color";
const char COLOUR_DEPTH[] = "COLORTERM=truecolor";

// Output held for the reader before the child is made to wait on a full terminal.
constexpr qsizetype MAX_BUFFERED = 1024 * 1024;
// What one wake-up reads before letting the event loop turn, so keys and painting go on.
constexpr qsizetype READ_BUDGET = 256 * 1024;
// What is still read from a terminal after its child has ended (a grandchild may keep writing).
constexpr qsizetype FINAL_READ_LIMIT = 1024 * 1024;
constexpr int EXIT_POLL_MS = 50;
// How long end_group waits for the killed child before leaving it to the system.
constexpr int KILL_WAIT_MS = 3000;
constexpr int KILL_WAIT_STEP_US = 1000;
constexpr char DEFAULT_INTERRUPT = 0x03;

#ifndef Q_OS_WIN
// What the child reports on the status pipe when a step before exec fails.
struct ChildFailure
{
    int step;
    int error;
};
enum ChildStep { STEP_TERMINAL = 1, STEP_FOLDER, STEP_EXEC };

const char FOLDER_MISSING[] = "the folder %1 does not exist";
const char PROGRAM_NOT_FOUND[] = "%1 was not found on the search path";
const char TERMINAL_FAILED[] = "no pseudo-terminal could be opened: %1";
const char FORK_FAILED[] = "no process could be created: %1";
const char FOLDER_FAILED[] = "could not enter the folder %1: %2";
const char EXEC_FAILED[] = "could not run %1: %2";
const char ALREADY_RUNNING[] = "a program is already running on this terminal";

QString system_error(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool set_flags(int fd, int fd_flags, int status_flags)
{
    const int fd_old = fcntl(fd, F_GETFD);
    const int status_old = fcntl(fd, F_GETFL);
    return fd_old >= 0 && status_old >= 0 && fcntl(fd, F_SETFD, fd_old | fd_flags) == 0
        && fcntl(fd, F_SETFL, status_old | status_flags) == 0;
}

void write_all_or_fail(int fd, const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= size_t(written);
    }
}

// In the child between fork and exec only async-signal-safe calls are made.
[[noreturn]] void fail_in_child(int status_fd, int step)
{
    const ChildFailure failure {step, errno};
    write_all_or_fail(status_fd, &failure, sizeof failure);
    _exit(127);
}

std::vector<char *> pointers_to(std::vector<QByteArray> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (QByteArray &string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<QByteArray> child_environment(const QStringList &extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *entry : {TERMINAL_TYPE, COLOUR_DEPTH}) {
        const QString text = QString::fromLatin1(entry);
        environment.insert(text.section('=', 0, 0), text.section('=', 1));
    }
    for (const QString &entry : extra) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    std::vector<QByteArray> strings;
    for (const QString &entry : environment.toStringList())
        strings.push_back(entry.toLocal8Bit());
    return strings;
}

QString resolve_program(const QString &program)
{
    if (program.contains('/'))
        return QFileInfo(program).absoluteFilePath();
    return QStandardPaths::findExecutable(program);
}
#endif

} // namespace

PtyProcess::PtyProcess(QObject *parent) : QObject(parent) { }

PtyProcess::~PtyProcess()
{
    end_group();
}

bool PtyProcess::is_available()
{
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

#ifdef Q_OS_WIN

bool PtyProcess::start(const QString &, const QStringList &, const QString &, int, int,
                       const QStringList &)
{
    _error = QStringLiteral("pseudo-terminals are not available on Windows");
    return false;
}
bool PtyProcess::is_running() const
{
    return false;
}
void PtyProcess::write(const QByteArray &) { }
void PtyProcess::resize(int, int) { }
bool PtyProcess::interrupt()
{
    return false;
}
void PtyProcess::end_group() { }
void PtyProcess::_read_from_terminal() { }
void PtyProcess::_write_to_terminal() { }
void PtyProcess::_check_exit() { }
void PtyProcess::_reap(int) { }
void PtyProcess::_close_terminal() { }

#else

bool PtyProcess::start(const QString &program, const QStringList &arguments,
                       const QString &working_folder, int rows, int columns,
                       const QStringList &environment)
{
    if (is_running()) {
        _error = QString::fromLatin1(ALREADY_RUNNING);
        return false;
    }
    _close_terminal();
    _buffer.clear();
    _error.clear();
    _hung_up = false;

    if (!working_folder.isEmpty() && !QFileInfo(working_folder).isDir()) {
        _error = QString::fromLatin1(FOLDER_MISSING).arg(working_folder);
        return false;
    }
    const QString path = resolve_program(program);
    if (path.isEmpty()) {
        _error = QString::fromLatin1(PROGRAM_NOT_FOUND).arg(program);
        return false;
    }

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        _error = QString::fromLatin1(TERMINAL_FAILED).arg(system_error(errno));
        return false;
    }
    char slave_name[256] = {};
#ifdef Q_OS_LINUX
    const bool named = ptsname_r(master, slave_name, sizeof slave_name) == 0;
#else
    const char *name = ptsname(master);
    const bool named = name && std::strlen(name) < sizeof slave_name;
    if (named)
        std::strcpy(slave_name, name);
#endif
    if (grantpt(master) != 0 || unlockpt(master) != 0 || !named
        || !set_flags(master, FD_CLOEXEC, O_NONBLOCK)) {
        _error = QString::fromLatin1(TERMINAL_FAILED).arg(system_error(errno));
        ::close(master);
        return false;
    }
    winsize size {};
    size.ws_row = static_cast<unsigned short>(qMax(1, rows));
    size.ws_col = static_cast<unsigned short>(qMax(1, columns));
    ioctl(master, TIOCSWINSZ, &size);

    // Everything the child needs is made ready here: after fork it may not allocate.
    const QByteArray program_path = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(working_folder);
    std::vector<QByteArray> argument_strings {program_path};
    for (const QString &argument : arguments)
        argument_strings.push_back(argument.toLocal8Bit());
    std::vector<char *> argv = pointers_to(argument_strings);
    std::vector<QByteArray> environment_strings = child_environment(environment);
    std::vector<char *> envp = pointers_to(environment_strings);
    const long open_max = sysconf(_SC_OPEN_MAX);
    const int last_fd = open_max > 0 && open_max < 65536 ? int(open_max) : 65536;

    int status_pipe[2];
    if (pipe(status_pipe) != 0 || !set_flags(status_pipe[0], FD_CLOEXEC, 0)
        || !set_flags(status_pipe[1], FD_CLOEXEC, 0)) {
        _error = QString::fromLatin1(FORK_FAILED).arg(system_error(errno));
        ::close(master);
        return false;
    }

    const pid_t pid = fork();
    if (pid < 0) {
        _error = QString::fromLatin1(FORK_FAILED).arg(system_error(errno));
        ::close(master);
        ::close(status_pipe[0]);
        ::close(status_pipe[1]);
        return false;
    }
    if (pid == 0) {
        int status_fd = status_pipe[1];
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        // The program starts with no handler or ignored signal of ours (an ignored SIGINT
        // would make Ctrl+C do nothing in the interpreter).
        struct sigaction default_action
        {
        };
        default_action.sa_handler = SIG_DFL;
        for (int signal_number = 1; signal_number < NSIG; ++signal_number)
            sigaction(signal_number, &default_action, nullptr);
        if (setsid() < 0)
            fail_in_child(status_fd, STEP_TERMINAL);
        const int slave = ::open(slave_name, O_RDWR);
        if (slave < 0)
            fail_in_child(status_fd, STEP_TERMINAL);
        // Opening it made it the controlling terminal on Linux; BSD and macOS want the ioctl.
        ioctl(slave, TIOCSCTTY, 0);
        if (dup2(slave, STDIN_FILENO) < 0 || dup2(slave, STDOUT_FILENO) < 0
            || dup2(slave, STDERR_FILENO) < 0)
            fail_in_child(status_fd, STEP_TERMINAL);
        // Nothing of this program's own descriptors reaches the child; the status pipe moves
        // to the first free number so that everything above it can go in one call.
        const int kept_fd = STDERR_FILENO + 1;
        if (status_fd != kept_fd) {
            if (dup2(status_fd, kept_fd) < 0)
                fail_in_child(status_fd, STEP_TERMINAL);
            status_fd = kept_fd;
        }
        fcntl(status_fd, F_SETFD, FD_CLOEXEC);
#if defined(Q_OS_LINUX) && defined(SYS_close_range)
        if (syscall(SYS_close_range, kept_fd + 1, ~0U, 0) != 0)
#endif
        {
            for (int fd = kept_fd + 1; fd < last_fd; ++fd)
                ::close(fd);
        }
        if (!folder.isEmpty() && chdir(folder.constData()) != 0)
            fail_in_child(status_fd, STEP_FOLDER);
        execve(program_path.constData(), argv.data(), envp.data());
        fail_in_child(status_fd, STEP_EXEC);
    }

    ::close(status_pipe[1]);
    ChildFailure failure {};
    ssize_t got;
    do {
        got = ::read(status_pipe[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(status_pipe[0]);
    if (got == ssize_t(sizeof failure)) {
        // The pipe closed on exec unless a step failed; then the child has already exited.
        waitpid(pid, nullptr, 0);
        ::close(master);
        const QString reason = system_error(failure.error);
        if (failure.step == STEP_FOLDER)
            _error = QString::fromLatin1(FOLDER_FAILED).arg(working_folder, reason);
        else if (failure.step == STEP_EXEC)
            _error = QString::fromLatin1(EXEC_FAILED).arg(path, reason);
        else
            _error = QString::fromLatin1(TERMINAL_FAILED).arg(reason);
        return false;
    }

    _master = master;
    _pid = pid;
    _output_notifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(_output_notifier, &QSocketNotifier::activated, this, &PtyProcess::_read_from_terminal);
#if defined(Q_OS_LINUX) && defined(SYS_pidfd_open)
    _exit_watch = int(syscall(SYS_pidfd_open, pid, 0));
    if (_exit_watch >= 0) {
        fcntl(_exit_watch, F_SETFD, FD_CLOEXEC);
        _exit_notifier = new QSocketNotifier(_exit_watch, QSocketNotifier::Read, this);
        connect(_exit_notifier, &QSocketNotifier::activated, this, &PtyProcess::_check_exit);
    }
#endif
    if (_exit_watch < 0) {
        // Without a descriptor to wait on, the child's end is looked for now and then.
        _exit_poll = new QTimer(this);
        _exit_poll->setInterval(EXIT_POLL_MS);
        connect(_exit_poll, &QTimer::timeout, this, &PtyProcess::_check_exit);
        _exit_poll->start();
    }
    return true;
}

bool PtyProcess::is_running() const
{
    return _pid > 0;
}

void PtyProcess::write(const QByteArray &bytes)
{
    if (_master < 0)
        return;
    _pending_input += bytes;
    _write_to_terminal();
}

void PtyProcess::_write_to_terminal()
{
    qsizetype sent = 0;
    while (_master >= 0 && sent < _pending_input.size()) {
        const ssize_t written = ::write(_master, _pending_input.constData() + sent,
                                        size_t(_pending_input.size() - sent));
        if (written > 0)
            sent += written;
        else if (!(written < 0 && errno == EINTR))
            break;
    }
    _pending_input.remove(0, sent);
    // A terminal whose program reads nothing takes a few kilobytes; the rest goes when it reads.
    if (!_pending_input.isEmpty() && _master >= 0 && !_input_notifier) {
        _input_notifier = new QSocketNotifier(_master, QSocketNotifier::Write, this);
        connect(_input_notifier, &QSocketNotifier::activated, this,
                &PtyProcess::_write_to_terminal);
    }
    if (_input_notifier)
        _input_notifier->setEnabled(!_pending_input.isEmpty());
}

void PtyProcess::resize(int rows, int columns)
{
    if (_master < 0)
        return;
    winsize size {};
    size.ws_row = static_cast<unsigned short>(qMax(1, rows));
    size.ws_col = static_cast<unsigned short>(qMax(1, columns));
    ioctl(_master, TIOCSWINSZ, &size);
}

bool PtyProcess::interrupt()
{
    if (_master < 0)
        return false;
    char interrupt_character = DEFAULT_INTERRUPT;
    termios settings {};
    const bool known = tcgetattr(_master, &settings) == 0;
    if (known && settings.c_cc[VINTR] != _POSIX_VDISABLE)
        interrupt_character = char(settings.c_cc[VINTR]);
    write(QByteArray(1, interrupt_character));
    // The line discipline throws away the output it still holds; what was read but not yet
    // taken goes the same way.
    const bool flushes = known && (settings.c_lflag & ISIG) && !(settings.c_lflag & NOFLSH);
    if (flushes)
        read_all();
    return flushes;
}

void PtyProcess::end_group()
{
    if (_pid > 0) {
        const pid_t pid = pid_t(_pid);
        // The child may not have made its group yet; then only the child itself is there.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        for (int waited_us = 0; waited_us < KILL_WAIT_MS * 1000; waited_us += KILL_WAIT_STEP_US) {
            const pid_t ended = waitpid(pid, nullptr, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR))
                break;
            usleep(KILL_WAIT_STEP_US);
        }
        _pid = 0;
    }
    _close_terminal();
    _buffer.clear();
}

void PtyProcess::_read_from_terminal()
{
    if (_master < 0)
        return;
    const qsizetype before = _buffer.size();
    const qsizetype limit = _pid > 0 ? READ_BUDGET : FINAL_READ_LIMIT;
    bool closed = false;
    char chunk[65536];
    while (_buffer.size() - before < limit) {
        if (_pid > 0 && _buffer.size() >= MAX_BUFFERED) {
            // Taken up again by read_all.
            _output_notifier->setEnabled(false);
            break;
        }
        const ssize_t got = ::read(_master, chunk, sizeof chunk);
        if (got > 0) {
            _buffer.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // EIO: every descriptor of the terminal's other side is closed.
        closed = got == 0 || errno != EAGAIN;
        break;
    }
    if (closed && _output_notifier) {
        _hung_up = true;
        _output_notifier->setEnabled(false);
    }
    if (_buffer.size() > before)
        emit ready_read();
    if (closed && _pid > 0)
        _check_exit();
}

void PtyProcess::_check_exit()
{
    if (_pid <= 0)
        return;
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(pid_t(_pid), &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == pid_t(_pid))
        _reap(status);
    else if (ended < 0)
        _reap(0);
}

void PtyProcess::_reap(int status)
{
    _pid = 0;
    // What the child wrote just before it ended is still in the terminal.
    _read_from_terminal();
    _close_terminal();
    const int signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + signal_number;
    emit finished(exit_code, signal_number);
}

void PtyProcess::_close_terminal()
{
    // This may run inside a notifier's own signal: the notifiers go later, their descriptors now.
    for (QSocketNotifier *notifier : {_output_notifier, _input_notifier, _exit_notifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    _output_notifier = _input_notifier = _exit_notifier = nullptr;
    if (_exit_poll) {
        _exit_poll->stop();
        _exit_poll->deleteLater();
        _exit_poll = nullptr;
    }
    if (_exit_watch >= 0)
        ::close(_exit_watch);
    _exit_watch = -1;
    if (_master >= 0)
        ::close(_master);
    _master = -1;
    _pending_input.clear();
}

#endif

QByteArray PtyProcess::read_all()
{
    QByteArray taken;
    taken.swap(_buffer);
    if (_output_notifier && !_hung_up)
        _output_notifier->setEnabled(true);
    return taken;
}

qint64 PtyProcess::bytes_available() const
{
    return _buffer.size();
}

qint64 PtyProcess::process_id() const
{
    return _pid;
}

QString PtyProcess::error_string() const
{
    return _error;
}
