#pragma once

#include <QObject>

class QSocketNotifier;

// The signals that ask a program to end: SIGTERM (a logout, a shutdown, `kill`), SIGHUP (the
// terminal that started it closed) and SIGINT (Ctrl+C there). Left to their default, they end
// the process on the spot and lose what was typed since the last snapshot; while an
// EndingSignals lives, each one is turned into `arrived` on the event loop, where the window can
// store the work before it ends. One instance at a time; elsewhere than on Unix it does nothing.
class EndingSignals : public QObject
{
    Q_OBJECT
public:
    explicit EndingSignals(QObject *parent = nullptr);
    ~EndingSignals() override;

    // The status a process ended by `signal` reports, as a shell shows it (SIGTERM: 143).
    static int exit_status_for(int signal);

signals:
    void arrived(int signal);

private:
    void _read_signal();

    QSocketNotifier *_notifier = nullptr;
};
