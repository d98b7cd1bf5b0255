#pragma once

// Helpers the benchmarks share.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>

// A figure of this process from /proc/self/status in MB (resident memory by default); -1 where
// there is no such file.
inline double resident_mb(const char *field = "VmRSS:")
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// `text` repeated line by line until it has `lines` lines.
inline QString repeated_to(const QString &text, int lines)
{
    const QStringList source = text.split('\n');
    QStringList all;
    all.reserve(lines);
    while (all.size() < lines)
        all.append(source.mid(0, lines - all.size()));
    return all.join('\n');
}

// The longest gap between the ticks of a short timer: the longest time the event loop was busy
// with something else.
class StallMeter
{
public:
    // Whether the time since the last tick, when the meter stops, counts as a gap too.
    enum Gaps { BetweenTicks, WithLastGap };

    explicit StallMeter(int tick_ms)
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(tick_ms);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest_ns = std::max(_longest_ns, now - _last_ns);
            _last_ns = now;
        });
    }
    void start()
    {
        _longest_ns = 0;
        _last_ns = 0;
        _clock.start();
        _timer.start();
    }
    double stop_ms(Gaps gaps)
    {
        _timer.stop();
        const qint64 last_gap = gaps == WithLastGap ? _clock.nsecsElapsed() - _last_ns : 0;
        return double(std::max(_longest_ns, last_gap)) / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last_ns = 0;
    qint64 _longest_ns = 0;
};
