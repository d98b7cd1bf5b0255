/*
 * Keeps a match count for each line of a document, so that totals, match numbers and jumps between
 * matches need not search the whole text again. A start marks the lines as uncounted and counts
 * within a budget; a timer then goes on in slices, and edits recount the lines they touched. Three
 * values must move together with the counts: the total, the number of uncounted lines, and
 * _scan_from, before which no line is uncounted. Match positions aren't stored but found again
 * from a line's text when asked for.
 */
#include "ui/window/document_matches.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// Differs from 0, which means a line was searched and has no match, so it can be skipped without
// reading its text.
const int UNCOUNTED = -1;
// One slice of counting; the event loop handles typing and painting between slices.
const qint64 SLICE_NS = 12'000'000;
// How many lines are counted between two looks at the clock.
const int LINES_PER_RUN = 512;
// An edit over at most this many lines is counted at once, a larger one (a paste, Replace All,
// its undo) in slices.
const int LINES_COUNTED_AT_ONCE = 2000;

} // namespace

DocumentMatches::DocumentMatches(QObject *parent) : QObject(parent)
{
    _slices = new QTimer(this);
    _slices->setInterval(0);
    connect(_slices, &QTimer::timeout, this, &DocumentMatches::_count_slice);
}

void DocumentMatches::start(QTextDocument *document, const TextSearch &search, int budget_ms)
{
    // The old document's edits must stop arriving before the counts are reset, or they would be
    // applied to another document's lines.
    disconnect(_watch);
    _slices->stop();
    _document = document;
    _search = search;
    _counts.clear();
    _total = 0;
    _uncounted = 0;
    _scan_from = 0;
    if (is_active()) {
        // A document reports its edits only once it has a layout; an editor's always has one.
        document->documentLayout();
        _watch = connect(document, &QTextDocument::contentsChange, this,
                         &DocumentMatches::_on_contents_change);
        _mark_all_uncounted();
        // Widened before multiplying: as an int, a budget over 2147 ms would overflow when turned
        // into nanoseconds.
        _count_for(qint64(budget_ms) * 1'000'000);
        if (is_counting())
            _slices->start();
    }
    emit counts_changed();
}

void DocumentMatches::clear()
{
    start(nullptr, TextSearch(), 0);
    // Emptying a vector keeps its storage; this asks for it to be given back after a large
    // document.
    _counts.shrink_to_fit();
}

void DocumentMatches::finish()
{
    // With this budget the clock never ends the loop, so the caller waits until the last line is
    // counted. The slice after it stops the timer and reports.
    if (is_active())
        _count_for(std::numeric_limits<qint64>::max());
    _count_slice();
}

void DocumentMatches::_count_slice()
{
    // If the sizes differ, entries no longer stand for the lines of their number, so counting
    // starts over.
    if (is_active() && _counts.size() != size_t(_document->blockCount()))
        _mark_all_uncounted();
    if (is_active())
        _count_for(SLICE_NS);
    // A timer with interval 0 would otherwise fire on every turn of the event loop with nothing to
    // do.
    if (!is_active() || !is_counting())
        _slices->stop();
    emit counts_changed();
}

void DocumentMatches::_mark_all_uncounted()
{
    _counts.assign(size_t(_document->blockCount()), UNCOUNTED);
    _total = 0;
    _uncounted = qsizetype(_counts.size());
    _scan_from = 0;
}

// Returns true once no uncounted line is left. The clock is read between runs, so a run can
// overshoot the budget, and a budget of 0 counts nothing.
bool DocumentMatches::_count_for(qint64 budget_ns)
{
    QElapsedTimer clock;
    clock.start();
    const int lines = int(_counts.size());
    while (true) {
        while (_scan_from < lines && _counts[size_t(_scan_from)] != UNCOUNTED)
            ++_scan_from;
        if (_scan_from >= lines || clock.nsecsElapsed() >= budget_ns)
            break;
        // `end` is one past the run, which stops early at a line already counted by a jump. With
        // 1000 uncounted lines the runs are 0 to 511 and 512 to 999.
        int end = _scan_from;
        while (end < lines && end - _scan_from < LINES_PER_RUN && _counts[size_t(end)] == UNCOUNTED)
            ++end;
        for_each_line(_document, _scan_from, end - 1, [this](int number, int, QStringView text) {
            _set_count(number, _search.count_in_line(text));
        });
        _scan_from = end;
    }
    return _scan_from >= lines;
}

// Takes the old count out before adding the new one, so a line can be counted again safely: going
// from 3 to 5 turns a total of 10 into 12.
void DocumentMatches::_set_count(int number, int count)
{
    int &slot = _counts[size_t(number)];
    if (slot == UNCOUNTED)
        --_uncounted;
    else
        _total -= slot;
    slot = count;
    _total += count;
}

int DocumentMatches::_count_of(int number, const QTextBlock &block)
{
    if (_counts[size_t(number)] == UNCOUNTED) {
        _set_count(number, _search.count_in_line(block.text()));
        // Moves over lines counted out of turn, since index_of() may refuse lines beyond
        // _scan_from.
        while (_scan_from < int(_counts.size()) && _counts[size_t(_scan_from)] != UNCOUNTED)
            ++_scan_from;
    }
    return _counts[size_t(number)];
}

// Qt reports an edit as a stretch of characters before and after; the lines outside it kept
// their text, so only the lines it touched are counted again, and the counts after it move by
// the number of lines the edit added or took away. No cursor is made here: the signal also comes
// in the middle of a clear of the document.
void DocumentMatches::_on_contents_change(int position, int, int added)
{
    if (!is_active())
        return;
    const int lines = _document->blockCount();
    const int old_lines = int(_counts.size());
    const int delta = lines - old_lines;
    // The reported stretch can reach past the end, where no block would be found.
    const int last_position = std::max(0, _document->characterCount() - 1);
    const int first = _document->findBlock(std::clamp(position, 0, last_position)).blockNumber();
    const int last
        = _document->findBlock(std::clamp(position + added, 0, last_position)).blockNumber();
    const int changed = last - first + 1;
    const int replaced = changed - delta;
    // The reported edit doesn't fit the stored lines, so no count can be trusted to have kept its
    // place.
    if (first < 0 || replaced < 1 || first + replaced > old_lines) {
        _mark_all_uncounted();
        _slices->start();
        emit lines_changed(0, lines - 1);
        emit counts_changed();
        return;
    }
    // The old counts leave the totals while they still stand at their old numbers, before entries
    // are inserted or erased.
    for (int number = first; number < first + replaced; ++number) {
        const int count = _counts[size_t(number)];
        if (count == UNCOUNTED)
            --_uncounted;
        else
            _total -= count;
    }
    // Just the length matters here, as the whole stretch is overwritten next. A delta of -3 erases
    // three entries, all among the replaced ones.
    const auto at = _counts.begin() + first;
    if (delta > 0)
        _counts.insert(at, size_t(delta), UNCOUNTED);
    else if (delta < 0)
        _counts.erase(at, at - delta);
    std::fill_n(_counts.begin() + first, changed, UNCOUNTED);
    _uncounted += changed;

    const bool at_once = changed <= LINES_COUNTED_AT_ONCE;
    // Past the edit, _scan_from moves with its line; inside it, it goes to the stretch's new end,
    // which holds because those lines are counted just below.
    if (_scan_from >= first + replaced)
        _scan_from += delta;
    else if (_scan_from > first)
        _scan_from = first + changed;
    if (at_once) {
        QTextBlock block = _document->findBlockByNumber(first);
        for (int number = first; number <= last && block.isValid(); ++number, block = block.next())
            _set_count(number, _search.count_in_line(block.text()));
    } else {
        // Slices look from _scan_from onward, so it must go back for them to reach these lines.
        _scan_from = std::min(_scan_from, first);
    }
    if (is_counting())
        _slices->start();
    emit lines_changed(first, last);
    emit counts_changed();
}

std::vector<DocumentMatches::Range> DocumentMatches::in_block(const QTextBlock &block,
                                                              qsizetype from, qsizetype to) const
{
    std::vector<Range> ranges;
    // Spans count from the start of the line: in a block at 120, a span from 3 to 6 becomes 123 to
    // 126.
    const int position = block.position();
    for (const TextSearch::Span &span : _search.spans_in_line(block.text(), from, to))
        ranges.push_back({position + int(span.start), position + int(span.end)});
    return ranges;
}

int DocumentMatches::_line_of(int position) const
{
    const int last_position = std::max(0, _document->characterCount() - 1);
    return _document->findBlock(std::clamp(position, 0, last_position)).blockNumber();
}

template<typename Pick>
std::optional<DocumentMatches::Range> DocumentMatches::_walk(int from, int step, Pick &&pick)
{
    if (!is_active())
        return std::nullopt;
    const int lines = int(_counts.size());
    for (int lap = 0; lap <= lines; ++lap) {
        const int number = ((from + step * lap) % lines + lines) % lines;
        if (_counts[size_t(number)] == 0)
            continue;
        const QTextBlock block = _document->findBlockByNumber(number);
        if (_count_of(number, block) == 0)
            continue;
        // The first look at the starting line sees only the matches beyond the start; the
        // last, after going round, sees all of them.
        if (const std::optional<Range> picked = pick(lap == 0, in_block(block)))
            return picked;
    }
    return std::nullopt;
}

// The strict comparison passes over the given match at first, but if it is the only one, the walk
// comes round and returns it.
std::optional<DocumentMatches::Range> DocumentMatches::next(Range match)
{
    if (!is_active())
        return std::nullopt;
    const int line = _line_of(match.start);
    return _walk(line, +1, [&](bool starting, const std::vector<Range> &ranges) {
        for (const Range &range : ranges) {
            if (!starting || range > match)
                return std::optional<Range>(range);
        }
        return std::optional<Range>();
    });
}

std::optional<DocumentMatches::Range> DocumentMatches::previous(Range match)
{
    if (!is_active())
        return std::nullopt;
    const int line = _line_of(match.start);
    return _walk(line, -1, [&](bool starting, const std::vector<Range> &ranges) {
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            if (!starting || *range < match)
                return std::optional<Range>(*range);
        }
        return std::optional<Range>();
    });
}

// A match starting exactly at the position is taken here, while last_before() leaves it out. With
// matches at 4 and 10, position 10 gives 10 here and 4 there.
std::optional<DocumentMatches::Range> DocumentMatches::first_from(int position)
{
    if (!is_active())
        return std::nullopt;
    const int line = _line_of(position);
    return _walk(line, +1, [&](bool starting, const std::vector<Range> &ranges) {
        for (const Range &range : ranges) {
            if (!starting || range.start >= position)
                return std::optional<Range>(range);
        }
        return std::optional<Range>();
    });
}

std::optional<DocumentMatches::Range> DocumentMatches::last_before(int position)
{
    if (!is_active())
        return std::nullopt;
    const int line = _line_of(position);
    return _walk(line, -1, [&](bool starting, const std::vector<Range> &ranges) {
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            if (!starting || range->start < position)
                return std::optional<Range>(*range);
        }
        return std::optional<Range>();
    });
}

// The index starts at 0. With counts 2, 0 and 3, index 3 passes the first line's two and picks the
// second match of the third line. Uncounted lines on the way are counted at once.
std::optional<DocumentMatches::Range> DocumentMatches::at(qsizetype index)
{
    if (!is_active() || index < 0)
        return std::nullopt;
    qsizetype before = 0;
    const int lines = int(_counts.size());
    for (int number = 0; number < lines; ++number) {
        int count = _counts[size_t(number)];
        if (count == 0)
            continue;
        if (count == UNCOUNTED)
            count = _count_of(number, _document->findBlockByNumber(number));
        if (index < before + count) {
            const std::vector<Range> ranges = in_block(_document->findBlockByNumber(number));
            // Relies on the search finding as many spans in a line as it counted; at() throws if
            // the index is out of range.
            return ranges.at(size_t(index - before));
        }
        before += count;
    }
    return std::nullopt;
}

// Gives the reverse of at(). Without count_first it answers only if the lines before the match are
// already counted, so it stays quick; the match's own line may still be uncounted.
std::optional<qsizetype> DocumentMatches::index_of(Range match, bool count_first)
{
    if (!is_active())
        return std::nullopt;
    const QTextBlock block = _document->findBlock(match.start);
    const int line = block.blockNumber();
    if (line < 0 || (!count_first && line > _scan_from))
        return std::nullopt;
    const std::vector<Range> ranges = in_block(block);
    // Looked up before the sum, so a range that is no longer a match doesn't cause lines to be
    // counted.
    const auto found = std::find(ranges.begin(), ranges.end(), match);
    if (found == ranges.end())
        return std::nullopt;
    qsizetype before = 0;
    for (int number = 0; number < line; ++number) {
        const int count = _counts[size_t(number)];
        before
            += count == UNCOUNTED ? _count_of(number, _document->findBlockByNumber(number)) : count;
    }
    return before + (found - ranges.begin());
}
