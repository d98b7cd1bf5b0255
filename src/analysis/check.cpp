#include "analysis/check.h"

#include "analysis/check_passes.h"
#include "analysis/check_state.h"
#include "analysis/names.h"
#include "analysis/suggestions.h"
#include "python/source_encoding.h"
#include "python/syntax_tree.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

// Puts the findings of the chunks together into the result for the whole text: the spans, the
// located syntax error, the messages, the warnings and the ranked completion list.

namespace analysis {

using namespace checking;
using python::Node;

namespace {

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

// Among `definitions` (in visiting order), the innermost one whose lines include `line`: the
// shortest span of lines, then the earliest first line, then the first visited; or nullptr.
const Definition *enclosing_definition(const std::vector<Definition> &definitions, int line)
{
    const Definition *best = nullptr;
    for (const Definition &definition : definitions) {
        if (definition.line > line || definition.end_line < line)
            continue;
        // Strictly smaller keys only, so among equals the first visited stays.
        const int lines = definition.end_line - definition.line;
        if (!best || lines < best->end_line - best->line
            || (lines == best->end_line - best->line && definition.line < best->line))
            best = &definition;
    }
    return best;
}

} // namespace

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
    const auto parse_to = [&](qsizetype to) {
        return stand_in
            ? python::parse(standing_alone(QStringView(text).mid(start, to - start), true),
                            python::ErrorDetail::Located, python::SourceReading::File)
            : python::parse(start == 0 && to == text.size() ? text : text.mid(start, to - start),
                            python::ErrorDetail::Located, python::SourceReading::File);
    };
    // nullopt when the stretch parses.
    std::optional<python::SyntaxError> reread;
    if (until == from + 1 && all[from].unit->located_error) {
        reread = all[from].unit->located_error;
    } else {
        // A stretch that runs on from an open bracket to the end of the text through units that
        // parse alone is read first only up to them: a parse that stops before it gets there
        // gives the same error, as the brackets still open at the end are those open there.
        const Placed &last = all.back();
        bool placed = false;
        if (end == text.size() && last.unit->parsed_rest_from > 0) {
            python::ParseResult shorter = parse_to(last.start + last.unit->parsed_rest_from);
            placed = !shorter.reached_end;
            if (placed)
                reread = std::move(shorter.error);
        }
        if (!placed)
            reread = parse_to(end).error;
    }
    const int header_lines = stand_in ? 1 : 0;
    if (all.size() > 1 && (!reread || (reread->line && *reread->line <= header_lines))) {
        // The units disagree with the whole text: read it as one piece instead.
        read_whole();
        combine();
        return;
    }
    if (!reread)
        return;
    const python::SyntaxError &error = *reread;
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
            chunk.scopes
                = read_scopes(*python::parse(chunk.source, python::ErrorDetail::VerdictOnly,
                                             python::SourceReading::File)
                                   .tree.root(),
                              chunk.source, names, postponed);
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
    const Definition *scope = at == 0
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
            for (int id : scope->names)
                in_scope[size_t(id)] = 1;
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
