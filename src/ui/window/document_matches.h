#pragma once

#include "ui/window/text_search.h"

#include <QObject>
#include <QPointer>

#include <compare>
#include <limits>
#include <optional>
#include <vector>

class QTextBlock;
class QTextDocument;
class QTimer;

// The matches of one search over a whole document, held as one count per line: memory follows
// the number of lines, never the number of matches, and a match is read again from its line when
// it is wanted. The lines are counted from the top in slices of a few milliseconds, so a search
// over a million lines answers at once and its total is exact a moment later while the window
// stays responsive. Each edit recounts the lines it touched.
class DocumentMatches : public QObject
{
    Q_OBJECT
public:
    // A match as two document positions.
    struct Range
    {
        int start = 0;
        int end = 0;
        bool operator==(const Range &) const = default;
        auto operator<=>(const Range &) const = default;
    };

    explicit DocumentMatches(QObject *parent = nullptr);

    // Counts a new search over the document: for up to `budget_ms` now, the rest in slices.
    void start(QTextDocument *document, const TextSearch &search, int budget_ms);
    // Holds no search.
    void clear();
    bool is_active() const { return _document && _search.is_usable(); }
    const TextSearch &search() const { return _search; }
    QTextDocument *document() const { return _document; }

    // The matches in the lines counted so far; the total once is_counting() is false.
    qsizetype total() const { return _total; }
    bool is_counting() const { return _uncounted > 0; }
    // Counts what is left at once.
    void finish();

    // The matches of one line, or only those that end at or after column `from` and start at or
    // before column `to`.
    std::vector<Range> in_block(const QTextBlock &block, qsizetype from = 0,
                                qsizetype to = std::numeric_limits<qsizetype>::max()) const;
    // The first match after `match` in document order, wrapping past the end; the first match
    // of the document after a match that is no longer there works the same way.
    std::optional<Range> next(Range match);
    // The last match before `match`, wrapping before the start.
    std::optional<Range> previous(Range match);
    // The first match that starts at or after the position, wrapping.
    std::optional<Range> first_from(int position);
    // The last match that starts before the position, wrapping.
    std::optional<Range> last_before(int position);
    // The match with the 0-based index in document order.
    std::optional<Range> at(qsizetype index);
    // The index of the match; nothing when it is not a match, and with `count_first` false also
    // while lines before it are still uncounted.
    std::optional<qsizetype> index_of(Range match, bool count_first);

signals:
    // The total or the counting changed.
    void counts_changed();
    // An edit touched the lines from `first` to `last` (block numbers after the edit).
    void lines_changed(int first, int last);

private:
    void _on_contents_change(int position, int removed, int added);
    void _count_slice();
    // Counts lines from the first uncounted one until the time is up (none left: true).
    bool _count_for(qint64 budget_ns);
    void _set_count(int number, int count);
    // The count of the line, counting it now when it was not yet.
    int _count_of(int number, const QTextBlock &block);
    void _mark_all_uncounted();
    // The block number of the line holding the position, brought into the document.
    int _line_of(int position) const;
    // Walks the lines from `from` in `step` (+1 or -1) over the whole document and back to
    // `from`, giving `pick` the matches of each line with any; the first match it picks wins.
    template<typename Pick> std::optional<Range> _walk(int from, int step, Pick &&pick);

    QPointer<QTextDocument> _document;
    QMetaObject::Connection _watch;
    TextSearch _search;
    // Matches per line; UNCOUNTED for a line not yet counted.
    std::vector<int> _counts;
    qsizetype _total = 0;
    qsizetype _uncounted = 0;
    // Every line before this one is counted.
    int _scan_from = 0;
    QTimer *_slices = nullptr;
};
