#pragma once

// Helpers the benchmarks share.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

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
