#include "analysis/check_passes.h"

#include "analysis/chunks.h"
#include "analysis/names.h"
#include "analysis/word_lists.h"
#include "python/interpreter_names.h"
#include "python/syntax_tree.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace analysis::checking {

using python::Node;
using python::NodeKind;
using python::Token;
using python::TokenKind;

namespace {

// Sorts the numbers and keeps each once, in no more room than they need.
void keep_each_once(std::vector<int> &ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids.shrink_to_fit();
}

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
// ("whlie (x < 3):", "exept (A, B) as e:"), which no call can. `ran_out` is set when the look
// for an "import" after the "." reached the end of the tokens without the end of the statement.
bool follows_only_a_name(const std::vector<Token> &tokens, size_t first, bool &ran_out)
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
        size_t i = at + 1;
        for (; i < tokens.size() && tokens[i].kind != TokenKind::Newline; ++i) {
            if (is_name(tokens[i], u"import"))
                return false;
        }
        ran_out = i >= tokens.size();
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

// Whether the tokens end inside an f-string. The interpreter's tokenizer lets a text end on the
// line of an f-string whose replacement field never closed, but with any line after it the
// f-string reads on: such a text cannot be read apart from what follows.
bool ends_inside_fstring(const std::vector<Token> &tokens)
{
    int open = 0;
    for (const Token &token : tokens) {
        if (token.kind == TokenKind::FStringStart)
            ++open;
        else if (token.kind == TokenKind::FStringEnd)
            --open;
    }
    return open > 0;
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
            if (op == u'(' || op == u'[' || op == u'{') {
                brackets.push_back(op);
                unit.deepest_brackets = std::max(unit.deepest_brackets, int(brackets.size()));
            } else if (op == u')' || op == u']' || op == u'}') {
                if (brackets.empty())
                    unit.closes_unopened = true;
                else
                    brackets.pop_back();
            }
            continue;
        }
        if (token.kind != TokenKind::Name)
            continue;
        const int id = names.intern(token.text);
        if (token.text == u"import")
            unit.holds_import = true;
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
            bool ran_out = false;
            const NameCandidate start {token.line, token.column, token.end_column, id};
            if (!is_fixed_word(id) && !follows_only_a_name(tokens, i, ran_out))
                unit.statement_starts.push_back(start);
            else if (!is_fixed_word(id) && ran_out)
                unit.start_if_import_follows = start;
        }
        if (is_fixed_word(id) || after_dot || in_import)
            continue;
        if (!brackets.empty() && brackets.back() == u'(' && names_a_keyword(tokens, i))
            continue;
        unit.name_candidates.push_back({token.line, token.column, token.end_column, id});
    }
    if (has_lambda && has_fstring)
        unit.reread_by_error_search = true;
    unit.ends_in_open_bracket = !brackets.empty();
    unit.open_brackets = int(brackets.size());
    unit.awaits_statement_start = statement_start;
    keep_each_once(unit.assigned);
}

python::ParseResult parse_unit(QStringView source, const Unit &unit, python::ErrorDetail detail)
{
    return python::parse(standing_alone(source, unit.in_body), detail, python::SourceReading::File);
}

// What the tokenizer says when the text ends inside an open bracket.
const QString UNCLOSED_AT_END = QStringLiteral("unexpected EOF in multi-line statement");

// The header a unit of a body is read under: any block holds the same statements.
const QString STAND_IN_HEADER = QStringLiteral("class _:\n");

} // namespace

// Tokenizes a unit and reads what its tokens tell. Touches nothing shared but `names`.
std::shared_ptr<Unit> read_unit(const QString &source, bool in_body, NameTable &names,
                                python::ParserTokens *parser_tokens)
{
    auto unit = std::make_shared<Unit>();
    unit->in_body = in_body;
    const python::TokenizeResult tokenized
        = parser_tokens ? python::tokenize(source, *parser_tokens) : python::tokenize(source);
    unit->line_breaks = chunks::count_line_breaks(source);
    unit->tokens_ok = tokenized.ok();
    const bool in_fstring = ends_inside_fstring(tokenized.tokens);
    unit->clean = tokenized.ok() && !chunks::ends_in_continuation(source)
        && !ends_in_decorator(tokenized.tokens) && !in_fstring;
    unit->token_error = tokenized.error;
    read_indentation(tokenized.tokens, *unit);
    walk_tokens(tokenized.tokens, names, *unit);
    // The walk saw the brackets up to where the tokenizer stopped; only the end of the text
    // inside them counts, not a mistake met on the way.
    unit->ends_in_open_bracket = unit->ends_in_open_bracket && tokenized.error
        && tokenized.error->kind == python::TokenizeError::Kind::Located
        && tokenized.error->message == UNCLOSED_AT_END && !in_fstring;
    return unit;
}

bool may_run_on(const Unit &head)
{
    // The tokenizer puts its error at the end of a text inside a bracket on the text's last
    // line, at column 0: for the head, which ends in a line break, the line that break ends.
    return head.ends_in_open_bracket && !head.awaits_statement_start && head.token_error
        && head.token_error->line == head.line_breaks && head.token_error->column == 0;
}

std::shared_ptr<Unit> run_on_to_end(const Unit &head, qsizetype head_size,
                                    const std::vector<const Unit *> &rest,
                                    bool text_ends_in_line_break)
{
    if (!may_run_on(head))
        return nullptr;
    auto joined = std::make_shared<Unit>(head);
    bool rest_parses = true;
    bool import_follows = false;
    int rest_deepest = 0;
    for (const Unit *unit : rest) {
        if (!unit->clean || unit->closes_unopened)
            return nullptr;
        rest_deepest = std::max(rest_deepest, unit->deepest_brackets);
        joined->line_breaks += unit->line_breaks;
        joined->name_ids.insert(joined->name_ids.end(), unit->name_ids.begin(),
                                unit->name_ids.end());
        import_follows = import_follows || unit->holds_import;
        rest_parses = rest_parses && unit->verdict == Unit::Verdict::Parses;
    }
    if (head.open_brackets + rest_deepest > JOINED_BRACKET_LIMIT)
        return nullptr;
    joined->deepest_brackets = std::max(head.deepest_brackets, head.open_brackets + rest_deepest);
    joined->holds_import = head.holds_import || import_follows;
    joined->token_error->line = joined->line_breaks + (text_ends_in_line_break ? 0 : 1);
    if (import_follows && head.start_if_import_follows) {
        joined->statement_starts.push_back(*head.start_if_import_follows);
        joined->start_if_import_follows.reset();
    }
    joined->verdict = Unit::Verdict::Unknown;
    joined->located_error.reset();
    joined->judged = false;
    joined->parsed_rest_from = rest_parses ? head_size : 0;
    return joined;
}

std::shared_ptr<Unit> read_settled_unit(const QString &source, NameTable &names)
{
    const bool in_body = source.startsWith(u' ') || source.startsWith(u'\t');
    std::shared_ptr<Unit> unit = read_unit(source, in_body, names);
    if (unit->clean)
        unit->verdict = parse_unit(source, *unit, python::ErrorDetail::VerdictOnly).ok()
            ? Unit::Verdict::Parses
            : Unit::Verdict::Fails;
    return unit;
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
bool read_chunk(Chunk &chunk, NameTable &names, Postponement postponed, python::ParseResult *whole)
{
    using Verdict = Unit::Verdict;
    const auto unit_text = [&chunk](size_t i) {
        const qsizetype from = chunk.unit_starts[i];
        const qsizetype to
            = i + 1 < chunk.units.size() ? chunk.unit_starts[i + 1] : chunk.source.size();
        return QStringView(chunk.source).mid(from, to - from);
    };
    const auto give_verdict = [](Unit &unit, const python::ParseResult &parsed) {
        unit.verdict = parsed.ok() ? Verdict::Parses : Verdict::Fails;
        if (parsed.error && parsed.error->located)
            unit.located_error = parsed.error;
    };
    const auto judge_units = [&] {
        bool all = true;
        for (size_t i = 0; i < chunk.units.size(); ++i) {
            Unit &unit = *chunk.units[i];
            if (unit.verdict == Verdict::Unknown)
                give_verdict(unit,
                             parse_unit(unit_text(i), unit, python::ErrorDetail::VerdictOnly));
            all = all && unit.verdict == Verdict::Parses;
        }
        return all;
    };
    // A text that ends inside an open bracket never parses (the parser's tokens never reach the
    // end marker), and reading it all to find that out costs as much as tokenizing it: where
    // the mistake lies is looked for later anyway.
    Unit &last = *chunk.units.back();
    if (last.verdict == Verdict::Unknown && last.ends_in_open_bracket)
        last.verdict = Verdict::Fails;
    python::ParseResult parsed;
    const bool fresh = std::all_of(chunk.units.begin(), chunk.units.end(), [](const auto &unit) {
        return unit->verdict == Verdict::Unknown;
    });
    if (fresh) {
        // Whether the chunk parses is all it needs to know: where a mistake lies is looked for
        // later, over the units around it.
        parsed = whole ? std::move(*whole)
                       : python::parse(chunk.source, python::ErrorDetail::VerdictOnly,
                                       python::SourceReading::File);
        if (parsed.ok()) {
            for (const auto &unit : chunk.units)
                unit->verdict = Verdict::Parses;
        } else if (chunk.units.size() == 1) {
            give_verdict(*chunk.units[0], parsed);
        } else if (judge_units()) {
            return false;
        }
    } else if (judge_units()) {
        parsed = python::parse(chunk.source, python::ErrorDetail::VerdictOnly,
                               python::SourceReading::File);
        if (!parsed.ok())
            return false;
    }
    chunk.parses = parsed.tree.root() != nullptr;
    if (!chunk.parses)
        return true;
    for (size_t i = 0; i < chunk.units.size(); ++i) {
        for (NameCandidate name : chunk.units[i]->name_candidates) {
            name.line += chunk.unit_lines[i];
            chunk.name_candidates.push_back(name);
        }
    }
    // The tree is walked depth first, which follows the nodes through memory, and what must be
    // in the order of ast.walk (breadth first) is put in that order afterwards: by depth, and
    // within a depth in the order of the text, which is the depth-first order.
    std::vector<char> bound(size_t(names.size()), 0);
    struct DefinedAt
    {
        int depth;
        int id;
    };
    std::vector<DefinedAt> defined;
    const auto bind = [&](QStringView name) {
        const int id = names.intern(name);
        if (size_t(id) >= bound.size())
            bound.resize(size_t(names.size()), 0);
        if (!bound[size_t(id)]) {
            bound[size_t(id)] = 1;
            chunk.bound.push_back(id);
        }
        return id;
    };
    // The parts the interpreter does not evaluate when their line runs.
    std::vector<const Node *> never_parts, annotation_parts;
    // Per definition, the one around it, or -1; and its depth.
    std::vector<int> outer_definition;
    std::vector<int> definition_depth;
    // Each node with its depth, whether the innermost definition around it is a function, and
    // the index of that definition (the node itself when it is one), or -1.
    struct Visit
    {
        const Node *node;
        int depth;
        bool in_function;
        int definition;
    };
    std::vector<Visit> stack {{parsed.tree.root(), 0, false, -1}};
    while (!stack.empty()) {
        auto [node, depth, in_function, definition] = stack.back();
        stack.pop_back();
        if (is_definition(*node)) {
            outer_definition.push_back(definition);
            definition_depth.push_back(depth);
            definition = int(chunk.definitions.size());
            chunk.definitions.push_back({node->line, node->end_line, {}});
        }
        const bool children_in_function = in_function_body(*node, in_function);
        // Last child first onto the stack, so the first comes off first.
        for (auto list = node->fields.rbegin(); list != node->fields.rend(); ++list) {
            for (auto child = list->rbegin(); child != list->rend(); ++child) {
                if (*child)
                    stack.push_back({*child, depth + 1, children_in_function, definition});
            }
        }
        add_unevaluated_parts(*node, in_function, never_parts, annotation_parts);
        if (node->kind == NodeKind::Name && node->ctx == python::Context::Load
            && !parsed.tree.is_source_slice(node->name)) {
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
        if (!name.isNull()) {
            const int id = bind(name);
            defined.push_back({depth, id});
            for (int d = definition; d >= 0; d = outer_definition[size_t(d)])
                chunk.definitions[size_t(d)].names.push_back(id);
        }
        QStringView single;
        for (QStringView other : other_bound_names(*node, single))
            bind(other);
    }
    const auto by_depth = [](const auto &a, const auto &b) { return a.depth < b.depth; };
    std::stable_sort(defined.begin(), defined.end(), by_depth);
    for (const DefinedAt &at : defined) {
        if (bound[size_t(at.id)] < 2) {
            bound[size_t(at.id)] = 2;
            chunk.defined.push_back(at.id);
        }
    }
    std::stable_sort(chunk.tree_names.begin(), chunk.tree_names.end(), by_depth);
    if (chunk.definitions.size() > 1) {
        std::vector<size_t> order(chunk.definitions.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return definition_depth[a] < definition_depth[b];
        });
        std::vector<Definition> visited;
        visited.reserve(order.size());
        for (size_t i : order)
            visited.push_back(std::move(chunk.definitions[i]));
        chunk.definitions = std::move(visited);
    }
    for (Definition &inside : chunk.definitions)
        keep_each_once(inside.names);
    chunk.scopes = read_scopes(*parsed.tree.root(), chunk.source, names, postponed);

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

} // namespace analysis::checking
