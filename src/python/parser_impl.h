#pragma once

#include "python/address_sanitizer.h"
#include "python/lexer.h"
#include "python/parser.h"
#include "python/parser_tokens.h"
#include "python/tree_builder.h"

#include <cstdint>
#include <vector>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

// The parser's inner workings, shared by its source files (statements, expressions, patterns
// and strings, error reporting).
//
// It reads the whole token list of the interpreter's tokenizer first and then works like the
// interpreter's parser: a first pass over the grammar, and when that fails, a second pass that
// also tries the rules describing common mistakes, so the error is the one the interpreter
// gives. Tokens are "fetched" in the order the interpreter's parser would read them, because
// where it stops reading decides where a generic error points and whether a tokenizer error is
// reached.

namespace python::detail {

#ifdef DUVO_ADDRESS_SANITIZER
// AddressSanitizer's red zones make every frame several times larger; the budget grows with them,
// so that the same texts are refused as in a plain build.
inline constexpr size_t PARSER_STACK_BUDGET = 8 * 512 * 1024;
#else
inline constexpr size_t PARSER_STACK_BUDGET = 512 * 1024;
#endif

// Where the machine stack stands in the calling function. A frame address rather than a local's:
// AddressSanitizer's use-after-return checking moves locals to a stack of its own on the heap.
inline uintptr_t machine_stack_address()
{
#if defined(_MSC_VER)
    return reinterpret_cast<uintptr_t>(_AddressOfReturnAddress());
#else
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
}

// The parse failed here; an enclosing alternative may still match.
struct Fail
{
};
// A syntax error was raised; parsing stops.
struct Abort
{
};

// Expression contexts the targets of assignments, `for`, `with` and `del` need.
enum class TargetsType : unsigned char { Star, Del, For };

struct RaisedError
{
    LexError::Kind kind = LexError::Kind::Syntax;
    QString message;
    std::optional<int> line;
    std::optional<int> offset;
    std::optional<int> end_line;
    std::optional<int> end_offset;
};

class Parser
{
public:
    Parser(const QString &source, TreeBuilder::Storage &storage);
    // Reads the tokens made already: `tokens` must be usable.
    Parser(const QString &source, ParserTokens &&tokens, TreeBuilder::Storage &storage);
    // The Module node, or nullptr with error() set.
    // Parses the text. With `locate_errors` false a rejected text ends after the first pass,
    // without the second pass that finds the interpreter's message and position.
    Node *run(bool locate_errors = true);
    const RaisedError &error() const { return _error; }
    int token_count() const { return int(_tokens.size()); }
    bool reached_end() const { return _reached_end; }

    // Deepest nesting of rules before the text counts as too complex, like the interpreter's
    // fixed parser stack.
    static constexpr int MAX_DEPTH = 6000;
    // Bytes of machine stack the parser may use. The interpreter's limit is reached first for
    // all but a few absurd texts (thousands of nested conditional expressions); those are
    // refused here instead of overflowing a small stack, such as a 1 MB main thread.
    static constexpr size_t STACK_BUDGET = PARSER_STACK_BUDGET;
    size_t stack_used() const
    {
        const uintptr_t here = machine_stack_address();
        return here < _stack_base ? _stack_base - here : here - _stack_base;
    }

private:
    friend struct DepthGuard;
    friend struct DepthChain;
    friend struct Speculation;

    // --- tokens -------------------------------------------------------------------------
    const LexToken &tok(int index)
    {
        if (index < _fill)
            return _tokens[size_t(index)];
        return fetch(index);
    }
    const LexToken &fetch(int index);
    void find_line_starts();
    [[noreturn]] void overflow();
    const LexToken &cur() { return tok(_pos); }
    Tok type() { return cur().type; }
    Tok type_at(int offset) { return tok(_pos + offset).type; }
    Tok type_at_index(int index) { return tok(index).type; }
    bool at(Tok t) { return cur().type == t; }
    bool at_kw(Kw k) { return cur().type == Tok::NAME && cur().keyword == k; }
    bool at_kw_at(int offset, Kw k)
    {
        const LexToken &t = tok(_pos + offset);
        return t.type == Tok::NAME && t.keyword == k;
    }
    // A NAME that is not a hard keyword (soft keywords are names).
    bool at_name() { return at_name_at(0); }
    bool at_name_at(int offset)
    {
        const LexToken &t = tok(_pos + offset);
        return t.type == Tok::NAME && (t.keyword == Kw::None_ || t.keyword >= FIRST_SOFT_KEYWORD);
    }
    int advance() { return _pos++; }
    int expect(Tok t);
    int expect_kw(Kw k);
    bool accept(Tok t)
    {
        if (!at(t))
            return false;
        ++_pos;
        return true;
    }
    bool accept_kw(Kw k)
    {
        if (!at_kw(k))
            return false;
        ++_pos;
        return true;
    }
    int expect_forced(Tok t, const char *text);
    [[noreturn]] void fail() { throw Fail {}; }
    // Runs one alternative; when it fails, the reading position and the list under
    // construction are as before and the result is false.
    template<class F> bool attempt(F &&alternative)
    {
        int pos = _pos;
        size_t scratch = _scratch.size();
        try {
            alternative();
            return true;
        } catch (const Fail &) {
            _pos = pos;
            _scratch.resize(scratch);
            return false;
        }
    }
    // Like attempt() for an alternative that also fails by returning false: a failure found
    // without throwing spares the unwinding, which the second pass would otherwise pay for
    // every parameter it reads.
    template<class F> bool attempt_test(F &&alternative)
    {
        int pos = _pos;
        size_t scratch = _scratch.size();
        try {
            if (alternative())
                return true;
        } catch (const Fail &) { }
        _pos = pos;
        _scratch.resize(scratch);
        return false;
    }
    QStringView text_of(const LexToken &t) const
    {
        return QStringView(_text + t.start, t.end - t.start);
    }
    QStringView token_text(int index) { return text_of(tok(index)); }

    // --- nodes --------------------------------------------------------------------------
    Node *make(NodeKind kind, int start_token);
    Node *make_at(NodeKind kind, const Node *start, const Node *end);
    Node *make_span(NodeKind kind, int line, int col, int end_line, int end_col);
    void finish(Node *node, int start_token);
    void set(Node *node, int field, Node *child);
    void set_list(Node *node, int field, int scratch_mark);
    void set_list(Node *node, int field, const std::vector<Node *> &items);
    void set_list_one(Node *node, int field, Node *child) { set(node, field, child); }
    int mark() const { return int(_scratch.size()); }
    void push(Node *node) { _scratch.push_back(node); }
    int last_token(); // the last consumed token that is not NEWLINE, INDENT or DEDENT
    Node *name_node(int token, Context ctx);
    QStringView identifier(int token);
    QStringView intern(const QString &text);
    Node *set_context(Node *node, Context ctx);

    // --- statements ---------------------------------------------------------------------
    Node *file();
    void statements();
    void statement();
    void simple_stmts();
    Node *simple_stmt();
    Node *compound_stmt();
    Node *assignment_or_expression();
    Node *type_alias();
    Node *return_stmt();
    Node *raise_stmt();
    Node *global_stmt(NodeKind kind);
    Node *del_stmt();
    Node *assert_stmt();
    Node *import_name();
    Node *import_from();
    void import_from_as_names();
    Node *dotted_as_name();
    QStringView dotted_name(int &end_token);
    void header_colon();
    // `after` names the statement for "expected an indented block after ..." errors.
    Node *block_into(Node *owner, int field, const char *after = nullptr, int keyword = -1);
    void block();
    Node *function_def(int decorators_mark, int start);
    Node *class_def(int decorators_mark, int start);
    Node *decorated();
    Node *if_stmt();
    void else_block(Node *owner, int field);
    Node *while_stmt();
    Node *for_stmt();
    Node *with_stmt();
    Node *with_item();
    void invalid_with_stmt(int after_with);
    Node *try_stmt();
    void finally_block(Node *stmt);
    Node *except_block(bool star);
    void invalid_mixed_except(bool star);
    void invalid_for_target_check();
    Node *match_stmt();
    Node *case_block();
    void optional_type_params(Node *owner, int field);
    void type_params_into(Node *owner, int field);
    Node *type_param();

    // --- parameters ---------------------------------------------------------------------
    Node *parameters(bool lambda, Tok closing);
    Node *param(bool lambda, bool star_annotation);
    bool spec_param(bool lambda, Node **out);
    bool spec_default();
    bool spec_param_end(Tok closing);
    bool spec_param_no_default(bool lambda, Tok closing, Node **out);
    bool spec_param_with_default(bool lambda, Tok closing);
    bool spec_param_maybe_default(bool lambda, Tok closing);
    bool spec_slash(bool lambda, Tok closing, bool with_default);
    void invalid_parameters(bool lambda, Tok closing);
    void invalid_star_etc(bool lambda, Tok closing);
    void invalid_kwds(bool lambda);

    // --- expressions --------------------------------------------------------------------
    bool can_start_expression();
    // Whether the token `offset` places ahead could begin an expression (or a call argument):
    // a list element is only tried when it could, as a failed try is costly.
    bool starts_expression_at(int offset);
    bool starts_argument_at(int offset);
    Node *tuple_of(int start, int scratch_mark, Context ctx);
    Node *expressions();
    Node *expression();
    Node *expression_unmemoized(int start);
    Node *expression_without_invalid();
    Node *yield_expr();
    Node *star_expressions();
    Node *star_expression();
    void star_named_expressions();
    Node *star_named_expression();
    Node *named_expression();
    Node *assignment_expression();
    Node *lambdef();
    Node *disjunction();
    Node *conjunction();
    Node *inversion();
    Node *comparison();
    Node *bitwise_or();
    Node *binary_rest(Node *left, int start, int min_prec);
    Node *factor();
    Node *power();
    Node *await_primary();
    Node *primary();
    Node *primary_suffixes(Node *value, int start, bool targets);
    Node *slices();
    Node *tuple_single_starred(Node *starred, int start);
    Node *star_expression_in_slices();
    Node *slice();
    Node *atom();
    Node *paren_atom();
    Node *bracket_atom();
    Node *brace_atom();
    void comprehension_clauses(Node *owner, int field);
    Node *for_if_clause();
    // The first argument of a call, already read while looking for a generator expression.
    struct Prefetched
    {
        Node *node = nullptr;
        int start = -1;
        int end = -1;
    };
    struct ArgList
    {
        std::vector<Node *> positional;
        std::vector<Node *> keywords;
        bool had_kwargs = false;
        bool keyword_unpacking = false;
    };
    Node *arguments_call(Node *func, int start);
    void call_arguments_into(Node *call, const Prefetched *first);
    bool args(ArgList &list);
    bool kwargs(ArgList &list);
    bool argument(int phase, ArgList &list);
    Node *number();
    void check_number(int index);

    // --- strings ------------------------------------------------------------------------
    struct Piece
    {
        Node *node;
        bool empty;
    };
    Node *strings();
    void fstring(std::vector<Piece> &values);
    void fstring_replacement_field(std::vector<Piece> &values, bool raw);
    void fstring_replacement_field_body(std::vector<Piece> &values, bool raw);
    std::vector<Node *> merge_constants(const std::vector<Piece> &values);
    bool is_empty_string_token(int index);
    void check_string_token(int index, bool &is_bytes);
    void check_fstring_middle(int index, bool raw);

    // --- targets ------------------------------------------------------------------------
    bool is_target_lookahead();
    bool is_target_lookahead_after_name();
    bool can_start_target();
    Node *star_targets();
    Node *star_target();
    Node *target_with_star_atom(bool for_del);
    Node *star_atom(bool for_del);
    Node *del_targets();
    bool is_star_target(const Node *node);
    bool is_single_target(const Node *node);

    // --- patterns -----------------------------------------------------------------------
    Node *patterns();
    Node *maybe_star_pattern();
    Node *pattern();
    Node *or_pattern();
    Node *closed_pattern();
    Node *signed_number(int start);
    Node *literal_number_pattern();
    Node *name_or_attr();
    Node *class_pattern(Node *cls, int start);
    Node *mapping_pattern();

    // --- errors -------------------------------------------------------------------------
    [[noreturn]] void raise_location(LexError::Kind kind, const QString &message, int line, int col,
                                     int end_line, int end_col);
    [[noreturn]] void raise_at(const QString &message, int line, int col, int end_line, int end_col)
    {
        raise_location(LexError::Kind::Syntax, message, line, col, end_line, end_col);
    }
    [[noreturn]] void raise_node(const Node *node, const QString &message);
    [[noreturn]] void raise_range(const Node *a, const Node *b, const QString &message);
    [[noreturn]] void raise_token(int index, const QString &message);
    [[noreturn]] void raise_token_range(int a, int b, const QString &message);
    [[noreturn]] void raise_starting_from(const Node *a, const QString &message);
    [[noreturn]] void raise_token_starting_from(int index, const QString &message);
    [[noreturn]] void raise_last_token(LexError::Kind kind, const QString &message);
    void raise_invalid_target(TargetsType type, const Node *node);
    [[noreturn]] void tokenizer_error(int index);
    void generic_error(int last_token_index);
    void check_rest_of_source();
    // Whether the tokenizer's error was raised while giving a token the parser has read.
    bool lex_error_raised() const { return _lex_error_token >= 0 && _lex_error_token < _fill; }
    void take_lex_error();
    int second_pass_start(int failed_statement);
    int line_length(int line) const;
    int error_line_cap(int line) const;

    // --- the mistakes the second pass reports -------------------------------------------
    void invalid_expression(Node *body, int start);
    void invalid_legacy_expression(int start);
    void invalid_lambda_in_fstring(int start);
    void invalid_named_expression(Node *value, int start);
    void invalid_starred_expression();
    void invalid_kwarg();
    void invalid_arguments(int start);
    const Node *last_comprehension_item(Node *owner, int field);
    bool is_legacy_name(const Node *node) const;
    bool can_start_plain_expression();
    Node *invalid_ann_assign_target();
    bool invalid_group_guard(const Node *node, int start);
    void invalid_assignment(Node *first, int start, Tok op);
    void invalid_arithmetic_check();
    void invalid_for_if_clause_check();
    Node *starred_expression();
    void invalid_comprehension(int open);
    void invalid_group(int open);
    void invalid_dict_comprehension(int open);
    void invalid_double_starred_kvpairs(int after_brace);
    void invalid_replacement_field(int open);
    const Node *invalid_target(TargetsType type, const Node *node);
    static bool is_augassign_token(Tok t);
    static const char *expr_name(const Node *node);

    TreeBuilder::Storage &_storage;
    Arena &_arena;
    std::vector<LexToken> _tokens;
    const char16_t *_text = nullptr;
    std::vector<int> _line_starts;
    // What the tokenizer was doing when it stopped; needed for errors near the end.
    Done _lex_done = Done::Ok;
    std::optional<LexError> _lex_error;
    // The first token the tokenizer gave after its error was raised. Reading a file, a NUL
    // fails its line as soon as it is read, before the dedents that line still yields, so the
    // error can stand while the parser reads a DEDENT.
    int _lex_error_token = -1;
    int _lex_level = 0;
    int _lex_fstring_depth = 0;
    std::vector<char16_t> _lex_brackets;
    std::vector<int> _lex_bracket_lines;
    std::vector<int> _lex_bracket_cols;
    int _lex_lineno = 0;
    int _lex_cur_col = 0;
    int _lex_cur_from_buf = 0;

    uintptr_t _stack_base = 0;
    int _top_statement = 0; // where the module-level statement being read began
    int _previous_top_statement = 0;
    int _pos = 0;
    int _fill = 0;
    bool _reached_end = false; // the last token was fetched
    bool _diag = false; // the second pass
    bool _overflowed = false;
    bool _tokenizer_raised = false;
    int _depth = 0;
    std::vector<Node *> _scratch;
    RaisedError _error;
    QString _pending_fstring_error;
    const Prefetched *_prefetched = nullptr;
    // A dictionary key after the first pair: the interpreter does not suggest a missing comma
    // there (it reports the missing ':' instead).
    int _no_comma_hint_at = -1;
    struct Memo
    {
        enum State : unsigned char { Unknown, Parsed, Failed };
        State state = Unknown;
        Node *node = nullptr;
        int end = 0;
    };
    // Expressions already read in the second pass, by start token, without and with the
    // second pass's rules.
    std::vector<Memo> _memo[2];
    bool _memo_enabled = false;
};

// Saves the reading position and the list under construction; restores both when it ends.
struct Speculation
{
    explicit Speculation(Parser &p) : parser(p), pos(p._pos), scratch(p._scratch.size()) { }
    ~Speculation()
    {
        parser._pos = pos;
        parser._scratch.resize(scratch);
    }
    Parser &parser;
    int pos;
    size_t scratch;
};

// Levels added one by one for a chain read in a loop (prefix operators, `elif`s).
struct DepthChain
{
    explicit DepthChain(Parser &p) : _parser(p) { }
    ~DepthChain();
    void add();
    Parser &_parser;
    int _levels = 0;
};

// Counts the levels of the interpreter's parser that a rule stands for.
struct DepthGuard
{
    explicit DepthGuard(Parser &p, int levels = 1) : _parser(p), _levels(levels)
    {
        p._depth += levels;
        if (p._depth > Parser::MAX_DEPTH || p.stack_used() > Parser::STACK_BUDGET) {
            p._depth -= levels;
            p.overflow();
        }
    }
    ~DepthGuard() { _parser._depth -= _levels; }
    Parser &_parser;
    int _levels;
};

} // namespace python::detail
