#include "analysis/check.h"

#include "analysis/chunks.h"
#include "analysis/messages.h"
#include "analysis/name_table.h"
#include "analysis/names.h"
#include "analysis/scopes.h"
#include "analysis/suggestions.h"
#include "analysis/warnings.h"
#include "analysis/word_lists.h"
#include "python/closest_match.h"
#include "python/interpreter_names.h"
#include "python/parser.h"
#include "python/source_encoding.h"
#include "python/syntax_tree.h"
#include "python/tokenizer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace analysis {

using python::Node;
using python::NodeKind;
using python::Token;
using python::TokenKind;

namespace {

NameTable table_of_fixed_words();

// The fixed words take the first numbers of every name table, so membership is a range test:
// the keywords, the common built-ins of completion, then the rest of the interpreter's
// built-ins. (Counted on first use: the word lists are built during static initialisation too.)
int first_builtin()
{
    static const int first = int(PYTHON_KEYWORDS.size());
    return first;
}
int builtin_end()
{
    static const int end = first_builtin() + int(PYTHON_BUILTINS.size());
    return end;
}
int fixed_word_end()
{
    static const int end = table_of_fixed_words().size();
    return end;
}
// A keyword or a name the interpreter has built in: never a misspelt keyword or built-in.
bool is_fixed_word(int id)
{
    return id < fixed_word_end();
}

struct SpanKey
{
    int line, start, end;
    bool operator==(const SpanKey &) const = default;
};
struct SpanKeyHash
{
    size_t operator()(const SpanKey &k) const
    {
        return (size_t(uint32_t(k.line)) << 32) ^ (size_t(uint32_t(k.start)) << 16)
            ^ size_t(uint32_t(k.end));
    }
};

// A list of spans that refuses a span it holds already.
class SpanRecord
{
public:
    explicit SpanRecord(QList<IssueSpan> &list) : _list(list) { }
    void add(int line, int start, int end)
    {
        if (_seen.insert({line, start, end}).second)
            _list.append({line, start, end});
    }

private:
    QList<IssueSpan> &_list;
    std::unordered_set<SpanKey, SpanKeyHash> _seen;
};

// What a name's closest fixed word is, learnt once per name and kept for later checks: typing
// one character changes the text, not the names it uses.
class Verdicts
{
public:
    explicit Verdicts(const QStringList &candidates) : _candidates(candidates) { }
    bool has_match(const NameTable &names, int id)
    {
        if (size_t(id) >= _known.size())
            _known.resize(size_t(names.size()), UNKNOWN);
        unsigned char &known = _known[size_t(id)];
        if (known == UNKNOWN)
            known = closest_match(names.name(id), _candidates) ? MATCH : NO_MATCH;
        return known == MATCH;
    }
    void clear() { _known.clear(); }

private:
    enum : unsigned char { UNKNOWN, NO_MATCH, MATCH };
    const QStringList &_candidates;
    std::vector<unsigned char> _known;
};

bool is_op(const Token &token, char16_t op)
{
    return token.kind == TokenKind::Op && token.text.size() == 1 && token.text[0] == op;
}

bool is_dot(const Token &token)
{
    return is_op(token, u'.');
}

// Line breaks and comments inside brackets sit between the tokens of one expression.
bool is_filler(const Token &token)
{
    return token.kind == TokenKind::NL || token.kind == TokenKind::Comment;
}

bool is_augmented_assignment(const Token &token)
{
    static const QStringList OPERATORS {
        "+=", "-=", "*=", "/=", "//=", "%=", "@=", "&=", "|=", "^=", ">>=", "<<=", "**="};
    return token.kind == TokenKind::Op && token.text.size() >= 2 && token.text.endsWith(u'=')
        && OPERATORS.contains(token.text);
}

bool is_name(const Token &token, QStringView text)
{
    return token.kind == TokenKind::Name && token.text == text;
}

// Whether the statement whose first word is at `first` is no misspelt keyword statement
// because what follows the word only follows a name: an assignment, an attribute, a call, a
// subscript, or the next item or the end of a bracketed list. Two of these also begin a
// keyword's statement and are taken back where no name could stand: "." in a relative import
// ("frrom .x import y"), and "(" whose call would carry a block or an "as"
// ("whlie (x < 3):", "exept (A, B) as e:"), which no call can.
bool follows_only_a_name(const std::vector<Token> &tokens, size_t first)
{
    size_t at = first + 1;
    while (at < tokens.size() && is_filler(tokens[at]))
        ++at;
    if (at >= tokens.size() || tokens[at].kind != TokenKind::Op)
        return false;
    const Token &next = tokens[at];
    if (next.text.size() != 1)
        return is_augmented_assignment(next);
    const char16_t op = next.text[0].unicode();
    if (op == u'.') {
        for (size_t i = at + 1; i < tokens.size() && tokens[i].kind != TokenKind::Newline; ++i) {
            if (is_name(tokens[i], u"import"))
                return false;
        }
        return true;
    }
    if (op == u'(') {
        int depth = 0;
        size_t i = at;
        for (; i < tokens.size() && tokens[i].kind != TokenKind::Newline; ++i) {
            if (is_op(tokens[i], u'(') || is_op(tokens[i], u'[') || is_op(tokens[i], u'{'))
                ++depth;
            else if (is_op(tokens[i], u')') || is_op(tokens[i], u']') || is_op(tokens[i], u'}'))
                --depth;
            if (depth == 0)
                break;
        }
        do
            ++i;
        while (i < tokens.size() && is_filler(tokens[i]));
        return i >= tokens.size() || !(is_op(tokens[i], u':') || is_name(tokens[i], u"as"));
    }
    return op == u'=' || op == u'[' || op == u',' || op == u')';
}

// Whether the NAME at `i`, inside parentheses, names a keyword argument, a parameter with a
// default or a class keyword: it starts an item of the list and a plain "=" follows it. Such a
// name is never loaded (`print(x, file=sys.stderr)` uses no variable "file"), while an annotated
// parameter's annotation (`x: lenn = 1`) starts no item and is still judged.
bool names_a_keyword(const std::vector<Token> &tokens, size_t i)
{
    size_t before = i;
    while (before > 0 && is_filler(tokens[before - 1]))
        --before;
    if (before == 0 || !(is_op(tokens[before - 1], u'(') || is_op(tokens[before - 1], u',')))
        return false;
    size_t after = i + 1;
    while (after < tokens.size() && is_filler(tokens[after]))
        ++after;
    return after < tokens.size() && is_op(tokens[after], u'=');
}

// The token after `i` that is no line break or comment inside brackets, or nullptr.
const Token *next_significant(const std::vector<Token> &tokens, size_t i)
{
    size_t after = i + 1;
    while (after < tokens.size() && is_filler(tokens[after]))
        ++after;
    return after < tokens.size() ? &tokens[after] : nullptr;
}

// A long session meets many names; past this many the table starts afresh.
constexpr int NAME_TABLE_LIMIT = 1 << 20;

// Chunks shorter than this are joined with the statements after them: reading a chunk costs a
// little on its own, and a keystroke reads its chunk again, so a few thousand characters keep
// both small.
constexpr qsizetype MIN_CHUNK_SIZE = 4096;

// A text at least this long is read on several threads when nothing of it is known yet.
constexpr qsizetype PARALLEL_READ_SIZE = 8 * MIN_CHUNK_SIZE;
constexpr size_t MAX_THREADS = 8;

// A name token the name pass may report: not after ".", not a fixed word, not a keyword
// argument's name. Whether the file defines it is known only once every chunk is read.
struct NameCandidate
{
    int line; // within the chunk
    int start, end;
    int id;
    // Inside an annotation, which "from __future__ import annotations" leaves unevaluated.
    bool in_annotation = false;
};

// A loaded name node whose identifier is no slice of the text (the interpreter normalised it).
struct TreeName
{
    int depth; // in the chunk's tree, which has the depths of the whole tree
    int line; // within the chunk
    int start, end;
    int id;
    bool in_annotation = false;
};

// Stretches of a text, each from a node's start to its end, for asking whether a name lies in
// one of those nodes.
class Stretches
{
public:
    explicit Stretches(const std::vector<const Node *> &nodes)
    {
        for (const Node *node : nodes)
            _stretches.push_back({{node->line, node->column}, {node->end_line, node->end_column}});
        std::sort(_stretches.begin(), _stretches.end());
        // Overlapping ones become one, so the last one beginning before a place is the only
        // one that can hold it.
        std::vector<Stretch> merged;
        for (const Stretch &stretch : _stretches) {
            if (!merged.empty() && stretch.first < merged.back().second)
                merged.back().second = std::max(merged.back().second, stretch.second);
            else
                merged.push_back(stretch);
        }
        _stretches = std::move(merged);
    }
    bool empty() const { return _stretches.empty(); }
    bool holds(int line, int start, int end) const
    {
        const Place from {line, start};
        auto after = std::upper_bound(
            _stretches.begin(), _stretches.end(), from,
            [](const Place &place, const Stretch &stretch) { return place < stretch.first; });
        return after != _stretches.begin() && Place {line, end} <= std::prev(after)->second;
    }

private:
    using Place = std::pair<int, int>; // line, column
    using Stretch = std::pair<Place, Place>;
    std::vector<Stretch> _stretches;
};

// A stretch of a chunk that the tokenizer and the parser read on its own: the whole chunk, or,
// in the body of a long definition, a run of the body's statements. What it holds depends on its
// text alone, so a unit whose text did not change is kept when the chunk around it is read
// again: a keystroke in one method of a long class reads that method again, not the class.
// Lines are counted from the unit's start.
struct Unit
{
    int line_breaks = 0;
    bool tokens_ok = false;
    // Whether a unit may follow: the unit read cleanly to its end.
    bool clean = false;
    std::optional<python::TokenizeError> token_error;
    // Begins indented, inside a body: the parser reads it under a stand-in header.
    bool in_body = false;
    // Whether the tokens show what the cutting assumed. For a unit at the top level: the
    // indentation of the definition body its last statement opens and leaves open, or empty.
    // For a unit in a body: the indentation it begins with, and whether it leaves the body.
    QString open_body;
    QString first_indentation;
    bool leaves_body = false;
    // Whether the parser's search for the place of a later mistake would read this unit again
    // (see the parser's second pass): a name `match`, `print` or `exec` before an operand, a
    // lambda beside an f-string.
    bool reread_by_error_search = false;
    enum class Verdict : unsigned char { Unknown, Parses, Fails };
    Verdict verdict = Verdict::Unknown;
    // Whether the statement starts hold only words close to a keyword, in the checker's numbers.
    bool judged = false;
    std::vector<int> name_ids; // the name of each NAME token
    std::vector<NameCandidate> name_candidates;
    // The names that begin a statement, are no fixed word and are not followed by what only a
    // name can be followed by; once judged, only those close to a keyword stay. Whether the
    // file uses such a word as a name is known only once every chunk is read.
    std::vector<NameCandidate> statement_starts;
    // Each name assigned to at the statement level ("name =", "name +="), once: the tokens
    // show it to be a name even where the text does not parse.
    std::vector<int> assigned;
};

// What the check learnt from one chunk read alone. Lines are counted from the chunk's start.
struct Chunk
{
    QString source;
    int line_breaks = 0;

    // The units in order, where each begins in the source and its first line (0-based).
    std::vector<std::shared_ptr<Unit>> units;
    std::vector<qsizetype> unit_starts;
    std::vector<int> unit_lines;
    // Whether the text after this chunk may begin a new one: the chunk read cleanly.
    bool clean = false;
    bool tokens_ok = false;
    // Whether every unit parses, and so the chunk.
    bool parses = false;
    // The chunk's own numbers of its names, until finish_chunk maps them onto the checker's
    // (only for chunks read on other threads).
    std::unique_ptr<NameTable> local_names;

    python::ParseResult parsed; // the definitions point into its tree
    // The name candidates of the units, judged by the tree: those in parts the interpreter never
    // evaluates left out, those in annotations marked.
    std::vector<NameCandidate> name_candidates;
    std::vector<const Node *> definitions; // in visiting order
    std::vector<int> defined; // each defined name once
    // Each name the tree binds once: the defined names, exception and match captures, type
    // parameters, global and nonlocal names.
    std::vector<int> bound;
    bool star_import = false; // "from m import *": which names exist cannot be known
    bool future_annotations = false; // "from __future__ import annotations"
    std::vector<TreeName> tree_names; // in visiting order
    ScopeFacts scopes;

    const Unit &last_unit() const { return *units.back(); }
};

// The header a unit of a body is read under: any block holds the same statements.
const QString STAND_IN_HEADER = QStringLiteral("class _:\n");

// Units shorter than this are joined with the statements after them, as parsing a unit costs a
// little on its own.
constexpr qsizetype MIN_UNIT_SIZE = 512;

// Whether `print` or `exec` is followed by something the parser's mistake rules read as the
// operand of a Python 2 statement; a little wider than those rules, which only costs speed.
bool may_start_operand(const Token &next)
{
    switch (next.kind) {
    case TokenKind::Name:
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::FStringStart:
        return true;
    case TokenKind::Op:
        return next.text == u"[" || next.text == u"{" || next.text == u"-" || next.text == u"+"
            || next.text == u"~" || next.text == u"*" || next.text == u"**" || next.text == u"...";
    default:
        return false;
    }
}

// Whether the last statement of the tokens is a decorator, which binds the statement after it.
bool ends_in_decorator(const std::vector<Token> &tokens)
{
    const Token *first = nullptr; // the first token of the logical line being read
    const Token *last_first = nullptr; // that of the last complete logical line
    for (const Token &token : tokens) {
        switch (token.kind) {
        case TokenKind::NL:
        case TokenKind::Comment:
        case TokenKind::Indent:
        case TokenKind::Dedent:
        case TokenKind::EndMarker:
            break;
        case TokenKind::Newline:
            last_first = first;
            first = nullptr;
            break;
        default:
            if (!first)
                first = &token;
        }
    }
    return last_first && is_op(*last_first, u'@');
}

// What the indentation of a unit's tokens shows: see Unit::open_body and the fields after it.
// The dedents the tokenizer adds at the end of the text are left out.
void read_indentation(const std::vector<Token> &tokens, Unit &unit)
{
    size_t end = tokens.size();
    if (end > 0 && tokens[end - 1].kind == TokenKind::EndMarker)
        --end;
    while (end > 0 && tokens[end - 1].kind == TokenKind::Dedent)
        --end;
    int depth = 0;
    const Token *line_first = nullptr; // the first token of the logical line being read
    const Token *header = nullptr; // that of the last logical line ended at the top level
    for (size_t i = 0; i < end; ++i) {
        const Token &token = tokens[i];
        switch (token.kind) {
        case TokenKind::Indent:
            if (depth == 0) {
                if (i == 0)
                    unit.first_indentation = token.text.toString();
                unit.open_body = header && header->kind == TokenKind::Name
                        && (header->text == u"class" || header->text == u"def"
                            || header->text == u"async")
                    ? token.text.toString()
                    : QString();
            }
            ++depth;
            break;
        case TokenKind::Dedent:
            if (--depth == 0) {
                unit.open_body.clear();
                if (unit.in_body)
                    unit.leaves_body = true;
            }
            break;
        case TokenKind::NL:
        case TokenKind::Comment:
            break;
        case TokenKind::Newline:
            if (depth == 0)
                header = line_first;
            line_first = nullptr;
            break;
        default:
            if (!line_first)
                line_first = &token;
        }
    }
    if (depth == 0)
        unit.open_body.clear();
}

// One walk over the tokens names them, finds the statement starts and the names the name pass
// may report. A unit that does not tokenize to its end is walked up to where the tokenizer
// stopped: a misspelt keyword above an open bracket is still one.
void walk_tokens(const std::vector<Token> &tokens, NameTable &names, Unit &unit)
{
    bool statement_start = true;
    bool line_start = true; // at the first token of a statement, as the parser sees it
    // Inside an import statement, whose names are modules, imported names and their new names:
    // none is a name that must already exist.
    bool in_import = false;
    bool has_lambda = false;
    bool has_fstring = false;
    std::vector<char16_t> brackets; // the open ones, innermost last
    unit.name_ids.reserve(tokens.size() / 2);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        const bool at_line_start = line_start;
        if (token.kind != TokenKind::NL && token.kind != TokenKind::Comment)
            line_start = token.kind == TokenKind::Newline || token.kind == TokenKind::Indent
                || token.kind == TokenKind::Dedent || is_op(token, u';');
        if (token.kind == TokenKind::Newline) {
            statement_start = true;
            in_import = false;
            continue;
        }
        if (is_op(token, u';') && brackets.empty())
            in_import = false;
        if (token.kind == TokenKind::FStringStart)
            has_fstring = true;
        // F-string replacement fields open "{" as well.
        if (token.kind == TokenKind::Op && token.text.size() == 1) {
            const char16_t op = token.text[0].unicode();
            if (op == u'(' || op == u'[' || op == u'{')
                brackets.push_back(op);
            else if ((op == u')' || op == u']' || op == u'}') && !brackets.empty())
                brackets.pop_back();
            continue;
        }
        if (token.kind != TokenKind::Name)
            continue;
        const int id = names.intern(token.text);
        unit.name_ids.push_back(id);
        const Token *next = next_significant(tokens, i);
        const bool after_dot = i > 0 && is_dot(tokens[i - 1]);
        if (at_line_start && (token.text == u"import" || token.text == u"from"))
            in_import = true;
        if (brackets.empty() && !after_dot && next
            && (is_op(*next, u'=') || is_augmented_assignment(*next)))
            unit.assigned.push_back(id);
        if (token.text == u"match" && at_line_start)
            unit.reread_by_error_search = true;
        else if (token.text == u"lambda")
            has_lambda = true;
        else if ((token.text == u"print" || token.text == u"exec") && i + 1 < tokens.size()
                 && may_start_operand(tokens[i + 1]))
            unit.reread_by_error_search = true;
        if (statement_start) {
            statement_start = false;
            if (!is_fixed_word(id) && !follows_only_a_name(tokens, i))
                unit.statement_starts.push_back({token.line, token.column, token.end_column, id});
        }
        if (is_fixed_word(id) || after_dot || in_import)
            continue;
        if (!brackets.empty() && brackets.back() == u'(' && names_a_keyword(tokens, i))
            continue;
        unit.name_candidates.push_back({token.line, token.column, token.end_column, id});
    }
    if (has_lambda && has_fstring)
        unit.reread_by_error_search = true;
    std::sort(unit.assigned.begin(), unit.assigned.end());
    unit.assigned.erase(std::unique(unit.assigned.begin(), unit.assigned.end()),
                        unit.assigned.end());
}

// Tokenizes a unit and reads what its tokens tell. Touches nothing shared but `names`.
std::shared_ptr<Unit> read_unit(const QString &source, bool in_body, NameTable &names)
{
    auto unit = std::make_shared<Unit>();
    unit->in_body = in_body;
    const python::TokenizeResult tokenized = python::tokenize(source);
    unit->line_breaks = chunks::count_line_breaks(source);
    unit->tokens_ok = tokenized.ok();
    unit->clean = tokenized.ok() && !chunks::ends_in_continuation(source)
        && !ends_in_decorator(tokenized.tokens);
    unit->token_error = tokenized.error;
    read_indentation(tokenized.tokens, *unit);
    walk_tokens(tokenized.tokens, names, *unit);
    return unit;
}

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

// Tokenizes the piece [start, end) of the text read alone, cut into units where the body of its
// last definition allows (when `cut` is set). Touches nothing shared but `names` and `cache`,
// so pieces can be read on several threads at once when each has its own of both.
std::unique_ptr<Chunk> tokenize_chunk(const QString &text, qsizetype start, qsizetype end,
                                      NameTable &names, UnitCache *cache, bool cut = true)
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
    const auto unit_at = [&](qsizetype from, qsizetype to) {
        std::shared_ptr<Unit> unit = cache ? cache->find(start + from, to - from) : nullptr;
        if (!unit) {
            unit = read_unit(chunk->source.mid(from, to - from), from > 0, names);
            if (cache)
                cache->add(start + from, to - from, unit);
        }
        return unit;
    };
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
            if (to >= size || unit->clean)
                break;
            for (int k = 0; k < step && to < size; ++k)
                to = next_cut(to);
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
    return chunk;
}

// `source` under the stand-in header when it is a body's.
QString standing_alone(QStringView source, bool in_body)
{
    if (!in_body)
        return source.toString();
    QString out;
    out.reserve(STAND_IN_HEADER.size() + source.size());
    out.append(STAND_IN_HEADER);
    out.append(source);
    return out;
}

python::ParseResult parse_unit(QStringView source, const Unit &unit, python::ErrorDetail detail)
{
    return python::parse(standing_alone(source, unit.in_body), detail, python::SourceReading::File);
}

// A table holding the fixed words under the numbers every table gives them.
NameTable table_of_fixed_words()
{
    static const NameTable fixed = [] {
        NameTable table;
        for (const QString &word : PYTHON_KEYWORDS)
            table.intern(word);
        for (const QString &word : PYTHON_BUILTINS)
            table.intern(word);
        for (size_t i = 0; i < python::BUILTIN_NAME_COUNT; ++i)
            table.intern(QString::fromLatin1(python::BUILTIN_NAMES[i]));
        return table;
    }();
    return fixed;
}

// Finds which units parse and, when all do, reads what the passes need from the chunk's tree.
// A chunk none of whose units is known yet is parsed whole first, as it mostly parses; a chunk
// read again parses only its new units, and the whole only when they all parse. False when the
// units disagree with the whole chunk, which is then to be read as one unit. Touches nothing
// shared but `names`; the tree is walked on the thread that built it, while it is still in that
// processor's cache. `postponed`: the best guess whether annotations are postponed there (see
// add_warnings).
bool read_chunk(Chunk &chunk, NameTable &names, Postponement postponed = {})
{
    using Verdict = Unit::Verdict;
    const auto unit_text = [&chunk](size_t i) {
        const qsizetype from = chunk.unit_starts[i];
        const qsizetype to
            = i + 1 < chunk.units.size() ? chunk.unit_starts[i + 1] : chunk.source.size();
        return QStringView(chunk.source).mid(from, to - from);
    };
    const auto judge_units = [&] {
        bool all = true;
        for (size_t i = 0; i < chunk.units.size(); ++i) {
            Unit &unit = *chunk.units[i];
            if (unit.verdict == Verdict::Unknown)
                unit.verdict = parse_unit(unit_text(i), unit, python::ErrorDetail::VerdictOnly).ok()
                    ? Verdict::Parses
                    : Verdict::Fails;
            all = all && unit.verdict == Verdict::Parses;
        }
        return all;
    };
    const bool fresh = std::all_of(chunk.units.begin(), chunk.units.end(), [](const auto &unit) {
        return unit->verdict == Verdict::Unknown;
    });
    if (fresh) {
        // Whether the chunk parses is all it needs to know: where a mistake lies is looked for
        // later, over the units around it.
        chunk.parsed = python::parse(chunk.source, python::ErrorDetail::VerdictOnly,
                                     python::SourceReading::File);
        if (chunk.parsed.ok()) {
            for (const auto &unit : chunk.units)
                unit->verdict = Verdict::Parses;
        } else if (chunk.units.size() == 1) {
            chunk.units[0]->verdict = Verdict::Fails;
        } else if (judge_units()) {
            return false;
        }
    } else if (judge_units()) {
        chunk.parsed = python::parse(chunk.source, python::ErrorDetail::VerdictOnly,
                                     python::SourceReading::File);
        if (!chunk.parsed.ok())
            return false;
    }
    chunk.parses = chunk.parsed.tree.root() != nullptr;
    if (!chunk.parses)
        return true;
    for (size_t i = 0; i < chunk.units.size(); ++i) {
        for (NameCandidate name : chunk.units[i]->name_candidates) {
            name.line += chunk.unit_lines[i];
            chunk.name_candidates.push_back(name);
        }
    }
    // Per name: 1 when bound, 2 when also defined.
    std::vector<char> bound(size_t(names.size()), 0);
    const auto bind = [&](QStringView name, bool defines) {
        const int id = names.intern(name);
        if (size_t(id) >= bound.size())
            bound.resize(size_t(names.size()), 0);
        char &known = bound[size_t(id)];
        if (!known)
            chunk.bound.push_back(id);
        if (defines && known < 2)
            chunk.defined.push_back(id);
        known = std::max<char>(known, defines ? 2 : 1);
    };
    // The parts the interpreter does not evaluate when their line runs.
    std::vector<const Node *> never_parts, annotation_parts;
    // Breadth-first, as ast.walk visits, each node with its depth and whether the innermost
    // definition around it is a function.
    struct Visit
    {
        const Node *node;
        int depth;
        bool in_function;
    };
    std::vector<Visit> nodes {{chunk.parsed.tree.root(), 0, false}};
    for (size_t next = 0; next < nodes.size(); ++next) {
        const auto [node, depth, in_function] = nodes[next];
        const bool children_in_function = in_function_body(*node, in_function);
        for (const python::NodeList &list : node->fields) {
            for (const Node *child : list) {
                if (child)
                    nodes.push_back({child, depth + 1, children_in_function});
            }
        }
        add_unevaluated_parts(*node, in_function, never_parts, annotation_parts);
        if (is_definition(*node))
            chunk.definitions.push_back(node);
        if (node->kind == NodeKind::Name && node->ctx == python::Context::Load
            && !chunk.parsed.tree.is_source_slice(node->name)) {
            // A name that is the text of its token was judged by the token pass; only a name
            // the interpreter normalised needs the tree.
            chunk.tree_names.push_back(
                {depth, node->line, node->column, node->end_column, names.intern(node->name)});
        }
        if (node->kind == NodeKind::Alias && node->name == u"*")
            chunk.star_import = true;
        if (imports_future_annotations(*node))
            chunk.future_annotations = true;
        const QStringView name = defined_name(*node);
        if (!name.isNull())
            bind(name, true);
        QStringView single;
        for (QStringView other : other_bound_names(*node, single))
            bind(other, false);
    }
    chunk.scopes = read_scopes(*chunk.parsed.tree.root(), chunk.source, names, postponed);

    // A name the interpreter does not evaluate is never judged; one in an annotation waits for
    // whether the file imports annotations from __future__.
    const Stretches never(never_parts);
    const Stretches annotations(annotation_parts);
    if (never.empty() && annotations.empty())
        return true;
    const auto judge = [&](auto &list) {
        std::erase_if(
            list, [&](const auto &name) { return never.holds(name.line, name.start, name.end); });
        for (auto &name : list)
            name.in_annotation = annotations.holds(name.line, name.start, name.end);
    };
    judge(chunk.name_candidates);
    judge(chunk.tree_names);
    return true;
}

// Reads a piece of the text as a chunk: its units, then its tree.
std::unique_ptr<Chunk> read_piece(const QString &text, qsizetype start, qsizetype end,
                                  NameTable &names, UnitCache *cache, Postponement postponed = {})
{
    std::unique_ptr<Chunk> chunk = tokenize_chunk(text, start, end, names, cache);
    if (!read_chunk(*chunk, names, postponed)) {
        chunk = tokenize_chunk(text, start, end, names, nullptr, false);
        read_chunk(*chunk, names, postponed);
    }
    return chunk;
}

// Runs work(0) .. work(count - 1) on up to MAX_THREADS threads, this one among them.
void run_in_parallel(size_t count, const std::function<void(size_t)> &work)
{
    const size_t threads = std::min<size_t>(
        {count, size_t(std::max(1u, std::thread::hardware_concurrency())), MAX_THREADS});
    std::atomic<size_t> next {0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    const auto worker = [&] {
        try {
            for (size_t i; (i = next.fetch_add(1)) < count;)
                work(i);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failure_lock);
            failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread &thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

struct Checker::State
{
    explicit State(CheckMode m) : mode(m) { reset_names(); }

    CheckMode mode;
    bool has_text = false;
    QString text;

    // The chunks of the text in order, where each begins and its first line (0-based).
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<qsizetype> starts;
    std::vector<int> first_lines;
    // Whether the chunks were cut at statements (false: one chunk holds the whole text).
    bool split = false;

    // Learnt about names, kept from check to check.
    NameTable names;
    Verdicts close_to_keyword {PYTHON_KEYWORDS};
    Verdicts close_to_builtin {PYTHON_BUILTINS};

    // Summed over the chunks, kept up to date as chunks come and go.
    std::vector<int> uses; // NAME tokens per name
    std::vector<int> binding_chunks; // per name, the chunks whose tree binds it
    std::vector<int> assigning_chunks; // per name, the chunks that assign to it
    int star_import_chunks = 0;
    int future_annotation_chunks = 0;

    WarningJoin warning_join;
    bool in_package = false;
    // Where the last check found the import that postpones annotations (the start of its
    // chunk), -1 for nowhere: chunks read again after an edit are read with that postponement.
    qsizetype postponing_chunk = -1;

    CheckResult result;
    bool ranked = false;
    const Node *ranked_scope = nullptr;

    void reset_names();
    void read(const QString &previous_text);
    void read_whole();
    qsizetype read_in_parallel(std::vector<std::unique_ptr<Chunk>> &fresh);
    void finish_chunk(Chunk &chunk);
    void count(const Chunk &chunk, int sign);
    void place_chunks();
    void combine();
    void add_warnings();
    Postponement postponement_at(qsizetype pos) const
    {
        return {postponing_chunk >= 0 && postponing_chunk < pos, postponing_chunk >= 0};
    }
    void locate_syntax_error();
    std::vector<LineAnchor> line_anchors() const;
    bool is_known(int id) const
    {
        return is_fixed_word(id)
            || (size_t(id) < binding_chunks.size() && binding_chunks[size_t(id)] > 0);
    }
    bool is_assigned(int id) const
    {
        return size_t(id) < assigning_chunks.size() && assigning_chunks[size_t(id)] > 0;
    }
    void rank(int cursor_line);
};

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
}

// Gives the names the chunk numbered on its own their numbers in the checker's table, judges the
// statement starts of its new units and adds the chunk to the sums.
void Checker::State::finish_chunk(Chunk &chunk)
{
    if (chunk.local_names) {
        const NameTable &local = *chunk.local_names;
        std::vector<int> number(size_t(local.size()));
        for (int id = 0; id < local.size(); ++id)
            number[size_t(id)] = is_fixed_word(id) ? id : names.intern(local.name(id));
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
        renumber_names(chunk.scopes, number);
        chunk.local_names.reset();
    }
    for (const auto &unit : chunk.units) {
        if (unit->judged)
            continue;
        std::erase_if(unit->statement_starts, [this](const NameCandidate &start) {
            return !close_to_keyword.has_match(names, start.id);
        });
        unit->judged = true;
    }
    count(chunk, 1);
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

    // The units of the old chunks near the change whose text stays as it was, where they now
    // stand.
    UnitCache units;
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
    std::vector<std::unique_ptr<Chunk>> fresh;
    size_t old_next = restart; // the next old chunk that may still be kept from the beginning
    size_t tail = chunks.size(); // the first old chunk kept at the end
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
        for (;;) {
            const qsizetype end = cut(index);
            const qsizetype last_line = index == 0 ? pos : cut(index - 1);
            // A decorator just before the cut binds the statement after it: that cut cannot
            // hold, and tokenizing would only find out at a cost.
            if (end >= size || !chunks::is_decorator_line(text, last_line)) {
                chunk = tokenize_chunk(text, pos, end, names, &units);
                if (end >= size || chunk->clean)
                    break;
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

    for (size_t i = restart; i < tail; ++i) {
        if (chunks[i])
            count(*chunks[i], -1);
    }
    for (size_t i = tail; i < chunks.size(); ++i)
        fresh.push_back(std::move(chunks[i]));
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
        qsizetype end = pos;
        do
            end = chunks::next_chunk_start(text, end);
        while (end < size && end - pos < MIN_CHUNK_SIZE);
        bounds.push_back(end);
        pos = end;
    }
    std::vector<std::unique_ptr<Chunk>> pieces(bounds.size() - 1);
    // Longest first, so that no long piece is left to the end.
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&bounds](size_t a, size_t b) {
        return bounds[a + 1] - bounds[a] > bounds[b + 1] - bounds[b];
    });
    run_in_parallel(pieces.size(), [&](size_t k) {
        const size_t i = order[k];
        auto local = std::make_unique<NameTable>(table_of_fixed_words());
        UnitCache units;
        pieces[i] = read_piece(text, bounds[i], bounds[i + 1], *local, &units);
        pieces[i]->local_names = std::move(local);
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

// The syntax error of a text some unit of which does not parse. The parser stops at the first
// statement it cannot read, but where it puts the mistake can depend on the statement before,
// on the first token after the failing statement and on the tokenizer errors further on. So it
// reads from the unit before the failing one (from the very beginning when an earlier unit holds
// what its search for the mistake reads again) to the end of the unit after it, or to the end of
// the text when a later unit fails too. The statements of a body are read under a stand-in
// header: the search is then as long as a few methods, not as the class around them.
void Checker::State::locate_syntax_error()
{
    struct Placed
    {
        const Unit *unit;
        qsizetype start;
        int first_line;
    };
    std::vector<Placed> all;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk &chunk = *chunks[i];
        for (size_t u = 0; u < chunk.units.size(); ++u)
            all.push_back({chunk.units[u].get(), starts[i] + chunk.unit_starts[u],
                           first_lines[i] + chunk.unit_lines[u]});
    }
    const auto fails
        = [](const Placed &placed) { return placed.unit->verdict != Unit::Verdict::Parses; };
    const size_t failing = size_t(std::find_if(all.begin(), all.end(), fails) - all.begin());
    size_t from = failing > 0 ? failing - 1 : 0;
    for (size_t i = 0; i < from; ++i) {
        if (all[i].unit->reread_by_error_search) {
            from = 0;
            break;
        }
    }
    size_t until = std::min(failing + 2, all.size());
    if (std::any_of(all.begin() + qsizetype(until), all.end(), fails))
        until = all.size();
    const qsizetype start = all[from].start;
    const qsizetype end = until < all.size() ? all[until].start : text.size();
    const bool stand_in = all[from].unit->in_body;
    const python::ParseResult reread = stand_in
        ? python::parse(standing_alone(QStringView(text).mid(start, end - start), true),
                        python::ErrorDetail::Located, python::SourceReading::File)
        : python::parse(start == 0 && end == text.size() ? text : text.mid(start, end - start),
                        python::ErrorDetail::Located, python::SourceReading::File);
    const int header_lines = stand_in ? 1 : 0;
    if (all.size() > 1
        && (reread.ok() || (reread.error->line && *reread.error->line <= header_lines))) {
        // The units disagree with the whole text: read it as one piece instead.
        read_whole();
        combine();
        return;
    }
    if (reread.ok())
        return;
    const python::SyntaxError &error = *reread.error;
    if (error.line && error.offset)
        result.syntax_errors.append(
            {*error.line - header_lines + all[from].first_line, *error.offset, error.end_offset});
}

// Puts the chunks' findings together into the result for the whole text.
void Checker::State::combine()
{
    ranked = false;
    ranked_scope = nullptr;
    result = CheckResult();

    // Only the last chunk can fail to tokenize: every other one read cleanly.
    const Chunk &last = *chunks.back();
    const bool tokens_ok = last.tokens_ok;
    const bool all_parse = std::all_of(chunks.begin(), chunks.end(),
                                       [](const auto &chunk) { return chunk->parses; });
    const Unit &last_unit = last.last_unit();
    // A coding declaration the interpreter refuses stops it before it reads anything else.
    const std::optional<python::CodingProblem> coding = python::coding_problem(text);
    if (coding) {
        result.syntax_errors.append({coding->line, coding->column + 1, coding->end_column + 1});
    } else if (last_unit.token_error
               && last_unit.token_error->kind == python::TokenizeError::Kind::Located) {
        const int column = last_unit.token_error->column;
        result.syntax_errors.append(
            {last_unit.token_error->line + first_lines.back() + last.unit_lines.back(), column + 1,
             column + 2});
    }
    // A word the file uses as a name is no misspelt keyword; without a tree only its
    // assignments show it.
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk &chunk = *chunks[i];
        for (size_t u = 0; u < chunk.units.size(); ++u) {
            const int first_line = first_lines[i] + chunk.unit_lines[u];
            for (const NameCandidate &start : chunk.units[u]->statement_starts) {
                if (!is_assigned(start.id) && !(all_parse && is_known(start.id)))
                    result.keyword_errors.append({start.line + first_line, start.start, start.end});
            }
        }
    }

    if (coding || !all_parse) {
        if (!coding)
            locate_syntax_error();
        if (!result.parsed)
            result.messages = error_messages(result.syntax_errors, result.keyword_errors,
                                             result.name_errors, text, line_anchors());
        return;
    }
    result.parsed = true;

    SpanRecord name_spans(result.name_errors);
    // Where a module imports every name of another, which names exist cannot be known.
    if (star_import_chunks > 0) {
        result.messages = error_messages(result.syntax_errors, result.keyword_errors,
                                         result.name_errors, text, line_anchors());
        // The warnings know the star import's own rules (no undefined names from it on).
        add_warnings();
        return;
    }
    const bool annotations_evaluated = future_annotation_chunks == 0;
    if (tokens_ok) {
        for (size_t i = 0; i < chunks.size(); ++i) {
            for (const NameCandidate &name : chunks[i]->name_candidates) {
                if ((annotations_evaluated || !name.in_annotation) && !is_known(name.id)
                    && close_to_builtin.has_match(names, name.id))
                    name_spans.add(name.line + first_lines[i], name.start, name.end);
            }
        }
    }
    // Every loaded name is a NAME token too, so the tree adds only names the interpreter
    // normalised, in the order ast.walk meets them: by depth, then through the text.
    struct Placed
    {
        int depth;
        int line;
        const TreeName *name;
    };
    std::vector<Placed> tree_names;
    for (size_t i = 0; i < chunks.size(); ++i) {
        for (const TreeName &name : chunks[i]->tree_names)
            tree_names.push_back({name.depth, name.line + first_lines[i], &name});
    }
    std::stable_sort(tree_names.begin(), tree_names.end(),
                     [](const Placed &a, const Placed &b) { return a.depth < b.depth; });
    for (const Placed &placed : tree_names) {
        const TreeName &name = *placed.name;
        if ((annotations_evaluated || !name.in_annotation) && !is_known(name.id)
            && close_to_builtin.has_match(names, name.id))
            name_spans.add(placed.line, name.start, name.end);
    }

    result.messages = error_messages(result.syntax_errors, result.keyword_errors,
                                     result.name_errors, text, line_anchors());
    add_warnings();
}

// The warnings come from the scopes each chunk read alone, joined over the module.
void Checker::State::add_warnings()
{
    Postponement postponed;
    for (const auto &chunk : chunks)
        postponed.in_module = postponed.in_module || chunk->scopes.enables_postponed_annotations;
    std::vector<PlacedFacts> placed;
    placed.reserve(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        Chunk &chunk = *chunks[i];
        // A chunk read before it was known that annotations are postponed is read again.
        if (Postponement {chunk.scopes.postponed_annotations, chunk.scopes.postponed_in_module}
            != postponed)
            chunk.scopes = read_scopes(*chunk.parsed.tree.root(), chunk.source, names, postponed);
        if (chunk.scopes.enables_postponed_annotations && !postponed.at_start)
            postponing_chunk = starts[i];
        postponed.at_start = postponed.at_start || chunk.scopes.enables_postponed_annotations;
        placed.push_back({&chunk.scopes, first_lines[i]});
    }
    if (!postponed.in_module)
        postponing_chunk = -1;
    Warnings found
        = warning_join.join(placed, names, in_package, result.keyword_errors, result.name_errors);
    result.warnings = std::move(found.spans);
    result.warning_messages = std::move(found.messages);
}

std::vector<LineAnchor> Checker::State::line_anchors() const
{
    std::vector<LineAnchor> anchors;
    anchors.reserve(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
        anchors.push_back({first_lines[i] + 1, starts[i]});
    return anchors;
}

void Checker::State::rank(int cursor_line)
{
    // A definition lies within one chunk: the one holding the line.
    const size_t at
        = size_t(std::upper_bound(first_lines.begin(), first_lines.end(), cursor_line - 1)
                 - first_lines.begin());
    const Node *scope = at == 0
        ? nullptr
        : enclosing_definition(chunks[at - 1]->definitions, cursor_line - first_lines[at - 1]);
    // The ranking depends on the line only through the definition around it.
    if (ranked && scope == ranked_scope)
        return;
    ranked = true;
    ranked_scope = scope;

    std::vector<int> defined;
    try {
        std::vector<char> seen(size_t(names.size()), 0);
        for (const auto &chunk : chunks) {
            for (int id : chunk->defined) {
                if (!seen[size_t(id)]) {
                    seen[size_t(id)] = 1;
                    defined.push_back(id);
                }
            }
        }
        std::vector<char> in_scope(size_t(names.size()), 0);
        if (scope) {
            for (QStringView name : _collect_defined_names(scope)) {
                const int id = names.intern(name);
                if (size_t(id) < in_scope.size())
                    in_scope[size_t(id)] = 1;
            }
        }
        // A text that did not tokenize counts no uses.
        const bool counted = chunks.back()->tokens_ok;
        uses.resize(size_t(names.size()), 0);
        std::vector<DefinedName> ranked_names;
        ranked_names.reserve(defined.size());
        for (int id : defined)
            ranked_names.push_back(
                {names.name(id), bool(in_scope[size_t(id)]), counted ? uses[size_t(id)] : 0});
        std::vector<int> builtin_uses(PYTHON_BUILTINS.size(), 0);
        if (counted)
            std::copy(uses.begin() + first_builtin(), uses.begin() + builtin_end(),
                      builtin_uses.begin());
        result.suggestions = rank_suggestions(std::move(ranked_names), builtin_uses);
    } catch (...) {
        try {
            std::vector<QStringView> defined_names;
            for (int id : defined)
                defined_names.push_back(names.name(id));
            result.suggestions = fallback_suggestions(defined_names);
        } catch (...) {
            result.suggestions.reset();
        }
    }
}

Checker::Checker(CheckMode mode) : _state(std::make_unique<State>(mode)) { }
Checker::~Checker() = default;

const CheckResult &Checker::check(const QString &text, int cursor_line)
{
    State &s = *_state;
    const bool same = s.has_text && text.size() == s.text.size()
        && (text.constData() == s.text.constData() || text == s.text);
    if (!same) {
        const QString previous = s.has_text ? s.text : QString();
        s.text = text;
        s.has_text = true;
        s.read(previous);
        s.combine();
    }
    if (s.result.parsed)
        s.rank(cursor_line);
    return s.result;
}

const CheckResult &Checker::check_again(int cursor_line)
{
    State &s = *_state;
    if (!s.has_text)
        return check(QString(), cursor_line);
    if (s.result.parsed)
        s.rank(cursor_line);
    return s.result;
}

const CheckResult &Checker::last_result() const
{
    return _state->result;
}

void Checker::set_in_package(bool in_package)
{
    State &s = *_state;
    if (s.in_package == in_package)
        return;
    s.in_package = in_package;
    if (s.has_text)
        s.combine();
}

CheckResult check_text(const QString &text, int cursor_line, bool in_package)
{
    Checker checker;
    checker.set_in_package(in_package);
    return checker.check(text, cursor_line);
}

} // namespace analysis
