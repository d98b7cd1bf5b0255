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

bool is_python_space(char16_t c)
{
    // Python's str.isspace() also counts the separators U+001C..U+001F, which QChar does not.
    return (c >= 0x1C && c <= 0x1F) || QChar::isSpace(c);
}

// The lines of a text, found only as far as the last line asked for.
class Lines
{
public:
    Lines(const QString &text, int last_line) : _text(text)
    {
        _starts.push_back(0);
        for (qsizetype i = text.indexOf(u'\n'); i >= 0 && int(_starts.size()) < last_line;
             i = text.indexOf(u'\n', i + 1))
            _starts.push_back(i + 1);
    }

    // The text of 1-based `line` (at most the last line asked for), or nothing when the text has
    // no such line.
    std::optional<QStringView> line(int number) const
    {
        if (number < 1 || size_t(number) > _starts.size())
            return std::nullopt;
        const qsizetype begin = _starts[size_t(number - 1)];
        qsizetype end = size_t(number) < _starts.size() ? _starts[size_t(number)] - 1
                                                        : _text.indexOf(u'\n', begin);
        if (end < 0)
            end = _text.size();
        return QStringView(_text).mid(begin, end - begin);
    }

private:
    const QString &_text;
    std::vector<qsizetype> _starts;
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
                           const QList<IssueSpan> &name_errors, const QString &text)
{
    QStringList messages;
    if (syntax_errors.isEmpty() && keyword_errors.isEmpty() && name_errors.isEmpty())
        return messages;
    int last_line = 0;
    for (const QList<IssueSpan> *list : {&syntax_errors, &keyword_errors, &name_errors}) {
        for (const IssueSpan &span : *list)
            last_line = std::max(last_line, span.line);
    }
    const Lines lines(text, last_line);

    for (const IssueSpan &span : syntax_errors) {
        const std::optional<QStringView> line = lines.line(span.line);
        const QStringView code = line ? strip_whitespace(*line) : QStringView();
        messages.append(code.isEmpty() ? SYNTAX_SHORT.arg(span.line)
                                       : SYNTAX_NEAR.arg(QString::number(span.line), code));
    }
    for (const IssueSpan &span : keyword_errors) {
        const QStringView word = marked_word(lines, span);
        if (word.isEmpty()) {
            messages.append(KEYWORD_SHORT.arg(span.line));
        } else if (const QString *keyword = closest_match(word, PYTHON_KEYWORDS)) {
            messages.append(KEYWORD_SUGGESTED.arg(QString::number(span.line), word, *keyword));
        } else {
            messages.append(KEYWORD_PLAIN.arg(QString::number(span.line), word));
        }
    }
    for (const IssueSpan &span : name_errors) {
        const QStringView word = marked_word(lines, span);
        messages.append(word.isEmpty() ? NAME_SHORT.arg(span.line)
                                       : NAME_UNKNOWN.arg(QString::number(span.line), word));
    }
    return messages;
}

} // namespace analysis
