#include "analysis/check.h"

#include "analysis/messages.h"
#include "analysis/name_table.h"
#include "analysis/names.h"
#include "analysis/suggestions.h"
#include "analysis/word_lists.h"
#include "python/closest_match.h"
#include "python/parser.h"
#include "python/syntax_tree.h"
#include "python/tokenizer.h"

#include <unordered_set>
#include <vector>

namespace analysis {

using python::Node;
using python::NodeKind;
using python::Token;
using python::TokenKind;

namespace {

// The fixed words take the first numbers of every name table, so membership is a range test.
// (Counted on first use: the word lists are built during static initialisation too.)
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
bool is_fixed_word(int id)
{
    return id < builtin_end();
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

// A long session meets many names; past this many the table starts afresh.
constexpr int NAME_TABLE_LIMIT = 1 << 20;

} // namespace

struct Checker::State
{
    State() { reset_names(); }

    bool has_text = false;
    QString text;
    // Kept alive with the result: the definitions point into the tree.
    python::TokenizeResult tokenized;
    python::ParseResult parsed;

    // Learnt about names, kept from check to check.
    NameTable names;
    Verdicts close_to_keyword {PYTHON_KEYWORDS};
    Verdicts close_to_builtin {PYTHON_BUILTINS};

    // Worked out per check; the buffers keep their capacity.
    std::vector<int> token_names; // the name of each NAME token, -1 for other tokens
    std::vector<const Node *> nodes; // the tree in visiting order, a work queue
    std::vector<const Node *> loaded; // name nodes in load context, in visiting order
    std::vector<const Node *> definitions; // in visiting order
    std::vector<char> is_defined; // by name
    std::vector<int> defined; // each defined name once
    std::vector<int> uses; // NAME tokens per name
    std::vector<char16_t> brackets;

    CheckResult result;
    bool ranked = false;
    const Node *ranked_scope = nullptr;

    void reset_names();
    void analyse();
    bool is_known(int id) const
    {
        return is_fixed_word(id) || (size_t(id) < is_defined.size() && is_defined[size_t(id)]);
    }
    void rank(int cursor_line);
};

void Checker::State::reset_names()
{
    names = NameTable();
    close_to_keyword.clear();
    close_to_builtin.clear();
    for (const QString &word : PYTHON_KEYWORDS)
        names.intern(word);
    for (const QString &word : PYTHON_BUILTINS)
        names.intern(word);
}

void Checker::State::analyse()
{
    if (names.size() > NAME_TABLE_LIMIT)
        reset_names();
    definitions.clear();
    loaded.clear();
    defined.clear();
    ranked = false;
    ranked_scope = nullptr;
    result = CheckResult();
    parsed = python::ParseResult();

    // One tokenization serves the syntax pass, the keyword pass, the name pass and the counts:
    // tokenizing the same text again would give the same tokens.
    tokenized = python::tokenize(text);
    if (tokenized.error && tokenized.error->kind == python::TokenizeError::Kind::Located) {
        const int column = tokenized.error->column;
        result.syntax_errors.append({tokenized.error->line, column + 1, column + 2});
    }
    static const std::vector<Token> no_tokens;
    const std::vector<Token> &tokens = tokenized.ok() ? tokenized.tokens : no_tokens;

    // One walk over the tokens names them, counts them and looks at statement starts.
    token_names.assign(tokens.size(), -1);
    uses.assign(size_t(names.size()), 0);
    SpanRecord keyword_spans(result.keyword_errors);
    bool statement_start = true;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (token.kind == TokenKind::Newline) {
            statement_start = true;
            continue;
        }
        if (token.kind != TokenKind::Name)
            continue;
        const int id = names.intern(token.text);
        token_names[i] = id;
        if (size_t(id) >= uses.size())
            uses.resize(size_t(names.size()), 0);
        ++uses[size_t(id)];
        if (!statement_start)
            continue;
        statement_start = false;
        if (!is_fixed_word(id) && close_to_keyword.has_match(names, id))
            keyword_spans.add(token.line, token.column, token.end_column);
    }

    parsed = python::parse(text);
    if (!parsed.ok()) {
        const python::SyntaxError &error = *parsed.error;
        if (error.line && error.offset)
            result.syntax_errors.append({*error.line, *error.offset, error.end_offset});
        result.messages
            = error_messages(result.syntax_errors, result.keyword_errors, result.name_errors, text);
        return;
    }
    result.parsed = true;

    is_defined.assign(size_t(names.size()), 0);
    // Breadth-first, as ast.walk visits: each node is looked at while it is fresh in the cache.
    nodes.clear();
    nodes.push_back(parsed.tree.root());
    for (size_t next = 0; next < nodes.size(); ++next) {
        const Node *node = nodes[next];
        for (const python::NodeList &list : node->fields) {
            for (const Node *child : list) {
                if (child)
                    nodes.push_back(child);
            }
        }
        if (is_definition(*node))
            definitions.push_back(node);
        if (node->kind == NodeKind::Name && node->ctx == python::Context::Load)
            loaded.push_back(node);
        const QStringView name = defined_name(*node);
        if (name.isNull())
            continue;
        const int id = names.intern(name);
        if (size_t(id) >= is_defined.size())
            is_defined.resize(size_t(id) + 1, 0);
        if (!is_defined[size_t(id)]) {
            is_defined[size_t(id)] = 1;
            defined.push_back(id);
        }
    }

    // Names only the tree knows are used by no token.
    uses.resize(size_t(names.size()), 0);

    SpanRecord name_spans(result.name_errors);
    // The open brackets, innermost last; f-string replacement fields open "{" as well.
    brackets.clear();
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (token.kind == TokenKind::Op && token.text.size() == 1) {
            const char16_t op = token.text[0].unicode();
            if (op == u'(' || op == u'[' || op == u'{')
                brackets.push_back(op);
            else if ((op == u')' || op == u']' || op == u'}') && !brackets.empty())
                brackets.pop_back();
            continue;
        }
        const int id = token_names[i];
        if (id < 0 || (i > 0 && is_dot(tokens[i - 1])) || is_known(id)
            || !close_to_builtin.has_match(names, id))
            continue;
        if (!brackets.empty() && brackets.back() == u'(' && names_a_keyword(tokens, i))
            continue;
        name_spans.add(token.line, token.column, token.end_column);
    }
    // Every loaded name is a NAME token too, so this pass finds nothing new unless the two ever
    // disagree: a name the interpreter normalises (its identifier is then no slice of the text),
    // or a name after a "." (which no name node is). A name that is a slice of the text was
    // judged at that very token above, so only the others are looked at; the shared record
    // keeps a name from being counted twice.
    const QChar *text_begin = text.constData();
    const QChar *text_end = text_begin + text.size();
    for (const Node *node : loaded) {
        if (node->name.data() >= text_begin && node->name.data() < text_end)
            continue;
        const int id = names.intern(node->name);
        if (!is_known(id) && close_to_builtin.has_match(names, id))
            name_spans.add(node->line, node->column, node->end_column);
    }

    result.messages
        = error_messages(result.syntax_errors, result.keyword_errors, result.name_errors, text);
}

void Checker::State::rank(int cursor_line)
{
    const Node *scope = enclosing_definition(definitions, cursor_line);
    // The ranking depends on the line only through the definition around it.
    if (ranked && scope == ranked_scope)
        return;
    ranked = true;
    ranked_scope = scope;

    try {
        std::vector<char> in_scope(size_t(names.size()), 0);
        if (scope) {
            for (QStringView name : _collect_defined_names(scope)) {
                const int id = names.intern(name);
                if (size_t(id) < in_scope.size())
                    in_scope[size_t(id)] = 1;
            }
        }
        std::vector<DefinedName> ranked_names;
        ranked_names.reserve(defined.size());
        for (int id : defined)
            ranked_names.push_back({names.name(id), bool(in_scope[size_t(id)]), uses[size_t(id)]});
        std::vector<int> builtin_uses(uses.begin() + first_builtin(), uses.begin() + builtin_end());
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

Checker::Checker(CheckMode) : _state(std::make_unique<State>()) { }
Checker::~Checker() = default;

const CheckResult &Checker::check(const QString &text, int cursor_line)
{
    State &s = *_state;
    const bool same = s.has_text && text.size() == s.text.size()
        && (text.constData() == s.text.constData() || text == s.text);
    if (!same) {
        s.text = text;
        s.has_text = true;
        s.analyse();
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

CheckResult check_text(const QString &text, int cursor_line)
{
    Checker checker;
    return checker.check(text, cursor_line);
}

} // namespace analysis
