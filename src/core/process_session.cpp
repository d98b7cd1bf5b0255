#include "core/process_session.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// Killed processes leave the listing only once the signal has been delivered; ending a session
// waits for that at most this long, so one stuck in the kernel cannot hold the window.
constexpr int END_SESSION_WAIT_MS = 250;
constexpr unsigned long RESCAN_PAUSE_US = 500;

struct ProcessState
{
    long session = -1;
    char state = '?';
};

// The session and state fields of /proc/<pid>/stat: "pid (name) state ppid pgrp session ...",
// where the name may itself hold blanks and parentheses.
std::optional<ProcessState> read_process_state(long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[512];
    const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (size <= 0)
        return std::nullopt;
    buffer[size] = '\0';
    const char *name_end = std::strrchr(buffer, ')');
    if (!name_end)
        return std::nullopt;
    ProcessState result;
    long parent = 0;
    long group = 0;
    if (std::sscanf(name_end + 1, " %c %ld %ld %ld", &result.state, &parent, &group,
                    &result.session)
        != 4)
        return std::nullopt;
    return result;
}

std::vector<long> session_members(long session)
{
    std::vector<long> members;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return members;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::optional<ProcessState> state = read_process_state(pid);
        if (state && state->session == session && state->state != 'Z' && state->state != 'X')
            members.push_back(pid);
    }
    ::closedir(proc);
    return members;
}

// Sends SIGKILL to `pid` only if it still is a member of `session`: through a pidfd the check and
// the signal reach the same process, even if the number was given to a new one in between.
void kill_member(long pid, long session)
{
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        const std::optional<ProcessState> state = read_process_state(pid);
        if (state && state->session == session)
            ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
        ::close(pidfd);
        return;
    }
#endif
    ::kill(pid_t(pid), SIGKILL);
}
#endif

} // namespace

void start_in_own_session(QProcess *process, const std::function<void()> &child_setup)
{
#ifdef Q_OS_UNIX
    process->setChildProcessModifier([child_setup] {
        ::setsid();
        if (child_setup)
            child_setup();
    });
#else
    Q_UNUSED(process);
    Q_UNUSED(child_setup);
#endif
}

int end_session(qint64 session_id)
{
    if (session_id <= 0)
        return 0;
#if defined(Q_OS_LINUX)
    std::set<long> ended;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool found_new = false;
        const std::vector<long> members = session_members(long(session_id));
        for (const long pid : members) {
            if (ended.insert(pid).second)
                found_new = true;
            kill_member(pid, long(session_id));
        }
        // Done once a listing shows no one; the members found again were killed already and are
        // on their way out, unless the session forked faster than it was ended.
        if (members.empty() || (!found_new && clock.elapsed() > END_SESSION_WAIT_MS))
            break;
        if (!found_new)
            QThread::usleep(RESCAN_PAUSE_US);
    }
    return int(ended.size());
#elif defined(Q_OS_UNIX)
    // Without a process listing only the session's first group is reached, and how many it held
    // is unknown.
    return ::killpg(pid_t(session_id), SIGKILL) == 0 ? 1 : 0;
#else
    return 0;
#endif
}
