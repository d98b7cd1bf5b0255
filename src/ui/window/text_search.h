#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTextCursor>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

class QTextDocument;

struct FindOptions
{
    bool match_case = false;
    bool whole_words = false;
    bool regular_expression = false;
};

// One search pattern with its options, read once. Lines are searched one at a time, as the
// toolkit's find does: a no-break space is read as a space and no match crosses a line break.
class TextSearch
{
public:
    struct Match
    {
        qsizetype start;
        qsizetype end;
        // The groups of a regular expression (group 0 the whole match); empty for plain text.
        QStringList groups;
    };
    // A match without its groups, as columns of its line.
    struct Span
    {
        qsizetype start;
        qsizetype end;
    };

    TextSearch() = default;
    TextSearch(const QString &pattern, FindOptions options);

    bool is_empty() const { return _pattern.isEmpty(); }
    // True when the search can find something: a pattern and no error.
    bool is_usable() const { return !_pattern.isEmpty() && _error.isEmpty(); }
    const QString &pattern() const { return _pattern; }
    FindOptions options() const { return _options; }
    // The reason an invalid regular expression finds nothing; empty for a valid search.
    const QString &error() const { return _error; }
    // Every match in one line, in order and never overlapping. A regular expression may match
    // nothing at all somewhere (`^`, `x*`); such matches count too.
    std::vector<Match> find_in_line(const QString &line) const;
    // The same matches without their groups, only those that end at or after column `from` and
    // start at or before column `to`.
    std::vector<Span> spans_in_line(QStringView line, qsizetype from = 0,
                                    qsizetype to = std::numeric_limits<qsizetype>::max()) const;
    int count_in_line(QStringView line) const;
    // The text that replaces a match: plain text as it stands, or for a regular expression the
    // replacement with \1 (or \g<1>, \g<name>) standing for a group, \\ for a backslash, \n and
    // \t for a line break and a tab. Nothing, with the reason in *error, for a group the
    // expression does not have.
    std::optional<QString> replacement(const QString &replacement, const Match &match,
                                       QString *error = nullptr) const;

private:
    // Calls found(start, end, match) for every match in order until it returns false; `match`
    // is the regular expression's match, or null for plain text.
    template<typename Found> void _scan(QStringView line, Found &&found) const;

    QString _pattern;
    FindOptions _options;
    QRegularExpression _expression;
    QString _error;
};

// Calls `line` with the number, the position and the text of every block from `first` to `last`
// (block numbers, both included). The text is read a run of blocks at a time, which is several
// times faster than asking each block for its own.
void for_each_line(QTextDocument *document, int first, int last,
                   const std::function<void(int number, int position, QStringView text)> &line);

// Every match in document order, as cursors selecting it.
QList<QTextCursor> find_matches(QTextDocument *document, const TextSearch &search);
QList<QTextCursor> find_matches(QTextDocument *document, const QString &pattern,
                                FindOptions options = {});

// Replaces every match of the search in one undo step, the last first, so the places found
// still hold. Returns how many were replaced; nothing, with the reason in *error, when the
// replacement names a missing group (then the text is left as it was).
std::optional<int> replace_all(QTextDocument *document, const TextSearch &search,
                               const QString &replacement, QString *error = nullptr);
