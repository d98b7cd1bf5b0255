/*
 * Carries JSON objects, one per line, between this process and a child over a socket pair. A sent
 * object is queued as a line and written as far as the socket takes it, and the write notifier
 * finishes the rest; arriving bytes are collected, cut at newlines and emitted as objects. After
 * open, the caller takes child_setup and child_end, starts the child, and only then calls
 * release_child_end. Where there is no Unix socket pair, open fails and nothing is sent or read.
 */
#include "app/debug_channel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// EAGAIN and EWOULDBLOCK are the same number on Linux and may differ elsewhere.
bool would_block(int error)
{
#if EAGAIN == EWOULDBLOCK
    return error == EAGAIN;
#else
    return error == EAGAIN || error == EWOULDBLOCK;
#endif
}

constexpr qsizetype READ_CHUNK = 65536;

#ifndef Q_OS_UNIX
const char UNAVAILABLE_MESSAGE[] = "this system offers no channel to the debugger";
#else
// Neither end may leak into programs started meanwhile (the terminal's commands, a Run File).
bool close_on_exec(int fd)
{
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

int send_flags()
{
#ifdef MSG_NOSIGNAL
    // A child that has gone must not take Duvo with it through SIGPIPE.
    return MSG_NOSIGNAL;
#else
    return 0;
#endif
}
#endif

} // namespace

DebugChannel::DebugChannel(QObject *parent) : QObject(parent) { }

DebugChannel::~DebugChannel()
{
    close();
}

bool DebugChannel::open(QString *error)
{
    close();
#ifdef Q_OS_UNIX
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    _fd = ends[0];
    _child_fd = ends[1];
    const int flags = ::fcntl(_fd, F_GETFL);
    // Non-blocking mode is required: the read loop goes on until the socket reports that it would
    // block, and a blocking read would hold the event loop up there. The error text is made before
    // close, which may change errno.
    if (!close_on_exec(_fd) || !close_on_exec(_child_fd) || flags < 0
        || ::fcntl(_fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(_fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    _read_notifier = new QSocketNotifier(_fd, QSocketNotifier::Read, this);
    connect(_read_notifier, &QSocketNotifier::activated, this, &DebugChannel::read_available);
    _write_notifier = new QSocketNotifier(_fd, QSocketNotifier::Write, this);
    // A socket with room in its buffer counts as writable all the time, so this notifier is on
    // only while bytes wait in _outgoing.
    _write_notifier->setEnabled(false);
    connect(_write_notifier, &QSocketNotifier::activated, this, &DebugChannel::_write_pending);
    return true;
#else
    *error = QString::fromLatin1(UNAVAILABLE_MESSAGE);
    return false;
#endif
}

bool DebugChannel::is_open() const
{
    return _fd >= 0;
}

QString DebugChannel::child_end() const
{
    return QString::number(_child_fd);
}

std::function<void()> DebugChannel::child_setup() const
{
#ifdef Q_OS_UNIX
    // The number is copied, so this must be called before release_child_end sets it to -1. The
    // flag is cleared in the forked child alone; this process's descriptor keeps close-on-exec.
    const int fd = _child_fd;
    return [fd] {
        if (fd >= 0)
            ::fcntl(fd, F_SETFD, 0);
    };
#else
    return {};
#endif
}

void DebugChannel::release_child_end()
{
#ifdef Q_OS_UNIX
    if (_child_fd >= 0)
        ::close(_child_fd);
#endif
    _child_fd = -1;
}

void DebugChannel::send(const QJsonObject &message)
{
    if (_fd < 0)
        return;
    _outgoing += QJsonDocument(message).toJson(QJsonDocument::Compact);
    _outgoing += '\n';
    _write_pending();
}

void DebugChannel::_write_pending()
{
#ifdef Q_OS_UNIX
    while (_fd >= 0 && !_outgoing.isEmpty()) {
        // The socket may take only part of the data: with 10 bytes queued and 4 written, 6 stay at
        // the front for the next turn.
        const ssize_t written = ::send(_fd, _outgoing.constData(), _outgoing.size(), send_flags());
        if (written > 0) {
            _outgoing.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && would_block(errno)) {
            _write_notifier->setEnabled(true);
            return;
        }
        // The child's end is gone; its end of the run arrives through the process.
        _outgoing.clear();
    }
    if (_write_notifier)
        _write_notifier->setEnabled(false);
#endif
}

void DebugChannel::read_available()
{
#ifdef Q_OS_UNIX
    bool ended = false;
    while (_fd >= 0) {
        char buffer[READ_CHUNK];
        const ssize_t count = ::read(_fd, buffer, sizeof buffer);
        if (count > 0) {
            _incoming.append(buffer, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Zero bytes means the other end is closed. That, or a real error, ends the channel only
        // after the complete lines already read have been handed out below.
        ended = count == 0 || !would_block(errno);
        break;
    }
    qsizetype start = 0;
    for (qsizetype end; (end = _incoming.indexOf('\n', start)) >= 0; start = end + 1) {
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray::fromRawData(_incoming.constData() + start, end - start));
        if (document.isObject())
            emit message_received(document.object());
        // A receiver may have closed the channel.
        if (_fd < 0)
            return;
    }
    // An unfinished last line stays in the buffer, to be completed by a later read.
    _incoming.remove(0, start);
    if (ended)
        _end();
#endif
}

void DebugChannel::_end()
{
    close();
    emit closed();
}

// Emits nothing; closed comes from _end alone. Descriptors go back to -1 and the buffers are
// emptied, so a second call finds nothing left to do.
void DebugChannel::close()
{
    // The channel may be closed from inside a notifier's own signal.
    for (QSocketNotifier *notifier : {_read_notifier, _write_notifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    _read_notifier = nullptr;
    _write_notifier = nullptr;
#ifdef Q_OS_UNIX
    if (_fd >= 0)
        ::close(_fd);
    if (_child_fd >= 0)
        ::close(_child_fd);
#endif
    _fd = -1;
    _child_fd = -1;
    _incoming.clear();
    _outgoing.clear();
}
