#pragma once

// Helpers the benchmarks share.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>

// bench_typing and bench_check type the same keys at the same place of test_typing.py: 200
// characters at the end of a fresh first line of the method in the middle of GenericTests. A
// name alone is a statement, but an open call, an operator at the end or a half-typed
// comprehension are not, so most of the states do not parse.
inline const char TYPED_IN_CLASS[]
    = "result = combine(first_value, second_value) + table[index] * other.size - "
      "compute(alpha, beta, [item for item in items if item.ready], key=lambda "
      "entry: entry.name) or fallback(value, limit=10) + more";
inline const char TYPING_CLASS_LINE[] = "class GenericTests(BaseTestCase):";
inline const char TYPING_LINE_INDENTATION[] = "        ";

// The line in the middle of the class (1-based): the first line of the method found there, the
// line after its header.
inline int middle_of_class(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    const qsizetype start = lines.indexOf(QString::fromLatin1(TYPING_CLASS_LINE));
    if (start < 0)
        return int(lines.size() / 2);
    qsizetype end = start + 1;
    while (end < lines.size() && (lines[end].isEmpty() || lines[end].startsWith(u' ')))
        ++end;
    for (qsizetype at = (start + end) / 2; at < end; ++at) {
        if (lines[at].startsWith(QStringLiteral("    def ")))
            return int(at) + 2;
    }
    return int((start + end) / 2) + 1;
}

// `text` with the fresh, indented line the keys go to inserted as line `line`.
inline QString with_typing_line(const QString &text, int line)
{
    QStringList lines = text.split(u'\n');
    lines.insert(line - 1, QString::fromLatin1(TYPING_LINE_INDENTATION));
    return lines.join(u'\n');
}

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
