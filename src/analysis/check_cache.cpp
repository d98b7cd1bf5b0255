#include "analysis/check_passes.h"
#include "analysis/check_state.h"
#include "analysis/chunks.h"
#include "python/parser_tokens.h"

#include <QStringView>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

// Keeps the chunks of the text up to date: cuts the text into chunks and the long definition
// bodies into units, reads again only the chunks an edit touched, and reads a long new text on
// several threads.

namespace analysis {

using namespace checking;

namespace {

// Units shorter than this are joined with the statements after them, as parsing a unit costs a
// little on its own.
constexpr qsizetype MIN_UNIT_SIZE = 512;

// The units already read, by where they stand in the text being read: those of the old chunks
// whose text did not change, and those read while looking for where a chunk may end.
class UnitCache
{
public:
    std::shared_ptr<Unit> find(qsizetype start, qsizetype size) const
    {
        const auto found = _units.find({start, size});
        return found == _units.end() ? nullptr : found->second;
    }
    void add(qsizetype start, qsizetype size, std::shared_ptr<Unit> unit)
    {
        _units[{start, size}] = std::move(unit);
    }

private:
    std::map<std::pair<qsizetype, qsizetype>, std::shared_ptr<Unit>> _units;
};

// The units of the last pieces that stand in the unchanged end of the text, by where they now
// begin: a unit that runs on from an open bracket to the end of the text is put together from
// them (see run_on_to_end).
class SettledUnits
{
public:
    // The chunks of an earlier text, from `unchanged_from` on (a place in that text) as the end
    // of the new one, where each place lies `shift` further on.
    void add(const std::vector<std::unique_ptr<Chunk>> &chunks,
             const std::vector<qsizetype> &starts, qsizetype unchanged_from, qsizetype shift)
    {
        if (!chunks.empty() && chunks.size() == starts.size())
            _sources.push_back({&chunks, &starts, unchanged_from, shift});
    }

    // The first place at or after `pos` where a unit of one of the earlier texts begins in the
    // unchanged end, with the units from there to the end of the text, all read cleanly; false
    // when there is none.
    bool from(qsizetype pos, qsizetype &begin, std::vector<const Unit *> &units) const
    {
        for (const Source &source : _sources) {
            if (units_from(source, pos, begin, units))
                return true;
        }
        return false;
    }

    // Where nothing known stands after `pos`: reads the text from there to the end in pieces,
    // keeps them in `store` for the checks after this one and gives them as `from` would; false
    // when a piece does not read cleanly. The last piece is read first: a text whose end does not
    // read cleanly is given up at little cost.
    bool read_from(const QString &text, qsizetype pos, NameTable &names, Pieces &store,
                   qsizetype &begin, std::vector<const Unit *> &units)
    {
        std::vector<qsizetype> bounds {pos};
        while (bounds.back() < text.size())
            bounds.push_back(chunks::next_chunk_start(text, bounds.back() + MIN_CHUNK_SIZE - 1));
        if (bounds.size() < 2)
            return false;
        auto chunk = std::make_unique<Chunk>();
        chunk->units.resize(bounds.size() - 1);
        for (size_t i = bounds.size() - 1; i-- > 0;) {
            chunk->units[i]
                = read_settled_unit(text.mid(bounds[i], bounds[i + 1] - bounds[i]), names);
            if (!chunk->units[i]->clean)
                return false;
            chunk->unit_starts.insert(chunk->unit_starts.begin(), bounds[i] - pos);
        }
        // The store may be a source of this check already, of the text it held before.
        std::erase_if(_sources,
                      [&store](const Source &source) { return source.chunks == &store.chunks; });
        store.clear();
        store.text = text;
        store.starts.push_back(pos);
        store.chunks.push_back(std::move(chunk));
        add(store.chunks, store.starts, pos, 0);
        begin = pos;
        units.clear();
        for (const auto &unit : store.chunks.back()->units)
            units.push_back(unit.get());
        return true;
    }

private:
    struct Source
    {
        const std::vector<std::unique_ptr<Chunk>> *chunks;
        const std::vector<qsizetype> *starts;
        qsizetype unchanged_from;
        qsizetype shift;
    };

    static bool units_from(const Source &source, qsizetype pos, qsizetype &begin,
                           std::vector<const Unit *> &units)
    {
        const auto &chunks = *source.chunks;
        const auto &starts = *source.starts;
        const qsizetype at = std::max(pos - source.shift, source.unchanged_from);
        size_t i = size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin());
        if (i == 0)
            return false;
        --i;
        if (!chunks[i])
            return false;
        const auto &unit_starts = chunks[i]->unit_starts;
        size_t u = size_t(std::lower_bound(unit_starts.begin(), unit_starts.end(), at - starts[i])
                          - unit_starts.begin());
        if (u == unit_starts.size()) {
            ++i;
            u = 0;
        }
        if (i >= chunks.size())
            return false;
        units.clear();
        for (size_t c = i; c < chunks.size(); ++c, u = 0) {
            if (!chunks[c])
                return false;
            for (; u < chunks[c]->units.size(); ++u) {
                if (units.empty())
                    begin = starts[c] + chunks[c]->unit_starts[u] + source.shift;
                if (!chunks[c]->units[u]->clean)
                    return false;
                units.push_back(chunks[c]->units[u].get());
            }
        }
        return !units.empty();
    }

    std::vector<Source> _sources;
};

// Tokenizes the piece [start, end) of the text read alone, cut into units where the body of its
// last definition allows (when `cut` is set). Touches nothing shared but `names` and `cache`,
// so pieces can be read on several threads at once when each has its own of both. From
// `settled` on the text is as it was when it read cleanly in pieces: a bracket left open before
// it is not closed there, so a unit that reaches it inside an open bracket reads on to the end
// of the text; when `settled_units` show the text after it, the unit is put together from them
// and the chunk ends with the text.
//
// With `joined`, also gives the tokens the parser reads from the chunk's text, joined from those
// of its units when every unit was tokenized here; otherwise they are not usable.
std::unique_ptr<Chunk> tokenize_chunk(const QString &text, qsizetype start, qsizetype end,
                                      NameTable &names, UnitCache *cache, bool cut = true,
                                      qsizetype settled = -1, SettledUnits *settled_units = nullptr,
                                      Pieces *after_bracket = nullptr,
                                      python::ParserTokens *joined = nullptr)
{
    auto chunk = std::make_unique<Chunk>();
    chunk->source = text.mid(start, end - start);
    const QStringView source = chunk->source;
    const qsizetype size = source.size();
    const chunks::Body body = cut ? chunks::body_of_last_definition(source) : chunks::Body();
    QStringView indentation = body.indentation;
    const auto next_cut = [&](qsizetype from) {
        return indentation.isEmpty() ? size : chunks::next_body_cut(source, from, indentation);
    };
    // The parser's tokens of each unit tokenized here, by where it stands.
    std::map<std::pair<qsizetype, qsizetype>, python::ParserTokens> unit_tokens;
    const auto unit_at = [&](qsizetype from, qsizetype to) {
        std::shared_ptr<Unit> unit = cache ? cache->find(start + from, to - from) : nullptr;
        if (!unit) {
            python::ParserTokens *tokens = joined ? &unit_tokens[{from, to}] : nullptr;
            unit = read_unit(chunk->source.mid(from, to - from), from > 0, names, tokens);
            if (cache)
                cache->add(start + from, to - from, unit);
        }
        return unit;
    };
    // The unit from `from` to the end of the text, put together from `probe`, which reads from
    // there to `to` and ends inside an open bracket, and the settled units after it; or nullptr.
    const auto run_on = [&](qsizetype from, qsizetype to,
                            const std::shared_ptr<Unit> &probe) -> std::shared_ptr<Unit> {
        qsizetype begin = 0;
        std::vector<const Unit *> rest;
        if (!settled_units
            || (!settled_units->from(start + to, begin, rest)
                && !(after_bracket && may_run_on(*probe)
                     && settled_units->read_from(text, start + to, names, *after_bracket, begin,
                                                 rest))))
            return nullptr;
        const qsizetype head_size = begin - start - from;
        const std::shared_ptr<Unit> head = begin == start + to
            ? probe
            : read_unit(text.mid(start + from, head_size), from > 0, names);
        return run_on_to_end(*head, head_size, rest, text.endsWith(u'\n'));
    };
    bool to_text_end = false;
    int line = 0;
    for (qsizetype from = 0; from < size || chunk->units.empty();) {
        qsizetype to = next_cut(from == 0 ? body.from - 1 : from);
        while (to < size && to - from < MIN_UNIT_SIZE)
            to = next_cut(to);
        std::shared_ptr<Unit> unit;
        // A unit that does not end cleanly (a string or bracket runs on) takes ever more of the
        // statements after it, up to the end of the chunk.
        for (int step = 1;; step *= 2) {
            unit = unit_at(from, to);
            if (unit->clean)
                break;
            if (settled >= 0 && unit->ends_in_open_bracket && start + to > settled) {
                if (std::shared_ptr<Unit> to_end = run_on(from, to, unit)) {
                    unit = std::move(to_end);
                    to_text_end = true;
                    break;
                }
                if (to < size) {
                    to = size;
                    continue;
                }
            }
            if (to >= size)
                break;
            for (int k = 0; k < step && to < size; ++k)
                to = next_cut(to);
        }
        if (to_text_end) {
            chunk->units.push_back(unit);
            chunk->unit_starts.push_back(from);
            chunk->unit_lines.push_back(line);
            line += unit->line_breaks;
            chunk->source = text.mid(start);
            break;
        }
        // Where the tokens disagree with the cutting, the rest of the chunk is one unit.
        const bool agrees
            = from == 0 ? unit->open_body == indentation : unit->first_indentation == indentation;
        if (!indentation.isEmpty() && (!agrees || unit->leaves_body) && to < size) {
            indentation = QStringView();
            if (!agrees || from == 0)
                continue;
            unit = unit_at(from, size);
            to = size;
        }
        chunk->units.push_back(unit);
        chunk->unit_starts.push_back(from);
        chunk->unit_lines.push_back(line);
        line += unit->line_breaks;
        from = to;
    }
    chunk->line_breaks = line;
    chunk->clean = chunk->last_unit().clean;
    chunk->tokens_ok = chunk->last_unit().tokens_ok;
    if (joined) {
        joined->usable = false;
        joined->tokens.clear();
        for (size_t u = 0; u < chunk->units.size(); ++u) {
            const qsizetype from = chunk->unit_starts[u];
            const qsizetype to = u + 1 < chunk->units.size() ? chunk->unit_starts[u + 1] : size;
            const auto found = unit_tokens.find({from, to});
            // A unit after the first must begin at the indentation of the body the first leaves
            // open, which the joining takes it to begin at.
            if (found == unit_tokens.end()
                || (u > 0
                    && (chunk->units[0]->open_body.isEmpty()
                        || chunk->units[u]->first_indentation != chunk->units[0]->open_body))) {
                *joined = {};
                break;
            }
            if (u == 0) {
                *joined = std::move(found->second);
                size_t total = 0;
                for (const auto &[place, tokens] : unit_tokens)
                    total += tokens.tokens.size();
                joined->tokens.reserve(total);
            } else if (!python::append_body_piece(*joined, found->second, chunk->unit_lines[u],
                                                  int(from)))
                break;
        }
    }
    return chunk;
}

// Reads a piece of the text as a chunk: its units, then its tree, from the units' tokens where
// they serve.
std::unique_ptr<Chunk> read_piece(const QString &text, qsizetype start, qsizetype end,
                                  NameTable &names, UnitCache *cache, Postponement postponed = {})
{
    python::ParserTokens tokens;
    std::unique_ptr<Chunk> chunk
        = tokenize_chunk(text, start, end, names, cache, true, -1, nullptr, nullptr, &tokens);
    std::optional<python::ParseResult> parsed;
    if (tokens.usable)
        parsed = python::parse(chunk->source, std::move(tokens), python::ErrorDetail::VerdictOnly,
                               python::SourceReading::File);
    if (!read_chunk(*chunk, names, postponed, parsed ? &*parsed : nullptr)) {
        chunk = tokenize_chunk(text, start, end, names, nullptr, false);
        read_chunk(*chunk, names, postponed);
    }
    return chunk;
}

// Threads kept from one long read to the next: starting them costs more than a little, and a
// thread that read before has its memory (the parser's arena blocks, its heap) still warm, where
// a fresh one faults in every page again. Checks may run on several threads at once, so every
// job is also worked on by the thread that asked for it: it ends even when every helper is busy
// with another job.
class WorkerPool
{
public:
    // The one pool, never destroyed: its threads wait for work until the program ends.
    static WorkerPool &instance()
    {
        static WorkerPool *const pool = new WorkerPool;
        return *pool;
    }

    // Runs work(0) .. work(count - 1) on this thread and up to `helpers` of the pool's.
    void run(size_t count, size_t helpers, const std::function<void(size_t)> &work)
    {
        Job job(work, count);
        {
            const std::lock_guard<std::mutex> lock(_lock);
            while (_threads.size() < helpers)
                _threads.emplace_back([this] { serve(); });
            for (size_t h = 0; h < helpers; ++h)
                _tickets.push_back(&job);
        }
        _wake.notify_all();
        job.work_on();
        {
            // Tickets no helper took yet are taken back, and the job waits for the helpers
            // still at it: it lives on this thread's stack.
            std::unique_lock<std::mutex> lock(_lock);
            std::erase(_tickets, &job);
            _finished.wait(lock, [&job] { return job.helpers_at_work == 0; });
        }
        if (job.failure)
            std::rethrow_exception(job.failure);
    }

private:
    struct Job
    {
        Job(const std::function<void(size_t)> &w, size_t c) : work(w), count(c) { }

        const std::function<void(size_t)> &work;
        size_t count;
        std::atomic<size_t> next {0};
        std::exception_ptr failure;
        std::mutex failure_lock;
        size_t helpers_at_work = 0; // guarded by the pool's lock

        void work_on()
        {
            try {
                for (size_t i; (i = next.fetch_add(1)) < count;)
                    work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failure_lock);
                if (!failure)
                    failure = std::current_exception();
                next = count;
            }
        }
    };

    WorkerPool() = default;

    void serve()
    {
        std::unique_lock<std::mutex> lock(_lock);
        for (;;) {
            _wake.wait(lock, [this] { return !_tickets.empty(); });
            Job *job = _tickets.front();
            _tickets.pop_front();
            ++job->helpers_at_work;
            lock.unlock();
            job->work_on();
            lock.lock();
            if (--job->helpers_at_work == 0)
                _finished.notify_all();
        }
    }

    std::mutex _lock;
    std::condition_variable _wake;
    std::condition_variable _finished;
    std::deque<Job *> _tickets; // one per helper a job still wants
    std::vector<std::thread> _threads;
};

// A piece of a long new text at least this long may be tokenized and parsed on two threads.
constexpr qsizetype TWO_THREAD_PIECE_SIZE = 4 * MIN_CHUNK_SIZE;

// How many threads run_in_parallel runs `count` pieces of work on.
size_t thread_count(size_t count)
{
    return std::min<size_t>(
        {count, size_t(std::max(1u, std::thread::hardware_concurrency())), MAX_THREADS});
}

// Runs work(0) .. work(count - 1) on up to MAX_THREADS threads, this one among them.
void run_in_parallel(size_t count, const std::function<void(size_t)> &work)
{
    const size_t threads = thread_count(count);
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    WorkerPool::instance().run(count, threads - 1, work);
}

// chunks::next_chunk_start for the long texts read in pieces: the same place, found with a
// search for line breaks four units at a time. In the body of a long class nearly every line is
// a line where no chunk begins, and a search started afresh at each costs more than the line.
qsizetype next_piece_start(QStringView text, qsizetype from)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    constexpr uint64_t ONES = 0x0001000100010001ull;
    constexpr uint64_t HIGHS = 0x8000800080008000ull;
    constexpr uint64_t LINE_BREAKS = 0x000A000A000A000Aull;
    qsizetype at = std::max<qsizetype>(from, 0);
    for (;;) {
        // Four units at a time while none of them is a line break.
        while (at + 4 <= size) {
            uint64_t word;
            std::memcpy(&word, units + at, sizeof(word));
            const uint64_t breaks = word ^ LINE_BREAKS;
            if (((breaks - ONES) & ~breaks & HIGHS) != 0)
                break;
            at += 4;
        }
        while (at < size && units[at] != u'\n')
            ++at;
        if (at >= size)
            return size;
        ++at;
        if (chunks::may_begin_at(text, at))
            return at;
    }
}

// Keeps, of the chunk's units not judged yet and of the chunk itself, only the names close to a
// fixed word (`close_to_keyword(id)`, `close_to_builtin(id)`): no other can ever be reported.
template<class KeywordJudge, class BuiltinJudge>
void keep_close_names(Chunk &chunk, KeywordJudge &&close_to_keyword,
                      BuiltinJudge &&close_to_builtin)
{
    const auto keep_close = [](auto &list, auto &close) {
        std::erase_if(list, [&](const auto &name) { return !close(name.id); });
        list.shrink_to_fit();
    };
    for (const auto &unit : chunk.units) {
        if (unit->judged)
            continue;
        keep_close(unit->statement_starts, close_to_keyword);
        keep_close(unit->name_candidates, close_to_builtin);
        unit->judged = true;
    }
    keep_close(chunk.name_candidates, close_to_builtin);
    keep_close(chunk.tree_names, close_to_builtin);
}

// Keeps, of the chunk's units not judged yet and of the chunk itself, only the names close to a
// fixed word: no other can ever be reported. `names` numbers them.
void keep_close_names(Chunk &chunk, const NameTable &names, Verdicts &close_to_keyword,
                      Verdicts &close_to_builtin)
{
    keep_close_names(
        chunk, [&](int id) { return close_to_keyword.has_match(names, id); },
        [&](int id) { return close_to_builtin.has_match(names, id); });
}

// Gives the names of a chunk that numbered them on its own the numbers of `number`. Touches
// nothing but the chunk.
void renumber_chunk(Chunk &chunk, const std::vector<int> &number)
{
    for (const auto &unit : chunk.units) {
        for (int &id : unit->name_ids)
            id = number[size_t(id)];
        for (NameCandidate &name : unit->name_candidates)
            name.id = number[size_t(name.id)];
        for (NameCandidate &start : unit->statement_starts)
            start.id = number[size_t(start.id)];
        for (int &id : unit->assigned)
            id = number[size_t(id)];
    }
    for (NameCandidate &name : chunk.name_candidates)
        name.id = number[size_t(name.id)];
    for (int &id : chunk.defined)
        id = number[size_t(id)];
    for (int &id : chunk.bound)
        id = number[size_t(id)];
    for (TreeName &name : chunk.tree_names)
        name.id = number[size_t(name.id)];
    for (Definition &inside : chunk.definitions) {
        for (int &id : inside.names)
            id = number[size_t(id)];
    }
    renumber_names(chunk.scopes, number);
    chunk.local_names.reset();
}

} // namespace

void Checker::State::reset_names()
{
    names = table_of_fixed_words();
    close_to_keyword.clear();
    close_to_builtin.clear();
    chunks.clear();
    starts.clear();
    first_lines.clear();
    uses.clear();
    binding_chunks.clear();
    assigning_chunks.clear();
    star_import_chunks = 0;
    future_annotation_chunks = 0;
    warning_join.clear();
    swallowed.clear();
    after_bracket.clear();
}

// Gives the names the chunk numbered on its own their numbers in the checker's table, judges the
// statement starts and name candidates of its new units and adds the chunk to the sums.
void Checker::State::finish_chunk(Chunk &chunk)
{
    if (chunk.local_names)
        renumber_chunk(chunk, numbers_of(*chunk.local_names));
    keep_close_names(chunk, names, close_to_keyword, close_to_builtin);
    count(chunk, 1);
}

// The checker's number of each name of `local`.
std::vector<int> Checker::State::numbers_of(const NameTable &local)
{
    std::vector<int> number(size_t(local.size()));
    for (int id = 0; id < local.size(); ++id)
        number[size_t(id)] = is_fixed_word(id) ? id : names.intern(local.name(id));
    return number;
}

// Adds (sign 1) or takes away (sign -1) what a chunk contributes to the sums over all chunks.
void Checker::State::count(const Chunk &chunk, int sign)
{
    uses.resize(size_t(names.size()), 0);
    binding_chunks.resize(size_t(names.size()), 0);
    assigning_chunks.resize(size_t(names.size()), 0);
    for (const auto &unit : chunk.units) {
        for (int id : unit->name_ids)
            uses[size_t(id)] += sign;
        for (int id : unit->assigned)
            assigning_chunks[size_t(id)] += sign;
    }
    for (int id : chunk.bound)
        binding_chunks[size_t(id)] += sign;
    if (chunk.star_import)
        star_import_chunks += sign;
    if (chunk.future_annotations)
        future_annotation_chunks += sign;
}

void Checker::State::place_chunks()
{
    starts.resize(chunks.size());
    first_lines.resize(chunks.size());
    qsizetype start = 0;
    int line = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        starts[i] = start;
        first_lines[i] = line;
        start += chunks[i]->source.size();
        line += chunks[i]->line_breaks;
    }
}

// Reads the whole text as one chunk.
void Checker::State::read_whole()
{
    for (const auto &chunk : chunks)
        count(*chunk, -1);
    chunks.clear();
    chunks.push_back(tokenize_chunk(text, 0, text.size(), names, nullptr, false));
    read_chunk(*chunks.back(), names);
    finish_chunk(*chunks.back());
    split = false;
    place_chunks();
}

// Brings the chunks up to date with `text`, which was `previous_text` when they were cut. Only
// the chunks the change touched are read again: cutting begins at the chunk holding the first
// changed character (or the one before, when the change reaches into the first line, which
// decides whether the chunk above may end there) and stops as soon as a cut falls where an old
// chunk begins in the unchanged end of the text; from there on the old chunks stay.
void Checker::State::read(const QString &previous_text)
{
    if (names.size() > NAME_TABLE_LIMIT)
        reset_names();
    const qsizetype size = text.size();
    const bool cut_before = split && !chunks.empty();
    qsizetype prefix = 0;
    qsizetype suffix = 0;
    if (cut_before) {
        prefix = chunks::common_prefix(previous_text, text);
        suffix = chunks::common_suffix(previous_text, text,
                                       std::min(previous_text.size(), size) - prefix);
    }
    // A carriage return or a NUL character changes how the whole text reads. A text that was
    // cut had none, so only the changed part needs a look.
    const QStringView changed = QStringView(text).mid(prefix, size - suffix - prefix);
    if (mode == CheckMode::Whole || changed.contains(u'\r') || changed.contains(QChar(0))) {
        read_whole();
        return;
    }
    size_t restart = 0;
    if (cut_before) {
        restart
            = size_t(std::upper_bound(starts.begin(), starts.end(), prefix) - starts.begin()) - 1;
        const qsizetype first_break = chunks[restart]->source.indexOf(u'\n');
        if (restart > 0 && (first_break < 0 || prefix <= starts[restart] + first_break))
            --restart;
    } else {
        for (const auto &chunk : chunks)
            count(*chunk, -1);
        chunks.clear();
        starts.clear();
    }
    const std::vector<qsizetype> old_starts = starts;
    const qsizetype old_size = previous_text.size();
    const qsizetype shift = size - old_size;
    // Old chunks from here on lie wholly in the unchanged end of the text.
    const size_t first_unchanged
        = size_t(std::lower_bound(old_starts.begin(), old_starts.end(), old_size - suffix)
                 - old_starts.begin());
    const auto old_end
        = [&](size_t i) { return i + 1 < old_starts.size() ? old_starts[i + 1] : old_size; };
    // The old chunk that begins at `pos` in the new text and can stay as it is, or none.
    const auto kept_from_end = [&](qsizetype pos) -> std::optional<size_t> {
        const auto found = std::lower_bound(old_starts.begin() + qsizetype(first_unchanged),
                                            old_starts.end(), pos - shift);
        if (found == old_starts.end() || *found != pos - shift)
            return std::nullopt;
        return size_t(found - old_starts.begin());
    };

    // The same for the swallowed chunks, against the text they were cut from.
    const qsizetype swallowed_size = swallowed.text.size();
    const qsizetype swallowed_shift = size - swallowed_size;
    qsizetype swallowed_prefix = 0;
    qsizetype swallowed_suffix = 0;
    if (cut_before && !swallowed.chunks.empty()) {
        swallowed_prefix = chunks::common_prefix(swallowed.text, text);
        swallowed_suffix = chunks::common_suffix(swallowed.text, text,
                                                 std::min(swallowed_size, size) - swallowed_prefix);
    }
    const auto swallowed_from_end = [&](qsizetype pos) -> std::optional<size_t> {
        if (swallowed_suffix == 0 || pos - swallowed_shift < swallowed_size - swallowed_suffix)
            return std::nullopt;
        const auto found = std::lower_bound(swallowed.starts.begin(), swallowed.starts.end(),
                                            pos - swallowed_shift);
        if (found == swallowed.starts.end() || *found != pos - swallowed_shift)
            return std::nullopt;
        return size_t(found - swallowed.starts.begin());
    };

    // The units of the old chunks near the change whose text stays as it was, where they now
    // stand, and those of the swallowed chunks.
    UnitCache units;
    if (swallowed_prefix > 0 || swallowed_suffix > 0) {
        for (size_t i = 0; i < swallowed.chunks.size(); ++i) {
            const Chunk &old = *swallowed.chunks[i];
            for (size_t u = 0; u < old.units.size(); ++u) {
                const qsizetype from = swallowed.starts[i] + old.unit_starts[u];
                const qsizetype to = from
                    + (u + 1 < old.units.size() ? old.unit_starts[u + 1] : old.source.size())
                    - old.unit_starts[u];
                if (to <= swallowed_prefix)
                    units.add(from, to - from, old.units[u]);
                else if (from >= swallowed_size - swallowed_suffix)
                    units.add(from + swallowed_shift, to - from, old.units[u]);
            }
        }
    }
    for (size_t i = restart; i < std::min(first_unchanged + 1, old_starts.size()); ++i) {
        const Chunk &old = *chunks[i];
        for (size_t u = 0; u < old.units.size(); ++u) {
            const qsizetype from = old_starts[i] + old.unit_starts[u];
            const qsizetype to
                = u + 1 < old.units.size() ? old_starts[i] + old.unit_starts[u + 1] : old_end(i);
            if (to <= prefix)
                units.add(from, to - from, old.units[u]);
            else if (from >= old_size - suffix)
                units.add(from + shift, to - from, old.units[u]);
        }
    }
    // The units of the unchanged end, for a unit that runs on to the end from an open bracket.
    SettledUnits settled_units;
    if (cut_before) {
        settled_units.add(chunks, old_starts, old_size - suffix, shift);
        if (swallowed_suffix > 0)
            settled_units.add(swallowed.chunks, swallowed.starts, swallowed_size - swallowed_suffix,
                              swallowed_shift);
        if (!after_bracket.chunks.empty()) {
            // Only the end matters here, and it may reach back into the beginning: typed and
            // taken back, a key brings back the very text the pieces were read from.
            const qsizetype known = after_bracket.text.size();
            const qsizetype same
                = chunks::common_suffix(after_bracket.text, text, std::min(known, size));
            settled_units.add(after_bracket.chunks, after_bracket.starts, known - same,
                              size - known);
        }
    }
    std::vector<std::unique_ptr<Chunk>> fresh;
    size_t old_next = restart; // the next old chunk that may still be kept from the beginning
    size_t tail = chunks.size(); // the first old chunk kept at the end
    std::optional<size_t> swallowed_tail; // the first swallowed chunk taken up at the end
    qsizetype pos = restart < old_starts.size() ? old_starts[restart] : 0;
    if (!cut_before && size >= PARALLEL_READ_SIZE)
        pos = read_in_parallel(fresh);
    std::vector<qsizetype> cuts; // the lines after `pos` where a chunk may begin
    while (pos < size || fresh.empty()) {
        if (!fresh.empty()) {
            if (const std::optional<size_t> kept = kept_from_end(pos)) {
                tail = *kept;
                break;
            }
            if ((swallowed_tail = swallowed_from_end(pos)))
                break;
        }
        while (old_next < old_starts.size() && old_starts[old_next] < pos)
            ++old_next;
        // An old chunk in the unchanged beginning stays when it still ends at a place where a
        // chunk may begin.
        if (old_next < old_starts.size() && old_starts[old_next] == pos
            && old_end(old_next) <= prefix && old_end(old_next) < size && chunks[old_next]->clean
            && chunks::may_begin_at(text, old_end(old_next))) {
            pos = old_end(old_next);
            fresh.push_back(std::move(chunks[old_next]));
            ++old_next;
            continue;
        }

        // The end is the first cut far enough on or where an old chunk can follow; when the text
        // up to it does not read cleanly (a string or bracket runs on), ever further cuts are
        // tried, up to the end of the text.
        cuts.clear();
        qsizetype scan = pos;
        const auto cut = [&](size_t index) {
            while (cuts.size() <= index && scan < size) {
                scan = chunks::next_chunk_start(text, scan);
                cuts.push_back(scan);
            }
            return index < cuts.size() ? cuts[index] : size;
        };
        const auto fits = [&](size_t index) {
            const qsizetype end = cut(index);
            return end >= size || end - pos >= MIN_CHUNK_SIZE || kept_from_end(end);
        };
        size_t index = 0;
        while (!fits(index))
            ++index;
        std::unique_ptr<Chunk> chunk;
        // Where the text is as it was when it read cleanly in chunks (see tokenize_chunk); only
        // a text read before in pieces has such an end.
        const qsizetype settled = cut_before ? size - suffix : -1;
        for (bool to_end = false;;) {
            const qsizetype end = to_end ? size : cut(index);
            const qsizetype last_line = index == 0 ? pos : cut(index - 1);
            // A decorator just before the cut binds the statement after it: that cut cannot
            // hold, and tokenizing would only find out at a cost.
            if (end >= size || !chunks::is_decorator_line(text, last_line)) {
                // A chunk that runs to the end from an open bracket is one statement: its
                // definitions' bodies hold no place to cut.
                chunk = tokenize_chunk(text, pos, end, names, &units, !to_end, settled,
                                       &settled_units, &after_bracket);
                if (pos + chunk->source.size() >= size || chunk->clean)
                    break;
                if (settled >= 0 && end > settled && chunk->last_unit().ends_in_open_bracket) {
                    to_end = true;
                    continue;
                }
            }
            index = index * 2 + 1;
            while (!fits(index))
                ++index;
        }
        if (!read_chunk(*chunk, names, postponement_at(pos))) {
            chunk = tokenize_chunk(text, pos, pos + chunk->source.size(), names, nullptr, false);
            read_chunk(*chunk, names, postponement_at(pos));
        }
        finish_chunk(*chunk);
        pos += chunk->source.size();
        fresh.push_back(std::move(chunk));
    }

    Swallowed dropped;
    for (size_t i = restart; i < tail; ++i) {
        if (chunks[i]) {
            count(*chunks[i], -1);
            dropped.chunks.push_back(std::move(chunks[i]));
            dropped.starts.push_back(old_starts[i]);
        }
    }
    const bool swallows = !swallowed_tail && tail == chunks.size() && dropped.chunks.size() > 1
        && !fresh.back()->clean;
    for (size_t i = tail; i < chunks.size(); ++i)
        fresh.push_back(std::move(chunks[i]));
    if (swallowed_tail) {
        for (size_t j = *swallowed_tail; j < swallowed.chunks.size(); ++j) {
            count(*swallowed.chunks[j], 1);
            fresh.push_back(std::move(swallowed.chunks[j]));
        }
        swallowed.clear();
    } else if (swallows) {
        dropped.text = previous_text;
        swallowed = std::move(dropped);
    }
    chunks.erase(chunks.begin() + qsizetype(restart), chunks.end());
    for (auto &chunk : fresh)
        chunks.push_back(std::move(chunk));
    split = true;
    place_chunks();
}

// Reads a long text nothing of which is known yet: it is cut where a chunk may begin past every
// MIN_CHUNK_SIZE characters, and the pieces are tokenized and parsed on several threads. The
// chunks up to the first piece that does not end cleanly (a string or bracket runs on) go to
// `fresh`; the return value is where they end, and the caller reads on from there.
qsizetype Checker::State::read_in_parallel(std::vector<std::unique_ptr<Chunk>> &fresh)
{
    const qsizetype size = text.size();
    std::vector<qsizetype> bounds {0};
    for (qsizetype pos = 0; pos < size;) {
        // The first place a chunk may begin at least MIN_CHUNK_SIZE on: the lines before it
        // need no look.
        const qsizetype end = next_piece_start(text, pos + MIN_CHUNK_SIZE - 1);
        bounds.push_back(end);
        pos = end;
    }
    std::vector<std::unique_ptr<Chunk>> pieces(bounds.size() - 1);
    // A long piece is parsed on one thread while another tokenizes it: it would otherwise be
    // the last to end. The tokenizing comes first in the order, so the parsing thread, which
    // reads the tree as soon as both are done, seldom waits.
    enum class Step : unsigned char { Whole, Tokens, Tree };
    struct Task
    {
        size_t piece;
        Step step;
    };
    struct Halves
    {
        std::unique_ptr<NameTable> names;
        std::atomic<bool> tokenized {false};
    };
    std::vector<Halves> halves(pieces.size());
    // Longest first, so that no long piece is left to the end.
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&bounds](size_t a, size_t b) {
        return bounds[a + 1] - bounds[a] > bounds[b + 1] - bounds[b];
    });
    std::vector<Task> tasks;
    tasks.reserve(2 * order.size());
    // A piece read on one thread tokenizes its text once, for its units and its tree; one read on
    // two tokenizes it twice, which pays only for a piece longer than a thread's share of the
    // text, as all the others would end long before it.
    const qsizetype two_threads = std::max(
        TWO_THREAD_PIECE_SIZE, size / qsizetype(std::max<size_t>(1, thread_count(order.size()))));
    for (size_t i : order) {
        if (bounds[i + 1] - bounds[i] >= two_threads) {
            tasks.push_back({i, Step::Tokens});
            tasks.push_back({i, Step::Tree});
        } else {
            tasks.push_back({i, Step::Whole});
        }
    }
    std::mutex names_lock;
    // Verdicts on names, each set used by one thread at a time.
    struct Judgements
    {
        NameTable names;
        Verdicts keyword {PYTHON_KEYWORDS};
        Verdicts builtin {PYTHON_BUILTINS};
    };
    std::mutex judgements_lock;
    std::vector<std::unique_ptr<Judgements>> free_judgements;
    run_in_parallel(tasks.size(), [&](size_t k) {
        // Plain variables, not a structured binding: the lambda below captures the piece.
        const size_t i = tasks[k].piece;
        const Step step = tasks[k].step;
        const qsizetype start = bounds[i];
        const qsizetype end = bounds[i + 1];
        if (step == Step::Tokens) {
            // The parsing thread waits for this step however it ends.
            const auto done = [&halves, i] {
                halves[i].tokenized.store(true, std::memory_order_release);
                halves[i].tokenized.notify_one();
            };
            try {
                halves[i].names = std::make_unique<NameTable>(table_of_fixed_words());
                UnitCache units;
                pieces[i] = tokenize_chunk(text, start, end, *halves[i].names, &units);
            } catch (...) {
                done();
                throw;
            }
            done();
            return;
        }
        std::unique_ptr<NameTable> local;
        if (step == Step::Tree) {
            python::ParseResult parsed
                = python::parse(text.mid(start, end - start), python::ErrorDetail::VerdictOnly,
                                python::SourceReading::File);
            halves[i].tokenized.wait(false, std::memory_order_acquire);
            // Without tokens the other step failed, and the pool reports its failure.
            if (!pieces[i])
                return;
            local = std::move(halves[i].names);
            if (!read_chunk(*pieces[i], *local, {}, &parsed)) {
                pieces[i] = tokenize_chunk(text, start, end, *local, nullptr, false);
                read_chunk(*pieces[i], *local);
            }
        } else {
            local = std::make_unique<NameTable>(table_of_fixed_words());
            UnitCache units;
            pieces[i] = read_piece(text, start, end, *local, &units);
        }
        // Judged here, on this thread: finish_chunk then has little left to judge. Most names
        // stand in many pieces, so what was learnt of a name is kept for the next piece, in a
        // set of verdicts no other thread uses meanwhile.
        std::unique_ptr<Judgements> judgements;
        {
            const std::lock_guard<std::mutex> lock(judgements_lock);
            if (!free_judgements.empty()) {
                judgements = std::move(free_judgements.back());
                free_judgements.pop_back();
            }
        }
        if (!judgements)
            judgements = std::make_unique<Judgements>();
        std::vector<int> judged_as(size_t(local->size()), -1); // the number in `judgements`
        const auto judge = [&](Verdicts &verdicts, int id) {
            int &as = judged_as[size_t(id)];
            if (as < 0)
                as = judgements->names.intern(local->name(id));
            return verdicts.has_match(judgements->names, as);
        };
        keep_close_names(
            *pieces[i], [&](int id) { return judge(judgements->keyword, id); },
            [&](int id) { return judge(judgements->builtin, id); });
        {
            const std::lock_guard<std::mutex> lock(judgements_lock);
            free_judgements.push_back(std::move(judgements));
        }
        // The checker's table takes the piece's names one piece at a time, in whatever order the
        // pieces end: which number a name gets changes nothing the check finds.
        std::vector<int> number;
        {
            const std::lock_guard<std::mutex> lock(names_lock);
            number = numbers_of(*local);
        }
        renumber_chunk(*pieces[i], number);
    });
    for (size_t i = 0; i < pieces.size(); ++i) {
        // A piece after one that does not end cleanly was read from the wrong state.
        if (i + 1 < pieces.size() && !pieces[i]->clean)
            return bounds[i];
        finish_chunk(*pieces[i]);
        fresh.push_back(std::move(pieces[i]));
    }
    return size;
}

} // namespace analysis
