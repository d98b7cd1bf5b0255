/*
 * Turns a pattern with its options into matches on single lines, and carries those over to a whole
 * document as selecting cursors or as replacements. One private scan decides what counts as a
 * match, and finding, listing spans and counting each pass it a callback that stores or counts
 * what it reports. For documents, a line reader hands out each line's text with its position, and
 * the columns of a match are added to that position. Replacing first builds its whole list of
 * edits and only then touches the text. An empty pattern or an invalid expression makes the scan
 * report nothing.
 */
#include "ui/window/text_search.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

const QString NO_SUCH_GROUP = QStringLiteral("There is no group %1 in the expression");
// How much text one read of for_each_line takes at most; a single longer line is read alone.
const int LINES_PER_READ = 4096;
const int CHARACTERS_PER_READ = 1 << 20;

bool is_word_character(QChar c)
{
    // Combining marks count, so a letter followed by a separate accent is not taken for the end of
    // a word.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark();
}

bool stands_alone(QStringView line, qsizetype start, qsizetype end)
{
    // Only the neighbours outside the match are looked at, and a line edge counts as a boundary.
    // "cat" in "cat_1" fails because the character at column 3 is an underscore.
    return (start == 0 || !is_word_character(line.at(start - 1)))
        && (end >= line.size() || !is_word_character(line.at(end)));
}

} // namespace

TextSearch::TextSearch(const QString &pattern, FindOptions options)
    : _pattern(pattern), _options(options)
{
    // Plain text needs no compiled expression. An empty pattern leaves no error either, so
    // is_usable() tests for it separately.
    if (!options.regular_expression || pattern.isEmpty())
        return;
    // With this option classes such as \w and \d cover letters and digits beyond ASCII.
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.match_case)
        flags |= QRegularExpression::CaseInsensitiveOption;
    _expression = QRegularExpression(pattern, flags);
    if (!_expression.isValid())
        _error = _expression.errorString();
}

template<typename Found> void TextSearch::_scan(QStringView line, Found &&found) const
{
    if (!is_usable())
        return;
    // This shortcut holds for plain text only: the length of an expression says nothing about the
    // length of its matches, and `x*` matches even an empty line.
    if (!_options.regular_expression && line.size() < _pattern.size())
        return;
    // The toolkit's find reads a no-break space as a space; so does a user who types one.
    QString copy;
    // The copy is made only for lines that need it. One character replaces one character, so
    // columns in the copy are also columns in the caller's line. `copy` is declared outside this
    // block because `line` goes on pointing into it.
    if (line.contains(QChar::Nbsp)) {
        copy = line.toString();
        copy.replace(QChar::Nbsp, QLatin1Char(' '));
        line = copy;
    }
    if (_options.regular_expression) {
        for (auto it = _expression.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const qsizetype start = match.capturedStart(0);
            const qsizetype end = match.capturedEnd(0);
            if (_options.whole_words && !stands_alone(line, start, end))
                continue;
            if (!found(start, end, &match))
                return;
        }
        return;
    }
    const qsizetype length = _pattern.size();
    const Qt::CaseSensitivity sensitivity
        = _options.match_case ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The pattern is not empty here, so each step below moves at least one character on and the
    // loop ends.
    qsizetype at = line.indexOf(_pattern, 0, sensitivity);
    while (at >= 0) {
        // A match inside a longer word is passed over one character at a time: "aa" may still
        // stand alone one place further on.
        if (_options.whole_words && !stands_alone(line, at, at + length)) {
            at = line.indexOf(_pattern, at + 1, sensitivity);
            continue;
        }
        if (!found(at, at + length, nullptr))
            return;
        // Resuming behind the match keeps matches from overlapping: "aa" in "aaaa" is found at 0
        // and 2, not at 1.
        at = line.indexOf(_pattern, at + length, sensitivity);
    }
}

std::vector<TextSearch::Match> TextSearch::find_in_line(const QString &line) const
{
    std::vector<Match> matches;
    _scan(line, [&](qsizetype start, qsizetype end, const QRegularExpressionMatch *match) {
        matches.push_back({start, end, match ? match->capturedTexts() : QStringList()});
        return true;
    });
    return matches;
}

std::vector<TextSearch::Span> TextSearch::spans_in_line(QStringView line, qsizetype from,
                                                        qsizetype to) const
{
    std::vector<Span> spans;
    _scan(line, [&](qsizetype start, qsizetype end, const QRegularExpressionMatch *) {
        // Matches come in order of their start, so once one begins past `to` the rest of the line
        // can be skipped.
        if (start > to)
            return false;
        if (end >= from)
            spans.push_back({start, end});
        return true;
    });
    return spans;
}

int TextSearch::count_in_line(QStringView line) const
{
    int count = 0;
    _scan(line, [&](qsizetype, qsizetype, const QRegularExpressionMatch *) {
        ++count;
        return true;
    });
    return count;
}

std::optional<QString> TextSearch::replacement(const QString &replacement, const Match &match,
                                               QString *error) const
{
    if (!_options.regular_expression)
        return replacement;
    // The list is indexed by group number, with an empty string for a group without a name. For
    // `(a)(?<n>b)` the name "n" is at index 2, which is its group number.
    const QStringList names = _expression.namedCaptureGroups();
    const auto group = [&](const QString &reference) -> std::optional<QString> {
        bool number = false;
        const int index = reference.toInt(&number);
        const qsizetype at = number ? index : names.indexOf(reference);
        // An unknown name gives -1. The last test catches `\g<>`, whose empty name would otherwise
        // match the unnamed entry of group 0.
        if (at < 0 || at > _expression.captureCount() || (at == 0 && !number)) {
            if (error)
                *error = NO_SUCH_GROUP.arg(reference);
            return std::nullopt;
        }
        // value() gives an empty string when the match holds no text for that group, so an
        // existing group that took no part is replaced by nothing.
        return match.groups.value(at);
    };

    QString result;
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == n) {
            result += c;
            continue;
        }
        const QChar next = replacement.at(++i);
        if (next.isDigit()) {
            // One or two digits, as Python reads them.
            qsizetype digits = 1;
            if (i + 1 < n && replacement.at(i + 1).isDigit())
                digits = 2;
            // Two digits are always read together: `\12` means group 12, and group 1 followed by a
            // 2 has to be written `\g<1>2`.
            const std::optional<QString> text = group(replacement.mid(i, digits));
            if (!text)
                return std::nullopt;
            result += *text;
            // Leaves `i` on the last digit read, as the loop itself steps past it.
            i += digits - 1;
        } else if (next == QLatin1Char('g') && i + 1 < n
                   && replacement.at(i + 1) == QLatin1Char('<')
                   && replacement.indexOf(QLatin1Char('>'), i + 2) > 0) {
            const qsizetype close = replacement.indexOf(QLatin1Char('>'), i + 2);
            // In `\g<ab>` `i` is 1, at the g, and `close` is 5, so two characters are taken from
            // index 3. Without a closing bracket the branch is not entered and `\g` stays as
            // typed.
            const std::optional<QString> text = group(replacement.mid(i + 2, close - i - 2));
            if (!text)
                return std::nullopt;
            result += *text;
            i = close;
        } else if (next == QLatin1Char('n')) {
            result += QLatin1Char('\n');
        } else if (next == QLatin1Char('t')) {
            result += QLatin1Char('\t');
        } else if (next == QLatin1Char('\\')) {
            result += QLatin1Char('\\');
        } else {
            // An unknown escape keeps its backslash, so `\d` comes out as `\d`.
            result += c;
            result += next;
        }
    }
    return result;
}

void for_each_line(QTextDocument *document, int first, int last,
                   const std::function<void(int number, int position, QStringView text)> &line)
{
    last = std::min(last, document->blockCount() - 1);
    QTextBlock block = document->findBlockByNumber(first);
    while (block.isValid() && block.blockNumber() <= last) {
        // A run of whole blocks, read with one selection: its text holds a paragraph separator
        // between blocks and the characters of each block exactly as block.text() gives them.
        const QTextBlock run_start = block;
        QTextBlock run_end = block;
        int characters = block.length();
        for (int lines = 1; lines < LINES_PER_READ && run_end.blockNumber() < last; ++lines) {
            const QTextBlock next = run_end.next();
            // Block lengths include the separator, so it counts towards the limit too. The first
            // block was taken before this test, so every run holds at least one line and the outer
            // loop moves on.
            if (!next.isValid() || characters + next.length() > CHARACTERS_PER_READ)
                break;
            characters += next.length();
            run_end = next;
        }
        QTextCursor reader(document);
        reader.setPosition(run_start.position());
        // The block's length includes its separator; taking one off ends the selection behind the
        // last character of the run.
        reader.setPosition(run_end.position() + run_end.length() - 1, QTextCursor::KeepAnchor);
        const QString text = reader.selectedText();
        qsizetype from = 0;
        for (QTextBlock at = run_start;; at = at.next()) {
            // Lines "ab", "" and "c" arrive as five characters with separators at 2 and 3, and are
            // cut into 0 to 2, 3 to 3 and 4 to 5. The last line has no separator behind it and
            // runs to the end of the text.
            qsizetype to = text.indexOf(QChar::ParagraphSeparator, from);
            if (to < 0)
                to = text.size();
            // The view points into this run's `text`, so a callback that keeps the line must copy
            // it. It must not edit the document either: the text of the following lines is already
            // read, and their positions would shift.
            line(at.blockNumber(), at.position(), QStringView(text).mid(from, to - from));
            from = to + 1;
            if (at == run_end)
                break;
        }
        block = run_end.next();
    }
}

QList<QTextCursor> find_matches(QTextDocument *document, const TextSearch &search)
{
    QList<QTextCursor> matches;
    if (!search.is_usable())
        return matches;
    for_each_line(document, 0, document->blockCount() - 1,
                  [&](int, int position, QStringView text) {
                      for (const TextSearch::Span &span : search.spans_in_line(text)) {
                          QTextCursor match(document);
                          match.setPosition(position + int(span.start));
                          match.setPosition(position + int(span.end), QTextCursor::KeepAnchor);
                          matches.append(match);
                      }
                  });
    return matches;
}

QList<QTextCursor> find_matches(QTextDocument *document, const QString &pattern,
                                FindOptions options)
{
    return find_matches(document, TextSearch(pattern, options));
}

std::optional<int> replace_all(QTextDocument *document, const TextSearch &search,
                               const QString &replacement, QString *error)
{
    struct Edit
    {
        int start;
        int end;
        QString text;
    };
    std::vector<Edit> edits;
    // for_each_line cannot be stopped early, so after a failure this flag makes the remaining
    // calls return at once.
    bool failed = false;
    // A plain replacement is the same text every time; it is shared, not copied per match.
    const bool plain = !search.options().regular_expression;
    for_each_line(document, 0, document->blockCount() - 1,
                  [&](int, int position, QStringView text) {
                      if (failed)
                          return;
                      if (plain) {
                          for (const TextSearch::Span &span : search.spans_in_line(text))
                              edits.push_back({position + int(span.start), position + int(span.end),
                                               replacement});
                          return;
                      }
                      for (const TextSearch::Match &found : search.find_in_line(text.toString())) {
                          const std::optional<QString> replaced
                              = search.replacement(replacement, found, error);
                          if (!replaced) {
                              failed = true;
                              return;
                          }
                          edits.push_back(
                              {position + int(found.start), position + int(found.end), *replaced});
                      }
                  });
    if (failed)
        return std::nullopt;
    // Returning before the edit block opens leaves the document untouched when there is nothing to
    // replace.
    if (edits.empty())
        return 0;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        cursor.setPosition(edit->start);
        cursor.setPosition(edit->end, QTextCursor::KeepAnchor);
        // Inserting replaces the selection. An empty match selects nothing, so the text is just
        // added there: `^` replaced by "> " puts that in front of every line.
        cursor.insertText(edit->text);
    }
    cursor.endEditBlock();
    return int(edits.size());
}
