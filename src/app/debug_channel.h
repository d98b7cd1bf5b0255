#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QJsonObject;
class QSocketNotifier;

// A private channel to one child process: a socket pair whose one end stays here while the
// other is inherited by the child, which finds its number on its command line. Nothing has a
// name another process could open. JSON objects travel one per line, both ways.
class DebugChannel : public QObject
{
    Q_OBJECT
public:
    explicit DebugChannel(QObject *parent = nullptr);
    ~DebugChannel() override;

    // Makes a fresh pair (closing any earlier one); false, with the reason, when there is none.
    bool open(QString *error);
    bool is_open() const;
    // The child's end, as the child is told it on its command line.
    QString child_end() const;
    // Runs in the child between fork and exec and keeps the child's end open across exec.
    std::function<void()> child_setup() const;
    // Once the child has been started, only the child holds its end, so that the channel closes
    // when the child (and whatever inherited the end from it) has ended.
    void release_child_end();

    void send(const QJsonObject &message);
    // Handles what has arrived but not been read yet, for instance once the child has ended.
    void read_available();
    void close();

signals:
    void message_received(const QJsonObject &message);
    void closed();

private:
    void _write_pending();
    void _end();

    int _fd = -1;
    int _child_fd = -1;
    QSocketNotifier *_read_notifier = nullptr;
    QSocketNotifier *_write_notifier = nullptr;
    QByteArray _incoming;
    QByteArray _outgoing;
};
