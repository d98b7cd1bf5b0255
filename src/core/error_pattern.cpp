#include "core/error_pattern.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const char ERROR_PATTERN_SOURCE[]
    = R"((Traceback \(most recent call last\):|File ".*"|\b(?:SyntaxError|NameError|ValueError)"
      R"(|TypeError|IndexError|KeyError|AttributeError|IndentationError|TabError|AssertionError)"
      R"(|RuntimeError|ModuleNotFoundError|ImportError)\b|Error:|Exception:))";
// Anchored at a line start; the error pattern above already finds "error:" anywhere.
const char SHELL_FAILURE_LINE_SOURCE[] = R"(^fatal:)";

// Every match of the error pattern holds one of these, in any letter case, or a character beyond
// ASCII, which the pattern's Unicode case folding may take for a letter (the Kelvin sign for "k",
// the long s for "s"). A line of ASCII without any of them is ordinary output, found so far faster
// than the pattern could tell.
const char *const ERROR_LITERALS[] = {"error", "exception", "traceback", "file \""};
const char SHELL_FAILURE_LITERAL[] = "fatal:";

const QRegularExpression &shell_failure_line()
{
    static const QRegularExpression pattern(SHELL_FAILURE_LINE_SOURCE,
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::MultilineOption);
    return pattern;
}

bool holds_literal_at(QStringView text, qsizetype at, const char *literal)
{
    for (; *literal; ++literal, ++at) {
        if (at >= text.size())
            return false;
        const char16_t c = text[at].unicode();
        const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        if (lower != char16_t(*literal))
            return false;
    }
    return true;
}

// The first position from `from` on where a match could begin to show: a character beyond ASCII
// or the start of one of the literals; -1 when there is none.
qsizetype next_candidate(QStringView chunk, qsizetype from, OutputSource source)
{
    for (qsizetype at = from; at < chunk.size(); ++at) {
        const char16_t c = chunk[at].unicode();
        if (c >= 0x80)
            return at;
        // The literals begin with e, t or f; setting the case bit turns a capital into its small
        // letter.
        const char16_t lower = c | 0x20;
        if (lower != u'e' && lower != u't' && lower != u'f')
            continue;
        for (const char *literal : ERROR_LITERALS) {
            if (holds_literal_at(chunk, at, literal))
                return at;
        }
        if (source == OutputSource::Shell && holds_literal_at(chunk, at, SHELL_FAILURE_LITERAL))
            return at;
    }
    return -1;
}

// Where the next line judged an error begins its match, from `from` on; -1 when there is none.
// The patterns only search the lines that hold a candidate, each on its own: no match spans a
// line break.
qsizetype next_error_match(QStringView chunk, qsizetype from, OutputSource source)
{
    qsizetype at = from;
    while (at < chunk.size()) {
        const qsizetype candidate = next_candidate(chunk, at, source);
        if (candidate < 0)
            return -1;
        const qsizetype line_start
            = candidate == 0 ? 0 : std::max(at, chunk.lastIndexOf(u'\n', candidate - 1) + 1);
        const qsizetype line_break = chunk.indexOf(u'\n', candidate);
        const qsizetype line_end = line_break < 0 ? chunk.size() : line_break;
        // The line's end closes the subject, so the patterns read nothing after it; before it they
        // still see the text a word boundary looks back on.
        const QStringView subject = chunk.left(line_end);
        const QRegularExpressionMatch match = error_pattern().match(subject, line_start);
        qsizetype found = match.hasMatch() ? match.capturedStart() : -1;
        if (source == OutputSource::Shell) {
            const QRegularExpressionMatch failure = shell_failure_line().match(subject, line_start);
            if (failure.hasMatch() && (found < 0 || failure.capturedStart() < found))
                found = failure.capturedStart();
        }
        if (found >= 0)
            return found;
        at = line_end + 1;
    }
    return -1;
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
