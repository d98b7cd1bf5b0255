#pragma once

#include <QString>

#include <optional>

// The innermost frame of the last traceback in a program's output: the file and 1-based line of
// the last `File "PATH", line N` line after the last "Traceback (most recent call last):".
struct TracebackFrame
{
    QString path;
    int line = 0;
    bool operator==(const TracebackFrame &) const = default;
};

std::optional<TracebackFrame> innermost_frame(const QString &output);
