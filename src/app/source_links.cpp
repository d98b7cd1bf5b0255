#include "app/source_links.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>

namespace {

// Python quotes the path as it is, so a path may hold quotes: the line number is what follows
// the last `", line `.
const QRegularExpression &traceback_frame()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(File \"(.+)\", line (\\d+))"));
    return pattern;
}

// A path without colons at the start of the line, then the line number and a colon (a column
// may follow). A path of digits alone is a count or a time, not a file.
const QRegularExpression &file_location()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(([^\\s:][^:]*?):(\\d+))(?=:)"));
    return pattern;
}

bool only_digits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

std::optional<SourceLink> link_from(const QRegularExpressionMatch &match)
{
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int line = match.capturedView(3).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return SourceLink {match.capturedStart(1), match.capturedLength(1), match.captured(2), line};
}

} // namespace

std::optional<SourceLink> find_source_link(QStringView line, int forms)
{
    if (forms & TRACEBACK_FRAME) {
        if (auto link = link_from(traceback_frame().match(line)))
            return link;
    }
    if (forms & FILE_LOCATION) {
        auto link = link_from(file_location().match(line));
        if (link && !only_digits(link->path))
            return link;
    }
    return std::nullopt;
}

QString link_target(const QString &path, const QString &base_folder)
{
    return QDir::cleanPath(QDir(base_folder).absoluteFilePath(path));
}
