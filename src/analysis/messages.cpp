#include "analysis/messages.h"

#include "analysis/word_lists.h"
#include "python/closest_match.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace analysis {

namespace {

const QString SYNTAX_SHORT = QStringLiteral("Line %1: Syntax error.");
const QString SYNTAX_NEAR = QStringLiteral("Line %1: Syntax error near '%2'.");
const QString KEYWORD_SHORT = QStringLiteral("Line %1: Possible keyword typo.");
const QString KEYWORD_SUGGESTED
    = QStringLiteral("Line %1: '%2' is not valid Python. Did you mean '%3'?");
const QString KEYWORD_PLAIN = QStringLiteral("Line %1: '%2' is not valid Python.");
const QString NAME_SHORT = QStringLiteral("Line %1: Name error.");
const QString NAME_UNKNOWN
    = QStringLiteral("Line %1: '%2' is not recognized. Check the spelling or name.");

// A quoted line or word longer than this is cut, so that one long line cannot flood the problem
// list.
constexpr qsizetype MAX_QUOTED = 200;
const QString QUOTE_CUT = QStringLiteral("\u2026");

bool is_python_space(char16_t c)
{
    // Python's str.isspace() also counts the separators U+001C..U+001F, which QChar does not.
    return (c >= 0x1C && c <= 0x1F) || QChar::isSpace(c);
}

// The lines of a text that the spans mark, found in one walk from the nearest anchor.
class Lines
{
public:
    Lines(const QString &text, std::vector<int> wanted, const std::vector<LineAnchor> &anchors)
    {
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        int line = 1;
        qsizetype pos = 0;
        size_t next_anchor = 0;
        for (int number : wanted) {
            if (number < 1)
                continue;
            for (; next_anchor < anchors.size() && anchors[next_anchor].line <= number;
                 ++next_anchor) {
                if (anchors[next_anchor].line > line) {
                    line = anchors[next_anchor].line;
                    pos = anchors[next_anchor].start;
                }
            }
            while (line < number) {
                const qsizetype line_break = text.indexOf(u'\n', pos);
                if (line_break < 0)
                    return;
                pos = line_break + 1;
                ++line;
            }
            qsizetype end = text.indexOf(u'\n', pos);
            if (end < 0)
                end = text.size();
            _found.push_back({number, QStringView(text).mid(pos, end - pos)});
        }
    }

    // The text of 1-based `line` (one of those asked for), or nothing when the text has no such
    // line.
    std::optional<QStringView> line(int number) const
    {
        const auto at = std::lower_bound(
            _found.begin(), _found.end(), number,
            [](const std::pair<int, QStringView> &entry, int n) { return entry.first < n; });
        if (at == _found.end() || at->first != number)
            return std::nullopt;
        return at->second;
    }

private:
    std::vector<std::pair<int, QStringView>> _found;
};

// text[start:end] with the clamping of a Python slice.
QStringView slice(QStringView text, int start, int end)
{
    const auto clamp = [&text](qsizetype i) {
        if (i < 0)
            i += text.size();
        return std::clamp<qsizetype>(i, 0, text.size());
    };
    const qsizetype from = clamp(start);
    const qsizetype to = clamp(end);
    return to > from ? text.mid(from, to - from) : QStringView();
}

// The trimmed characters a span covers, empty when its line is missing.
QStringView marked_word(const Lines &lines, const IssueSpan &span)
{
    const std::optional<QStringView> line = lines.line(span.line);
    if (!line)
        return QStringView();
    return strip_whitespace(slice(*line, span.start, span.end.value_or(span.start)));
}

} // namespace

QString quoted(QStringView text)
{
    if (text.size() <= MAX_QUOTED)
        return text.toString();
    qsizetype cut = MAX_QUOTED;
    // A character outside the BMP stays whole.
    if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate())
        --cut;
    return text.left(cut).toString() + QUOTE_CUT;
}

QStringView strip_whitespace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_python_space(text[begin].unicode()))
        ++begin;
    while (end > begin && is_python_space(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

QStringList error_messages(const QList<IssueSpan> &syntax_errors,
                           const QList<IssueSpan> &keyword_errors,
                           const QList<IssueSpan> &name_errors, const QString &text,
                           const std::vector<LineAnchor> &anchors)
{
    QStringList messages;
    if (syntax_errors.isEmpty() && keyword_errors.isEmpty() && name_errors.isEmpty())
        return messages;
    std::vector<int> wanted;
    for (const QList<IssueSpan> *list : {&syntax_errors, &keyword_errors, &name_errors}) {
        for (const IssueSpan &span : *list)
            wanted.push_back(span.line);
    }
    const Lines lines(text, std::move(wanted), anchors);

    for (const IssueSpan &span : syntax_errors) {
        const std::optional<QStringView> line = lines.line(span.line);
        const QStringView code = line ? strip_whitespace(*line) : QStringView();
        messages.append(code.isEmpty() ? SYNTAX_SHORT.arg(span.line)
                                       : SYNTAX_NEAR.arg(QString::number(span.line), quoted(code)));
    }
    for (const IssueSpan &span : keyword_errors) {
        const QStringView word = marked_word(lines, span);
        if (word.isEmpty()) {
            messages.append(KEYWORD_SHORT.arg(span.line));
        } else if (const QString *keyword = closest_match(word, PYTHON_KEYWORDS)) {
            messages.append(
                KEYWORD_SUGGESTED.arg(QString::number(span.line), quoted(word), *keyword));
        } else {
            messages.append(KEYWORD_PLAIN.arg(QString::number(span.line), quoted(word)));
        }
    }
    for (const IssueSpan &span : name_errors) {
        const QStringView word = marked_word(lines, span);
        messages.append(word.isEmpty()
                            ? NAME_SHORT.arg(span.line)
                            : NAME_UNKNOWN.arg(QString::number(span.line), quoted(word)));
    }
    return messages;
}

} // namespace analysis
