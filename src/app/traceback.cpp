/*
 * Picks the failing source position out of program output by cutting at the last traceback header
 * and scanning the lines from there.
 */
#include "app/traceback.h"

#include "app/source_links.h"

#include <QList>

namespace {

const QString TRACEBACK_HEADER = QStringLiteral("Traceback (most recent call last):");

} // namespace

std::optional<TracebackFrame> innermost_frame(const QString &output)
{
    const qsizetype header = output.lastIndexOf(TRACEBACK_HEADER);
    if (header < 0)
        return std::nullopt;
    std::optional<TracebackFrame> innermost;
    for (QStringView line : QStringView(output).mid(header).split(QLatin1Char('\n'))) {
        // Each later frame replaces the one before; no frame leaves nullopt.
        if (const std::optional<SourceLink> link = find_source_link(line, TRACEBACK_FRAME))
            innermost = TracebackFrame {link->path, link->line};
    }
    return innermost;
}
