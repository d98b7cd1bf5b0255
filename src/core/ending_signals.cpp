/*
 * Carries a Unix signal into the Qt event loop over a socket pair: the handler writes the number
 * as one byte, the notifier wakes on the other end and _read_signal emits it. The pair is shared
 * by the whole file because a handler is given no object. It has to be open before the handlers
 * are installed.
 */
#include "core/ending_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
const int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// The handler may only make async-signal-safe calls: it writes the signal's number into a
// socket, and the event loop reads it from there.
int pair[2] = {-1, -1};

void on_signal(int signal)
{
    // The interrupted code may still have to read errno, which write can change.
    const int saved_errno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pair[0], &number, 1);
    errno = saved_errno;
}

void set_handler(int signal, void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
#endif

} // namespace

EndingSignals::EndingSignals(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    _notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &EndingSignals::_read_signal);
    for (int signal : ENDING_SIGNALS)
        set_handler(signal, on_signal);
#endif
}

EndingSignals::~EndingSignals()
{
#ifdef Q_OS_UNIX
    if (!_notifier)
        return;
    // The default action comes back before the descriptors close, so no later signal makes the
    // handler write to a closed one.
    for (int signal : ENDING_SIGNALS)
        set_handler(signal, SIG_DFL);
    delete _notifier;
    ::close(pair[0]);
    ::close(pair[1]);
    pair[0] = pair[1] = -1;
#endif
}

int EndingSignals::exit_status_for(int signal)
{
    return 128 + signal;
}

void EndingSignals::_read_signal()
{
#ifdef Q_OS_UNIX
    unsigned char number = 0;
    if (::read(pair[1], &number, 1) == 1)
        emit arrived(number);
#endif
}
