#include "core/error_pattern.h"

#include <QRegularExpression>

namespace {

const char ERROR_PATTERN_SOURCE[]
    = R"((Traceback \(most recent call last\):|File ".*"|\b(?:SyntaxError|NameError|ValueError)"
      R"(|TypeError|IndexError|KeyError|AttributeError|IndentationError|TabError|AssertionError)"
      R"(|RuntimeError|ModuleNotFoundError|ImportError)\b|Error:|Exception:))";
// Anchored at a line start; the error pattern above already finds "error:" anywhere.
const char SHELL_FAILURE_LINE_SOURCE[] = R"(^fatal:)";

const QRegularExpression &shell_failure_line()
{
    static const QRegularExpression pattern(SHELL_FAILURE_LINE_SOURCE,
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::MultilineOption);
    return pattern;
}

// Where the next line judged an error begins its match, from `from` on; -1 when there is none.
qsizetype next_error_match(QStringView chunk, qsizetype from, OutputSource source)
{
    const QRegularExpressionMatch match = error_pattern().match(chunk, from);
    qsizetype found = match.hasMatch() ? match.capturedStart() : -1;
    if (source == OutputSource::Shell) {
        const QRegularExpressionMatch failure = shell_failure_line().match(chunk, from);
        if (failure.hasMatch() && (found < 0 || failure.capturedStart() < found))
            found = failure.capturedStart();
    }
    return found;
}

void add_run(QList<OutputRun> &runs, qsizetype start, qsizetype end, bool error)
{
    if (end <= start)
        return;
    if (!runs.isEmpty() && runs.last().error == error) {
        runs.last().length = end - runs.last().start;
        return;
    }
    runs.append({start, end - start, error});
}

} // namespace

const QRegularExpression &error_pattern()
{
    // Unicode properties make \b treat every letter and digit as a word character, not only
    // ASCII ones, so "ÄValueError" is not the word ValueError.
    static const QRegularExpression pattern(ERROR_PATTERN_SOURCE,
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool looks_like_error(const QString &chunk)
{
    return error_pattern().match(chunk).hasMatch();
}

QString output_color(const QString &chunk)
{
    return QString::fromLatin1(looks_like_error(chunk) ? ERROR_OUTPUT_COLOR : NORMAL_OUTPUT_COLOR);
}

QList<OutputRun> judge_output_lines(QStringView chunk, OutputSource source)
{
    // The pattern is searched once over the chunk, resuming after each line it marks, so a chunk
    // costs one pass however many lines it holds. No match spans a line break.
    QList<OutputRun> runs;
    qsizetype at = 0;
    while (at < chunk.size()) {
        const qsizetype match = next_error_match(chunk, at, source);
        if (match < 0)
            break;
        const qsizetype line_start = match == 0 ? 0 : chunk.lastIndexOf(u'\n', match - 1) + 1;
        const qsizetype line_break = chunk.indexOf(u'\n', match);
        const qsizetype line_end = line_break < 0 ? chunk.size() : line_break + 1;
        add_run(runs, at, std::max(at, line_start), false);
        add_run(runs, std::max(at, line_start), line_end, true);
        at = line_end;
    }
    add_run(runs, at, chunk.size(), false);
    return runs;
}
