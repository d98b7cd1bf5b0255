#include "python/parser.h"

#include "python/parser_impl.h"
#include "python/parser_tokens.h"

#include <algorithm>

namespace python {

namespace detail {

// ast.parse turns the tree into Python objects recursively and gives up this deep.
constexpr int MAX_TREE_DEPTH = 9997;

namespace {

constexpr int CURRENT_POS = -5;

bool is_whitespace_token(Tok t)
{
    return t == Tok::NEWLINE || t == Tok::INDENT || t == Tok::DEDENT || t == Tok::ENDMARKER;
}

int field_count(NodeKind kind)
{
    switch (kind) {
    case NodeKind::Module:
        return 2;
    case NodeKind::FunctionDef:
    case NodeKind::AsyncFunctionDef:
    case NodeKind::ClassDef:
        return 5;
    case NodeKind::Return:
    case NodeKind::Delete:
    case NodeKind::Import:
    case NodeKind::ImportFrom:
    case NodeKind::Expr:
    case NodeKind::BoolOp:
    case NodeKind::UnaryOp:
    case NodeKind::Set:
    case NodeKind::Await:
    case NodeKind::Yield:
    case NodeKind::YieldFrom:
    case NodeKind::JoinedStr:
    case NodeKind::Attribute:
    case NodeKind::Starred:
    case NodeKind::List:
    case NodeKind::Tuple:
    case NodeKind::Arg:
    case NodeKind::Keyword:
    case NodeKind::MatchValue:
    case NodeKind::MatchSequence:
    case NodeKind::MatchAs:
    case NodeKind::MatchOr:
    case NodeKind::ParamSpec:
    case NodeKind::TypeVarTuple:
        return 1;
    case NodeKind::Assign:
    case NodeKind::AugAssign:
    case NodeKind::With:
    case NodeKind::AsyncWith:
    case NodeKind::Match:
    case NodeKind::Raise:
    case NodeKind::Assert:
    case NodeKind::NamedExpr:
    case NodeKind::BinOp:
    case NodeKind::Lambda:
    case NodeKind::Dict:
    case NodeKind::ListComp:
    case NodeKind::SetComp:
    case NodeKind::GeneratorExp:
    case NodeKind::Compare:
    case NodeKind::FormattedValue:
    case NodeKind::Subscript:
    case NodeKind::ExceptHandler:
    case NodeKind::WithItem:
    case NodeKind::MatchMapping:
    case NodeKind::TypeVar:
        return 2;
    case NodeKind::TypeAlias:
    case NodeKind::AnnAssign:
    case NodeKind::While:
    case NodeKind::If:
    case NodeKind::IfExp:
    case NodeKind::DictComp:
    case NodeKind::Call:
    case NodeKind::Slice:
    case NodeKind::Comprehension:
    case NodeKind::MatchCase:
    case NodeKind::MatchClass:
        return 3;
    case NodeKind::For:
    case NodeKind::AsyncFor:
    case NodeKind::Try:
    case NodeKind::TryStar:
        return 4;
    case NodeKind::Arguments:
        return 7;
    case NodeKind::Global:
    case NodeKind::Nonlocal:
    case NodeKind::Pass:
    case NodeKind::Break:
    case NodeKind::Continue:
    case NodeKind::Constant:
    case NodeKind::Name:
    case NodeKind::Alias:
    case NodeKind::MatchSingleton:
    case NodeKind::MatchStar:
        return 0;
    }
    return 0;
}

} // namespace

void Parser::overflow()
{
    // The interpreter raises MemoryError here; a located syntax error serves the editor.
    const LexToken &t = cur();
    _error = RaisedError();
    _error.message = QStringLiteral("Parser stack overflowed - Python source too complex to parse");
    _error.line = t.line;
    _error.offset = std::max(t.col, 0) + 1;
    _error.end_line = t.end_line;
    _error.end_offset = std::max(t.end_col, 0) + 1;
    _overflowed = true;
    throw Abort {};
}

DepthChain::~DepthChain()
{
    _parser._depth -= _levels;
}

void DepthChain::add()
{
    if (++_parser._depth > Parser::MAX_DEPTH) {
        --_parser._depth;
        _parser.overflow();
    }
    ++_levels;
}

Parser::Parser(const QString &source, TreeBuilder::Storage &storage)
    : _storage(storage), _arena(storage.arena)
{
    Lexer lexer(source, false);
    _tokens.reserve(size_t(source.size() / 3) + 16);
    for (;;) {
        LexToken t;
        Tok type = lexer.next(t);
        if (_lex_error_token < 0 && lexer.error())
            _lex_error_token = int(_tokens.size());
        _tokens.push_back(t);
        if (type == Tok::ENDMARKER || type == Tok::ERRORTOKEN)
            break;
    }
    _lex_done = lexer.done();
    _lex_error = lexer.error();
    _lex_level = lexer.level();
    _lex_fstring_depth = lexer.fstring_depth();
    for (int i = 0; i < lexer.level(); ++i) {
        _lex_brackets.push_back(lexer.open_bracket(i));
        _lex_bracket_lines.push_back(lexer.open_bracket_line(i));
        _lex_bracket_cols.push_back(lexer.open_bracket_col(i));
    }
    _lex_lineno = lexer.lineno();
    _lex_cur_col = lexer.cur_col();
    _lex_cur_from_buf = lexer.cur_from_buf();
    storage.text = lexer.take_text();
    find_line_starts();
}

Parser::Parser(const QString &source, ParserTokens &&tokens, TreeBuilder::Storage &storage)
    : _storage(storage), _arena(storage.arena), _tokens(std::move(tokens.tokens))
{
    // The tokenizer stopped at the end of the text, with no error and no bracket open.
    _lex_done = Done::Eof;
    _lex_lineno = tokens.lineno;
    _lex_cur_col = tokens.cur_col;
    // The text as the tokenizer reads it (see Lexer::text).
    storage.text.reserve(size_t(source.size()) + 1);
    storage.text.append(reinterpret_cast<const char16_t *>(source.utf16()), size_t(source.size()));
    if (!storage.text.empty() && storage.text.back() != u'\n')
        storage.text.push_back(u'\n');
    find_line_starts();
}

void Parser::find_line_starts()
{
    _text = _storage.text.data();
    _line_starts.push_back(0);
    const QStringView text(_text, qsizetype(_storage.text.size()));
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        _line_starts.push_back(int(at) + 1);
}

const LexToken &Parser::fetch(int index)
{
    const int last = int(_tokens.size()) - 1;
    if (index >= last) {
        index = last;
        _reached_end = true;
    }
    if (index >= _fill) {
        _fill = index + 1;
        if (_tokens[size_t(index)].type == Tok::ERRORTOKEN)
            tokenizer_error(index);
    }
    return _tokens[size_t(index)];
}

int Parser::expect(Tok t)
{
    if (!at(t))
        fail();
    return _pos++;
}

int Parser::expect_kw(Kw k)
{
    if (!at_kw(k))
        fail();
    return _pos++;
}

int Parser::expect_forced(Tok t, const char *text)
{
    if (!at(t))
        raise_token(_pos, QStringLiteral("expected '%1'").arg(QLatin1String(text)));
    return _pos++;
}

int Parser::last_token()
{
    for (int m = _pos - 1; m >= 0; --m) {
        if (!is_whitespace_token(_tokens[size_t(m)].type))
            return m;
    }
    return 0;
}

Node *Parser::make_span(NodeKind kind, int line, int col, int end_line, int end_col)
{
    Node *node = _arena.make<Node>();
    node->kind = kind;
    node->line = line;
    node->column = col;
    node->end_line = end_line;
    node->end_column = end_col;
    int n = field_count(kind);
    if (n) {
        NodeList *lists = _arena.make_array<NodeList>(size_t(n));
        node->fields = std::span<const NodeList>(lists, size_t(n));
    }
    return node;
}

Node *Parser::make(NodeKind kind, int start_token)
{
    const LexToken &start = _tokens[size_t(start_token)];
    const LexToken &end = _tokens[size_t(last_token())];
    return make_span(kind, start.line, start.col, end.end_line, end.end_col);
}

Node *Parser::make_at(NodeKind kind, const Node *start, const Node *end)
{
    return make_span(kind, start->line, start->column, end->end_line, end->end_column);
}

void Parser::finish(Node *node, int start_token)
{
    const LexToken &start = _tokens[size_t(start_token)];
    const LexToken &end = _tokens[size_t(last_token())];
    node->line = start.line;
    node->column = start.col;
    node->end_line = end.end_line;
    node->end_column = end.end_col;
}

void Parser::set(Node *node, int field, Node *child)
{
    if (!child)
        return;
    Node **items = _arena.make_array<Node *>(1);
    items[0] = child;
    const_cast<NodeList &>(node->fields[size_t(field)]) = NodeList(items, 1);
}

void Parser::set_list(Node *node, int field, int scratch_mark)
{
    size_t n = _scratch.size() - size_t(scratch_mark);
    if (n) {
        Node **items = _arena.make_array<Node *>(n);
        std::copy(_scratch.begin() + scratch_mark, _scratch.end(), items);
        const_cast<NodeList &>(node->fields[size_t(field)]) = NodeList(items, n);
    }
    _scratch.resize(size_t(scratch_mark));
}

void Parser::set_list(Node *node, int field, const std::vector<Node *> &list)
{
    if (list.empty())
        return;
    Node **items = _arena.make_array<Node *>(list.size());
    std::copy(list.begin(), list.end(), items);
    const_cast<NodeList &>(node->fields[size_t(field)]) = NodeList(items, list.size());
}

QStringView Parser::intern(const QString &text)
{
    _storage.strings.push_back(text);
    return QStringView(_storage.strings.back());
}

QStringView Parser::identifier(int token)
{
    QStringView text = token_text(token);
    for (QChar c : text) {
        if (c.unicode() >= 128) {
            // The interpreter folds identifiers to NFKC, so "ﬁ" and "fi" are the same name.
            QString normalized = text.toString().normalized(QString::NormalizationForm_KC);
            if (normalized != text)
                return intern(normalized);
            break;
        }
    }
    return text;
}

Node *Parser::name_node(int token, Context ctx)
{
    const LexToken &t = _tokens[size_t(token)];
    Node *node = make_span(NodeKind::Name, t.line, t.col, t.end_line, t.end_col);
    node->name = identifier(token);
    node->ctx = ctx;
    return node;
}

Node *Parser::set_context(Node *node, Context ctx)
{
    switch (node->kind) {
    case NodeKind::Name:
    case NodeKind::Attribute:
    case NodeKind::Subscript:
        node->ctx = ctx;
        break;
    case NodeKind::Starred:
        node->ctx = ctx;
        set_context(const_cast<Node *>(node->child(fields::Starred::Value)), ctx);
        break;
    case NodeKind::List:
    case NodeKind::Tuple:
        node->ctx = ctx;
        for (Node *item : node->field(fields::List::Elts))
            set_context(item, ctx);
        break;
    default:
        break;
    }
    return node;
}

int Parser::error_line_cap(int line) const
{
    // Offsets are capped to the error line's length plus one. The interpreter takes the line
    // from its tokenizer's buffer, line break included, when the tokenizer is on that line,
    // and from the source without the line break otherwise.
    int tokenizer_line = _tokens[size_t(std::max(_fill - 1, 0))].end_line;
    // Read from a file, a line with a NUL ends there for the error: it is a C string.
    if (line >= 1 && line <= int(_line_starts.size())) {
        const int start = _line_starts[size_t(line - 1)];
        for (int i = start; i < start + line_length(line); ++i) {
            if (_text[i] == 0)
                return i - start + 1;
        }
    }
    return line_length(line) + (tokenizer_line <= line ? 1 : 0);
}

int Parser::line_length(int line) const
{
    if (line < 1 || line > int(_line_starts.size()))
        return 0;
    int start = _line_starts[size_t(line - 1)];
    int end
        = line < int(_line_starts.size()) ? _line_starts[size_t(line)] : int(_storage.text.size());
    return end - start;
}

// --- errors --------------------------------------------------------------------------------

void Parser::raise_location(LexError::Kind kind, const QString &message, int line, int col,
                            int end_line, int end_col)
{
    // Positions arrive 0-based (or CURRENT_POS) and leave 1-based, capped to the error line the
    // way the interpreter caps them.
    int col_offset = col == CURRENT_POS ? CURRENT_POS : col + 1;
    int end_col_offset = end_col == CURRENT_POS ? CURRENT_POS : end_col + 1;
    const LexToken &last = _tokens[size_t(std::max(_fill - 1, 0))];
    if (end_line == CURRENT_POS)
        end_line = last.end_line;
    if (end_col_offset == CURRENT_POS)
        end_col_offset = last.after_col;
    int cap = error_line_cap(line);
    col_offset = std::min(col_offset, cap);
    if (col_offset < 0)
        col_offset = 0;
    if (end_col_offset > 0)
        end_col_offset = std::min(end_col_offset, cap);
    _error = RaisedError();
    _error.kind = kind;
    _error.message = message;
    _error.line = line;
    _error.offset = col_offset;
    _error.end_line = end_line;
    _error.end_offset = end_col_offset;
    throw Abort {};
}

void Parser::raise_node(const Node *node, const QString &message)
{
    raise_at(message, node->line, node->column, node->end_line, node->end_column);
}

void Parser::raise_range(const Node *a, const Node *b, const QString &message)
{
    raise_at(message, a->line, a->column, b->end_line, b->end_column);
}

void Parser::raise_token(int index, const QString &message)
{
    const LexToken &t = tok(index);
    raise_at(message, t.line, t.col, t.end_line, t.end_col);
}

void Parser::raise_token_range(int a, int b, const QString &message)
{
    const LexToken &ta = tok(a);
    const LexToken &tb = tok(b);
    raise_at(message, ta.line, ta.col, tb.end_line, tb.end_col);
}

void Parser::raise_starting_from(const Node *a, const QString &message)
{
    raise_at(message, a->line, a->column, CURRENT_POS, CURRENT_POS);
}

void Parser::raise_last_token(LexError::Kind kind, const QString &message)
{
    // The interpreter places these at the last token it read; a token without a column (an
    // INDENT or DEDENT) takes the tokenizer's reading position.
    const LexToken &t = _tokens[size_t(std::max(_fill - 1, 0))];
    int col_offset;
    if (t.col == -1)
        col_offset = t.after_col;
    else
        col_offset = t.col + 1;
    int end_col_offset = t.end_col != -1 ? t.end_col + 1 : -1;
    int cap = error_line_cap(t.line);
    col_offset = std::min(col_offset, cap);
    if (end_col_offset > 0)
        end_col_offset = std::min(end_col_offset, cap);
    _error = RaisedError();
    _error.kind = kind;
    _error.message = message;
    _error.line = t.line;
    _error.offset = col_offset;
    _error.end_line = t.end_line;
    _error.end_offset = end_col_offset;
    throw Abort {};
}

void Parser::tokenizer_error(int index)
{
    _fill = index + 1;
    _tokenizer_raised = true;
    if (_lex_error) {
        take_lex_error();
        throw Abort {};
    }
    switch (_lex_done) {
    case Done::Eof:
        if (_lex_level) {
            int depth = _lex_level - 1;
            raise_at(
                QStringLiteral("'%1' was never closed").arg(QChar(_lex_brackets[size_t(depth)])),
                _lex_bracket_lines[size_t(depth)], _lex_bracket_cols[size_t(depth)],
                _lex_bracket_lines[size_t(depth)], -1);
        }
        raise_last_token(LexError::Kind::Syntax, QStringLiteral("unexpected EOF while parsing"));
    case Done::Dedent:
        raise_last_token(LexError::Kind::Indentation,
                         QStringLiteral("unindent does not match any outer indentation level"));
    case Done::TabSpace:
        raise_location(LexError::Kind::Tab,
                       QStringLiteral("inconsistent use of tabs and spaces in indentation"),
                       _lex_lineno, 0, _lex_lineno, -1);
    case Done::TooDeep:
        raise_location(LexError::Kind::Indentation,
                       QStringLiteral("too many levels of indentation"), _lex_lineno, 0,
                       _lex_lineno, -1);
    case Done::LineCont:
        raise_location(LexError::Kind::Syntax,
                       QStringLiteral("unexpected character after line continuation character"),
                       _lex_lineno, _lex_cur_from_buf - 1, _lex_lineno, -1);
    default:
        raise_location(LexError::Kind::Syntax, QStringLiteral("unknown parsing error"), _lex_lineno,
                       0, _lex_lineno, -1);
    }
}

void Parser::check_rest_of_source()
{
    // After a parser error the interpreter reads the rest of the text; a tokenizer error there
    // takes over, and so does a bracket left open on a line before the error.
    // With the tokenizer in error already, the rest is not read: the parser's error stands.
    if (_tokens.back().type != Tok::ERRORTOKEN || _fill >= int(_tokens.size())
        || lex_error_raised())
        return;
    int current_err_line = _tokens[size_t(std::max(_fill - 1, 0))].line;
    RaisedError original = _error;
    bool replaced = false;
    if (_lex_error) {
        take_lex_error();
        replaced = true;
    } else if (_lex_level != 0) {
        int depth = _lex_level - 1;
        int error_lineno = _lex_bracket_lines[size_t(depth)];
        if (current_err_line > error_lineno) {
            _fill = int(_tokens.size());
            try {
                raise_at(QStringLiteral("'%1' was never closed")
                             .arg(QChar(_lex_brackets[size_t(depth)])),
                         error_lineno, _lex_bracket_cols[size_t(depth)], error_lineno, -1);
            } catch (const Abort &) {
                replaced = true;
            }
        }
    }
    // An error inside an f-string's replacement field keeps the parser's message.
    if (replaced && _lex_fstring_depth > 0)
        _error = original;
}

void Parser::take_lex_error()
{
    _error = RaisedError();
    _error.kind = _lex_error->kind;
    _error.message = _lex_error->message;
    _error.line = _lex_error->line;
    _error.offset = _lex_error->offset;
    _error.end_line = _lex_error->end_line;
    _error.end_offset = _lex_error->end_offset;
}

void Parser::generic_error(int last_token_index)
{
    // An error the tokenizer raised already is the one reported; only a rule of the second
    // pass that names a mistake replaces it.
    if (lex_error_raised()) {
        take_lex_error();
        return;
    }
    const LexToken &last = _tokens[size_t(last_token_index)];
    if (last.type == Tok::INDENT || last.type == Tok::DEDENT) {
        try {
            raise_last_token(LexError::Kind::Indentation,
                             last.type == Tok::INDENT ? QStringLiteral("unexpected indent")
                                                      : QStringLiteral("unexpected unindent"));
        } catch (const Abort &) { }
        return;
    }
    try {
        raise_at(QStringLiteral("invalid syntax"), last.line, last.col, last.end_line,
                 last.end_col);
    } catch (const Abort &) { }
    check_rest_of_source();
}

// Whether a token can begin the expression after `print` in `print x` (a '(' cannot: that is a
// call).
static bool starts_expression_operand(const LexToken &t)
{
    switch (t.type) {
    case Tok::NAME:
        return t.keyword == Kw::None_ || t.keyword >= FIRST_SOFT_KEYWORD || t.keyword == Kw::None
            || t.keyword == Kw::True || t.keyword == Kw::False || t.keyword == Kw::Not
            || t.keyword == Kw::Lambda || t.keyword == Kw::Await;
    case Tok::NUMBER:
    case Tok::STRING:
    case Tok::FSTRING_START:
    case Tok::LSQB:
    case Tok::LBRACE:
    case Tok::MINUS:
    case Tok::PLUS:
    case Tok::TILDE:
    case Tok::STAR:
    case Tok::ELLIPSIS:
        return true;
    default:
        return false;
    }
}

int Parser::second_pass_start(int failed_statement)
{
    // The second pass only finds mistakes; the module-level statements before the one that
    // failed are correct, and reading them again would find nothing, except through a few
    // rules that also match correct code: a statement beginning with the name `match`,
    // `print` or `exec` before an operand, a lambda in an f-string. When one of
    // those comes before, the second pass reads everything again.
    bool lambda_in_line = false;
    bool line_start = true;
    for (int i = 0; i < failed_statement; ++i) {
        const LexToken &t = _tokens[size_t(i)];
        if (t.type == Tok::NAME) {
            if (t.keyword == Kw::Lambda)
                lambda_in_line = true;
            if (line_start && t.keyword == Kw::Match)
                return 0;
            QStringView name = text_of(t);
            if ((name == u"print" || name == u"exec")
                && starts_expression_operand(_tokens[size_t(i) + 1]))
                return 0;
        } else if (t.type == Tok::COLON && lambda_in_line) {
            if (_tokens[size_t(i) + 1].type == Tok::FSTRING_MIDDLE)
                return 0;
        }
        if (t.type == Tok::NEWLINE)
            lambda_in_line = false;
        line_start = t.type == Tok::NEWLINE || t.type == Tok::INDENT || t.type == Tok::DEDENT
            || t.type == Tok::SEMI;
    }
    return failed_statement;
}

Node *Parser::run(bool locate_errors)
{
    _stack_base = machine_stack_address();
    // First pass: the grammar alone. A parser error raised here (a missing forced token, a bad
    // literal) is found again by the second pass unless an earlier mistake explains more; a
    // tokenizer error or a too deeply nested text ends the parse at once.
    try {
        return file();
    } catch (const Fail &) {
    } catch (const Abort &) {
        if (_tokenizer_raised || _overflowed)
            return nullptr;
    }
    if (!locate_errors)
        return nullptr;
    const int last_token_index = std::max(_fill - 1, 0);
    // Some rules of a statement look at what follows it (an `except` after `except*`
    // handlers), so the statement before the failing one is read again too.
    _pos = second_pass_start(_previous_top_statement);
    _depth = 0;
    _scratch.clear();
    _diag = true;
    _memo[0].assign(_tokens.size(), Memo());
    _memo[1].assign(_tokens.size(), Memo());
    _memo_enabled = true;
    try {
        file();
        generic_error(last_token_index);
    } catch (const Fail &) {
        generic_error(last_token_index);
    } catch (const Abort &) {
        if (!_tokenizer_raised && !_overflowed)
            check_rest_of_source();
    }
    return nullptr;
}

} // namespace detail

namespace {

// The first node below the depth the interpreter can turn into Python objects, or nullptr.
const Node *too_deep(const Node *root)
{
    std::vector<std::pair<const Node *, int>> stack {{root, 1}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > detail::MAX_TREE_DEPTH)
            return node;
        for (const NodeList &list : node->fields) {
            for (const Node *child : list) {
                if (child)
                    stack.push_back({child, depth + 1});
            }
        }
    }
    return nullptr;
}

} // namespace

namespace {

ParseResult parse_with(const QString &source, ErrorDetail detail, SourceReading reading,
                       ParserTokens *tokens)
{
    ParseResult result;
    auto &storage = TreeBuilder::storage(result.tree);
    storage = std::make_unique<TreeBuilder::Storage>();
    if (reading == SourceReading::String && source.contains(QChar(0))) {
        // Refused before any reading, so the interpreter gives no position.
        SyntaxError error;
        error.message = QStringLiteral("source code string cannot contain null bytes");
        result.error = error;
        storage.reset();
        return result;
    }
    std::optional<detail::Parser> made;
    if (tokens && tokens->usable)
        made.emplace(source, std::move(*tokens), *storage);
    else
        made.emplace(source, *storage);
    detail::Parser &parser = *made;
    Node *root = parser.run(detail == ErrorDetail::Located);
    result.reached_end = parser.reached_end();
    if (!root) {
        const detail::RaisedError &raised = parser.error();
        SyntaxError error;
        error.kind = raised.kind == detail::LexError::Kind::Tab
            ? SyntaxError::Kind::Tab
            : (raised.kind == detail::LexError::Kind::Indentation ? SyntaxError::Kind::Indentation
                                                                  : SyntaxError::Kind::Syntax);
        error.message = raised.message;
        error.line = raised.line;
        error.offset = raised.offset;
        error.end_line = raised.end_line;
        error.end_offset = raised.end_offset;
        error.located = detail == ErrorDetail::Located;
        result.error = error;
        storage.reset();
        return result;
    }
    // Every level of a tree takes at least one token, so only long texts can be that deep.
    const Node *deep = parser.token_count() > detail::MAX_TREE_DEPTH ? too_deep(root) : nullptr;
    if (deep) {
        // ast.parse gives up (RecursionError) converting a tree this deep.
        SyntaxError error;
        error.message = QStringLiteral("maximum recursion depth exceeded during ast construction");
        error.line = deep->line;
        error.offset = deep->column + 1;
        error.end_line = deep->end_line;
        error.end_offset = deep->end_column + 1;
        result.error = error;
        storage.reset();
        return result;
    }
    TreeBuilder::set_root(result.tree, root);
    return result;
}

} // namespace

ParseResult parse(const QString &source, ErrorDetail detail, SourceReading reading)
{
    return parse_with(source, detail, reading, nullptr);
}

ParseResult parse(const QString &source, ParserTokens &&tokens, ErrorDetail detail,
                  SourceReading reading)
{
    return parse_with(source, detail, reading, &tokens);
}

} // namespace python
