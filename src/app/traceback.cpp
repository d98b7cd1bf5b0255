#include "app/traceback.h"

#include <QRegularExpression>

namespace {

const QString TRACEBACK_HEADER = QStringLiteral("Traceback (most recent call last):");

} // namespace

std::optional<TracebackFrame> innermost_frame(const QString &output)
{
    const qsizetype header = output.lastIndexOf(TRACEBACK_HEADER);
    if (header < 0)
        return std::nullopt;
    static const QRegularExpression frame(QStringLiteral("^\\s*File \"(.+)\", line (\\d+)"),
                                          QRegularExpression::MultilineOption);
    std::optional<TracebackFrame> innermost;
    auto matches = frame.globalMatch(output, header);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        innermost = TracebackFrame {match.captured(1), match.captured(2).toInt()};
    }
    return innermost;
}
