/*
 * Reads Python statements from a token stream by recursive descent and builds their syntax tree
 * nodes. file() calls statement() until the input ends; that tries compound_stmt() first and falls
 * back to simple_stmts(), and block() leads from a compound header back into the same methods for
 * nested bodies. Statements are pushed on a shared scratch stack, and a caller that took mark()
 * beforehand gathers what lies above it into a node's list with set_list(). A mismatch leaves by
 * the Fail exception, so code that tries another reading catches it and puts _pos back. With _diag
 * set, the same paths also run checks that raise a specific message.
 */
#include "python/parser_impl.h"

namespace python::detail {

namespace {

// Charged once by file(), on top of the levels that the guards in statement(), block() and the
// compound statements add while nested source is read.
constexpr int FILE_LEVELS = 4;

} // namespace

// The cases must stay in step with augassign_operator(): a token added here without a case there
// would fall into its default and come out as FloorDiv.
bool Parser::is_augassign_token(Tok t)
{
    switch (t) {
    case Tok::PLUSEQUAL:
    case Tok::MINEQUAL:
    case Tok::STAREQUAL:
    case Tok::ATEQUAL:
    case Tok::SLASHEQUAL:
    case Tok::PERCENTEQUAL:
    case Tok::AMPEREQUAL:
    case Tok::VBAREQUAL:
    case Tok::CIRCUMFLEXEQUAL:
    case Tok::LEFTSHIFTEQUAL:
    case Tok::RIGHTSHIFTEQUAL:
    case Tok::DOUBLESTAREQUAL:
    case Tok::DOUBLESLASHEQUAL:
        return true;
    default:
        return false;
    }
}

namespace {

// Expects a token that is_augassign_token() has accepted. DOUBLESLASHEQUAL has no case of its own
// and is served by the default, so `x //= 2` gives FloorDiv, and so would a token that is not an
// assignment operator at all.
Operator augassign_operator(Tok t)
{
    switch (t) {
    case Tok::PLUSEQUAL:
        return Operator::Add;
    case Tok::MINEQUAL:
        return Operator::Sub;
    case Tok::STAREQUAL:
        return Operator::Mult;
    case Tok::ATEQUAL:
        return Operator::MatMult;
    case Tok::SLASHEQUAL:
        return Operator::Div;
    case Tok::PERCENTEQUAL:
        return Operator::Mod;
    case Tok::AMPEREQUAL:
        return Operator::BitAnd;
    case Tok::VBAREQUAL:
        return Operator::BitOr;
    case Tok::CIRCUMFLEXEQUAL:
        return Operator::BitXor;
    case Tok::LEFTSHIFTEQUAL:
        return Operator::LShift;
    case Tok::RIGHTSHIFTEQUAL:
        return Operator::RShift;
    case Tok::DOUBLESTAREQUAL:
        return Operator::Pow;
    default:
        return Operator::FloorDiv;
    }
}

} // namespace

Node *Parser::file()
{
    // The interpreter's parser is a few levels deep before it reads the first statement.
    DepthGuard guard(*this, FILE_LEVELS);
    // A Module carries no source position in Python's ast, hence the zero span and no finish() at
    // the end. Empty input skips the loop and gives a Module with an empty body.
    Node *module = make_span(NodeKind::Module, 0, 0, 0, 0);
    int m = mark();
    while (!at(Tok::ENDMARKER)) {
        // The two members hold the token indexes where the current and the preceding top-level
        // statement begin. The old value has to be moved over before _pos is stored, or both would
        // name the same statement.
        _previous_top_statement = _top_statement;
        _top_statement = _pos;
        statement();
    }
    set_list(module, fields::Module::Body, m);
    return module;
}

void Parser::statements()
{
    // At least one statement, as far as they go, up to the block's DEDENT.
    statement();
    // ENDMARKER is tested as well so that the loop also stops when the tokens run out inside a
    // block; the expect(DEDENT) in block() then fails instead of statement() being called at the
    // end of input.
    while (!at(Tok::DEDENT) && !at(Tok::ENDMARKER))
        statement();
}

// Pushes its result instead of returning it, because one call can yield several nodes: a compound
// statement gives one, but the line `a; b; c` gives three.
void Parser::statement()
{
    DepthGuard guard(*this);
    // Null means "not a compound statement" and is no error. compound_stmt() leaves _pos where it
    // was in that case, even after a failed try at `match`, so simple_stmts() starts on the same
    // token.
    if (Node *compound = compound_stmt()) {
        push(compound);
        return;
    }
    simple_stmts();
}

// Reads one logical line. In `a; b;` the first semicolon is followed by another statement and the
// loop goes on, while the second is followed by NEWLINE and ends the line, so two nodes are
// pushed. A statement with neither a semicolon nor NEWLINE after it fails.
void Parser::simple_stmts()
{
    for (;;) {
        push(simple_stmt());
        if (accept(Tok::SEMI)) {
            if (accept(Tok::NEWLINE))
                return;
            continue;
        }
        expect(Tok::NEWLINE);
        return;
    }
}

// Dispatches on the keyword tag of the current token; whatever is not claimed by a keyword is read
// as an assignment or a bare expression. The terminating semicolon or NEWLINE is left for
// simple_stmts().
Node *Parser::simple_stmt()
{
    DepthGuard guard(*this);
    const LexToken &t = cur();
    if (t.type == Tok::NAME) {
        switch (t.keyword) {
        case Kw::Return:
            return return_stmt();
        case Kw::Import:
            return import_name();
        case Kw::From:
            return import_from();
        case Kw::Raise:
            return raise_stmt();
        case Kw::Pass: {
            // advance() returns the index of the token it consumed, which serves as the start of
            // the node's span here and in the other statements.
            int start = advance();
            return make(NodeKind::Pass, start);
        }
        case Kw::Del:
            return del_stmt();
        case Kw::Assert:
            return assert_stmt();
        case Kw::Break: {
            int start = advance();
            return make(NodeKind::Break, start);
        }
        case Kw::Continue: {
            int start = advance();
            return make(NodeKind::Continue, start);
        }
        case Kw::Global:
            return global_stmt(NodeKind::Global);
        case Kw::Nonlocal:
            return global_stmt(NodeKind::Nonlocal);
        case Kw::Type:
            // `type` is also an ordinary name, so the token after it decides: `type X = int` is an
            // alias, while `type = 3` and `type(x)` break out of the switch and are read as an
            // assignment and an expression.
            if (at_name_at(1))
                return type_alias();
            break;
        default:
            break;
        }
    }
    return assignment_or_expression();
}

// Reads a full expression first and lets the token after it choose the node: `x: int = 1` becomes
// AnnAssign, `a = 1` Assign, `x += 1` AugAssign, and anything else Expr. Targets are therefore
// parsed like values and switched to Store context once the operator shows what they are.
Node *Parser::assignment_or_expression()
{
    const int start = _pos;
    // A yield expression may stand alone as a statement but cannot be assigned to, so an
    // assignment operator or colon right after it is a failure. On the right-hand side yield is
    // handled separately further down.
    if (at_kw(Kw::Yield)) {
        Node *value = yield_expr();
        if (at(Tok::EQUAL) || is_augassign_token(type()) || at(Tok::COLON)) {
            if (_diag)
                invalid_assignment(value, start, type());
            fail();
        }
        Node *stmt = make(NodeKind::Expr, start);
        set(stmt, fields::Expr::Value, value);
        return stmt;
    }
    Node *first = star_expressions();
    Tok next = type();
    // The simple flag compares the position of the name with that of the first token. For `x: int`
    // they agree and the flag is true; for `(x): int` the first token is the bracket, so the name
    // starts at a later column and the flag is false.
    if (next == Tok::COLON) {
        // An annotated assignment: a name (simple unless in brackets), an attribute or a
        // subscription.
        bool simple = first->kind == NodeKind::Name && first->line == tok(start).line
            && first->column == tok(start).col;
        if (!is_single_target(first) || first->kind == NodeKind::Starred) {
            if (_diag)
                invalid_assignment(first, start, next);
            fail();
        }
        advance();
        Node *annotation = expression();
        // Stays null for an annotation without a value, as in `x: int`.
        Node *value = nullptr;
        if (accept(Tok::EQUAL))
            value = at_kw(Kw::Yield) ? yield_expr() : star_expressions();
        Node *stmt = make(NodeKind::AnnAssign, start);
        set(stmt, fields::AnnAssign::Target, set_context(first, Context::Store));
        set(stmt, fields::AnnAssign::Annotation, annotation);
        set(stmt, fields::AnnAssign::Value, value);
        stmt->simple = simple;
        return stmt;
    }
    if (next == Tok::EQUAL) {
        std::vector<Node *> targets;
        // Holds the latest expression read, which turns out to be a target when another `=`
        // follows. For `a = b = 1` it is first a, then b, and both move to the targets; it ends as
        // 1, where no `=` follows, so the targets are [a, b] and the value is 1.
        Node *value = first;
        while (at(Tok::EQUAL)) {
            if (!is_star_target(value)) {
                if (_diag)
                    invalid_assignment(value, start, Tok::EQUAL);
                fail();
            }
            targets.push_back(set_context(value, Context::Store));
            advance();
            value = at_kw(Kw::Yield) ? yield_expr() : star_expressions();
        }
        Node *stmt = make(NodeKind::Assign, start);
        set_list(stmt, fields::Assign::Targets, targets);
        set(stmt, fields::Assign::Value, value);
        return stmt;
    }
    if (is_augassign_token(next)) {
        if (!is_single_target(first) || first->kind == NodeKind::Starred) {
            if (_diag)
                invalid_assignment(first, start, next);
            fail();
        }
        advance();
        Node *value = at_kw(Kw::Yield) ? yield_expr() : star_expressions();
        Node *stmt = make(NodeKind::AugAssign, start);
        set(stmt, fields::AugAssign::Target, set_context(first, Context::Store));
        set(stmt, fields::AugAssign::Value, value);
        // The operator comes from the token type saved before advance(); type() would by now
        // describe the token after the value.
        stmt->op = augassign_operator(next);
        return stmt;
    }
    // A plain expression goes through the check too, together with the token that follows it. If
    // the check returns without raising, the Expr node is built as usual.
    if (_diag)
        invalid_assignment(first, start, next);
    Node *stmt = make(NodeKind::Expr, start);
    set(stmt, fields::Expr::Value, first);
    return stmt;
}

// Runs after simple_stmt() has seen `type` followed by a name. The node is made before the type
// parameters and the value are read, so finish() has to stretch its span over them at the end.
Node *Parser::type_alias()
{
    int start = advance();
    // The token index is kept because the Name node is built only after the alias node, when _pos
    // has already moved past the name.
    int name = _pos;
    if (!at_name())
        fail();
    advance();
    Node *alias = make(NodeKind::TypeAlias, start);
    set(alias, fields::TypeAlias::Name, name_node(name, Context::Store));
    optional_type_params(alias, fields::TypeAlias::TypeParams);
    expect(Tok::EQUAL);
    set(alias, fields::TypeAlias::Value, expression());
    finish(alias, start);
    return alias;
}

Node *Parser::return_stmt()
{
    int start = advance();
    Node *value = nullptr;
    // For a bare `return` the value stays null. A token that cannot begin an expression is left
    // unread, and simple_stmts() then fails on it when it expects the end of the statement.
    if (!at(Tok::NEWLINE) && !at(Tok::SEMI) && can_start_expression())
        value = star_expressions();
    Node *stmt = make(NodeKind::Return, start);
    set(stmt, fields::Return::Value, value);
    return stmt;
}

// Covers `raise`, `raise E` and `raise E from C`. A cause is looked for only once an exception has
// been read. Since make() comes before the operands, finish() must set the end of the span;
// return_stmt() makes its node last and needs no such call.
Node *Parser::raise_stmt()
{
    int start = advance();
    Node *stmt = make(NodeKind::Raise, start);
    if (can_start_expression()) {
        set(stmt, fields::Raise::Exc, expression());
        if (accept_kw(Kw::From))
            set(stmt, fields::Raise::Cause, expression());
    }
    finish(stmt, start);
    return stmt;
}

// Serves both `global` and `nonlocal`, which differ only in the node kind. At least one name is
// required and a name must follow each comma, so `global a,` fails.
Node *Parser::global_stmt(NodeKind kind)
{
    int start = advance();
    std::vector<QStringView> names;
    for (;;) {
        if (!at_name())
            fail();
        names.push_back(identifier(advance()));
        if (!at(Tok::COMMA))
            break;
        advance();
    }
    Node *stmt = make(kind, start);
    // The node keeps a span over the names, and the vector they were collected in dies when this
    // method returns. Copying the views into the arena gives the span storage that outlasts the
    // call.
    QStringView *items = _arena.make_array<QStringView>(names.size());
    std::copy(names.begin(), names.end(), items);
    stmt->identifiers = std::span<const QStringView>(items, names.size());
    return stmt;
}

// Reads the targets under the strict grammar first. If that fails while _diag is set, the same
// tokens are read again as ordinary expressions, so that an invalid target such as the call in
// `del f()` can be named in the message.
Node *Parser::del_stmt()
{
    int start = advance();
    int after_keyword = _pos;
    Node *stmt = nullptr;
    try {
        Node *targets = del_targets();
        // The target list has to reach the end of the statement. Without this test a valid prefix
        // of a longer expression would be taken as the whole list.
        if (!at(Tok::SEMI) && !at(Tok::NEWLINE))
            fail();
        stmt = make(NodeKind::Delete, start);
        // del_targets() hands back a list-like node whose elements are passed on to the Delete
        // node; the wrapper itself does not enter the tree.
        set_list(stmt, fields::Delete::Targets,
                 std::vector<Node *>(targets->field(fields::List::Elts).begin(),
                                     targets->field(fields::List::Elts).end()));
        return stmt;
    } catch (const Fail &) {
        if (_diag) {
            _pos = after_keyword;
            Node *targets = star_expressions();
            raise_invalid_target(TargetsType::Del, targets);
        }
        // Passes on the original failure when _diag is off or the second reading raised nothing.
        throw;
    }
}

Node *Parser::assert_stmt()
{
    int start = advance();
    Node *stmt = make(NodeKind::Assert, start);
    set(stmt, fields::Assert::Test, expression());
    // The message is optional: `assert x` leaves Msg unset, and `assert x, m` fills it.
    if (accept(Tok::COMMA))
        set(stmt, fields::Assert::Msg, expression());
    finish(stmt, start);
    return stmt;
}

// Reads `a.b.c` and returns it as one view, with end_token set to the index of the last name
// consumed. A single name takes the short way out and builds no joined string.
QStringView Parser::dotted_name(int &end_token)
{
    if (!at_name())
        fail();
    int first = advance();
    end_token = first;
    if (!at(Tok::DOT))
        return identifier(first);
    QString joined = identifier(first).toString();
    while (at(Tok::DOT)) {
        // A dot without a name after it is not consumed, so `a.` gives `a` and the caller meets
        // the dot.
        if (!at_name_at(1))
            break;
        advance();
        end_token = advance();
        joined += u'.';
        joined += identifier(end_token);
    }
    // A dotted name written without spaces is a slice of the source.
    const LexToken &a = _tokens[size_t(first)];
    const LexToken &b = _tokens[size_t(end_token)];
    // Spans the source from the start of the first name to the end of the last. For `a.b` it
    // equals the joined text and is returned as it is; for `a . b` the spaces make it differ, and
    // the joined form `a.b` is used.
    QStringView whole(_text + a.start, b.end - a.start);
    if (whole == joined)
        return whole;
    // The joined string is local, so returning a view of it would leave the caller with freed
    // memory; intern() supplies a view that may be returned.
    return intern(joined);
}

// For `import a.b as c` the alias gets the name `a.b` and the asname `c`; without `as` the asname
// stays a null view. The alias is made last, when its tokens have been consumed.
Node *Parser::dotted_as_name()
{
    int start = _pos;
    int end_token = start;
    QStringView name = dotted_name(end_token);
    QStringView asname;
    if (accept_kw(Kw::As)) {
        if (!at_name())
            fail();
        asname = identifier(advance());
    }
    Node *alias = make(NodeKind::Alias, start);
    alias->name = name;
    alias->asname = asname;
    return alias;
}

Node *Parser::import_name()
{
    int start = advance();
    if (_diag) {
        if (at(Tok::NEWLINE))
            raise_token_starting_from(_pos,
                                      QStringLiteral("Expected one or more names after 'import'"));
        // Looks ahead over the dotted names to spot `import a, b from c` and suggest the other
        // form. The catch swallows a Fail from this look, and the speculation must leave _pos
        // after `import`, because the real parse below starts from there. An `as` ends the look,
        // so `import a as b from c` gets no suggestion.
        Speculation s(*this);
        try {
            int end_token = 0;
            dotted_name(end_token);
            while (at(Tok::COMMA) && attempt([&] {
                       advance();
                       dotted_name(end_token);
                   })) { }
            if (accept_kw(Kw::From)) {
                dotted_name(end_token);
                raise_token_starting_from(start,
                                          QStringLiteral("Did you mean to use 'from ... "
                                                         "import ...' instead?"));
            }
        } catch (const Fail &) { }
    }
    int m = mark();
    for (;;) {
        push(dotted_as_name());
        if (!accept(Tok::COMMA))
            break;
    }
    Node *stmt = make(NodeKind::Import, start);
    set_list(stmt, fields::Import::Names, m);
    return stmt;
}

// Pushes the aliases on the scratch stack and leaves gathering them to import_from(), which took
// the mark.
void Parser::import_from_as_names()
{
    auto name = [&] {
        int a = _pos;
        if (!at_name())
            fail();
        QStringView imported = identifier(advance());
        QStringView asname;
        if (accept_kw(Kw::As)) {
            if (!at_name())
                fail();
            asname = identifier(advance());
        }
        Node *alias = make(NodeKind::Alias, a);
        alias->name = imported;
        alias->asname = asname;
        push(alias);
    };
    name();
    // The comma is consumed only together with a name after it. In `a, b,` the last attempt fails
    // and the final comma stays unread, so import_from() can accept it inside brackets and refuse
    // it outside.
    while (at(Tok::COMMA) && attempt([&] {
               advance();
               name();
           })) { }
}

Node *Parser::import_from()
{
    int start = advance();
    int level = 0;
    // Counts the leading dots of a relative import. Three dots in a row arrive as a single
    // ELLIPSIS token, so `from ....a import b` is ELLIPSIS plus DOT and gives level 4.
    for (;;) {
        if (at(Tok::DOT))
            level += 1;
        else if (at(Tok::ELLIPSIS))
            level += 3;
        else
            break;
        advance();
    }
    QStringView module;
    // The module name may be left out only after dots: `from . import x` has level 1 and a null
    // module. With level 0 dotted_name() is called even when `import` comes next, and it fails
    // there.
    if (level == 0 || !at_kw(Kw::Import)) {
        int end_token = 0;
        module = dotted_name(end_token);
    }
    expect_kw(Kw::Import);
    if (_diag && at(Tok::NEWLINE))
        raise_token_starting_from(_pos,
                                  QStringLiteral("Expected one or more names after 'import'"));
    int m = mark();
    // The star becomes an ordinary Alias whose name is the token's own text, so the Names list has
    // one entry as with a single imported name.
    if (at(Tok::STAR)) {
        int star = advance();
        Node *alias = make(NodeKind::Alias, star);
        alias->name = token_text(star);
        push(alias);
    } else if (at(Tok::LPAR)) {
        advance();
        import_from_as_names();
        accept(Tok::COMMA);
        expect(Tok::RPAR);
    } else {
        import_from_as_names();
        // A comma still unread here is one that no name followed. The special message needs the
        // line to end right after it; in other cases the failure is a plain one.
        if (at(Tok::COMMA)) {
            if (_diag && type_at(1) == Tok::NEWLINE)
                raise_last_token(LexError::Kind::Syntax,
                                 QStringLiteral("trailing comma not allowed without surrounding "
                                                "parentheses"));
            fail();
        }
    }
    Node *stmt = make(NodeKind::ImportFrom, start);
    set_list(stmt, fields::ImportFrom::Names, m);
    stmt->name = module;
    stmt->level = level;
    return stmt;
}

// --- compound statements ---------------------------------------------------------------

Node *Parser::compound_stmt()
{
    // Chooses by the first token, with one token of lookahead for `async`. Returning null consumes
    // nothing, and statement() relies on that.
    const LexToken &t = cur();
    if (t.type == Tok::AT)
        return decorated();
    if (t.type != Tok::NAME)
        return nullptr;
    switch (t.keyword) {
    case Kw::Def:
        // Passing the current mark means that nothing lies above it, so an undecorated function
        // gets an empty decorator list. The class case below works the same way.
        return function_def(mark(), _pos);
    case Kw::If:
        return if_stmt();
    case Kw::Class:
        return class_def(mark(), _pos);
    case Kw::With:
        return with_stmt();
    case Kw::For:
        return for_stmt();
    case Kw::Try:
        return try_stmt();
    case Kw::While:
        return while_stmt();
    case Kw::Async:
        if (at_kw_at(1, Kw::Def))
            return function_def(mark(), _pos);
        if (at_kw_at(1, Kw::With))
            return with_stmt();
        if (at_kw_at(1, Kw::For))
            return for_stmt();
        return nullptr;
    // `match` may also be a plain name. match_stmt() finds out by trying, and its null travels on
    // to statement(), which then reads a simple statement.
    case Kw::Match:
        return match_stmt();
    default:
        return nullptr;
    }
}

// Pushes the decorator expressions above m and hands that mark to function_def() or class_def(),
// which gathers them. The start passed along is the position after the last decorator line, so the
// node's span begins at `def`, `async` or `class` and not at the first `@`.
Node *Parser::decorated()
{
    int m = mark();
    while (at(Tok::AT)) {
        advance();
        push(named_expression());
        expect(Tok::NEWLINE);
    }
    if (at_kw(Kw::Def) || (at_kw(Kw::Async) && at_kw_at(1, Kw::Def)))
        return function_def(m, _pos);
    if (at_kw(Kw::Class))
        return class_def(m, _pos);
    fail();
}

// Takes either an indented suite or simple statements on the header's own line, as in `if x: a;
// b`. The statements are only pushed, so the caller must hold a mark, as block_into() does.
void Parser::block()
{
    DepthGuard guard(*this);
    if (at(Tok::NEWLINE)) {
        advance();
        expect(Tok::INDENT);
        statements();
        expect(Tok::DEDENT);
        return;
    }
    simple_stmts();
}

// Gives a message only when the line ends where the colon should be. Another token causes an
// ordinary failure, which with_stmt() and match_stmt() catch in order to try a different reading.
void Parser::header_colon()
{
    if (_diag && at(Tok::NEWLINE))
        raise_last_token(LexError::Kind::Syntax, QStringLiteral("expected ':'"));
    expect(Tok::COLON);
}

Node *Parser::block_into(Node *owner, int field, const char *after, int keyword)
{
    if (_diag && after && at(Tok::NEWLINE) && type_at(1) != Tok::INDENT)
        raise_last_token(LexError::Kind::Indentation,
                         QStringLiteral("expected an indented block after %1 on line %2")
                             .arg(QLatin1String(after))
                             .arg(tok(keyword).line));
    int m = mark();
    block();
    set_list(owner, field, m);
    return owner;
}

// Handles plain, async and decorated functions. Both node kinds are filled through the FunctionDef
// field indexes, so their layouts must agree.
Node *Parser::function_def(int decorators_mark, int start)
{
    DepthGuard guard(*this);
    bool is_async = accept_kw(Kw::Async);
    int def = expect_kw(Kw::Def);
    if (!at_name())
        fail();
    int name = advance();
    Node *func = make(is_async ? NodeKind::AsyncFunctionDef : NodeKind::FunctionDef, start);
    func->name = identifier(name);
    // Gathers the decorators at once, before the type parameters, defaults and body are parsed, so
    // that nothing pushed for those can lie above the same mark.
    set_list(func, fields::FunctionDef::DecoratorList, decorators_mark);
    optional_type_params(func, fields::FunctionDef::TypeParams);
    expect_forced(Tok::LPAR, "(");
    set(func, fields::FunctionDef::Args, parameters(false, Tok::RPAR));
    expect(Tok::RPAR);
    if (at(Tok::RARROW)) {
        // Filled inside the attempt and stored in the node only when that succeeds, so a broken
        // annotation leaves Returns unset.
        Node *returns = nullptr;
        // An annotation that does not parse leaves the arrow to the ':' expected next.
        if (attempt([&] {
                advance();
                returns = expression();
            }))
            set(func, fields::FunctionDef::Returns, returns);
    }
    expect_forced(Tok::COLON, ":");
    block_into(func, fields::FunctionDef::Body, "function definition", def);
    finish(func, start);
    return func;
}

Node *Parser::class_def(int decorators_mark, int start)
{
    DepthGuard guard(*this);
    int keyword = expect_kw(Kw::Class);
    if (!at_name())
        fail();
    int name = advance();
    Node *cls = make(NodeKind::ClassDef, start);
    cls->name = identifier(name);
    set_list(cls, fields::ClassDef::DecoratorList, decorators_mark);
    optional_type_params(cls, fields::ClassDef::TypeParams);
    if (at(Tok::LPAR)) {
        int open = advance();
        // A class header takes the same arguments as a call, so a temporary Call node collects
        // them. Its positional arguments then become Bases and its keywords Keywords, while the
        // Call node stays out of the tree. For `class A():` both lists are empty.
        Node *call = make(NodeKind::Call, open);
        if (!at(Tok::RPAR))
            call_arguments_into(call, nullptr);
        expect(Tok::RPAR);
        const_cast<NodeList &>(cls->fields[fields::ClassDef::Bases])
            = call->fields[fields::Call::Args];
        const_cast<NodeList &>(cls->fields[fields::ClassDef::Keywords])
            = call->fields[fields::Call::Keywords];
    }
    header_colon();
    block_into(cls, fields::ClassDef::Body, "class definition", keyword);
    finish(cls, start);
    return cls;
}

Node *Parser::if_stmt()
{
    DepthGuard guard(*this);
    int start = advance();
    Node *stmt = make(NodeKind::If, start);
    set(stmt, fields::If::Test, named_expression());
    header_colon();
    block_into(stmt, fields::If::Body, "'if' statement", start);
    // Each `elif` is an If of its own in the orelse of the one before; read in a loop so a
    // long chain needs no deep recursion, while counting the levels the interpreter would.
    std::vector<std::pair<Node *, int>> chain {{stmt, start}};
    DepthChain levels(*this);
    // For `if a`, `elif b`, `elif c`, `else`, the chain grows to [a, b, c]: b goes into the Orelse
    // of a, c into that of b, and the else body into that of c. Linking to chain.back() before the
    // push is what nests them in this order.
    while (at_kw(Kw::Elif)) {
        levels.add();
        int elif_start = advance();
        Node *elif = make(NodeKind::If, elif_start);
        set(elif, fields::If::Test, named_expression());
        header_colon();
        block_into(elif, fields::If::Body, "'elif' statement", elif_start);
        set(chain.back().first, fields::If::Orelse, elif);
        chain.push_back({elif, elif_start});
    }
    if (at_kw(Kw::Else))
        else_block(chain.back().first, fields::If::Orelse);
    // Runs after the last branch has been read, because the spans of the outer nodes must also
    // cover the later `elif` and `else` parts. All nodes of the chain therefore end at the same
    // place.
    for (size_t i = chain.size(); i-- > 0;)
        finish(chain[i].first, chain[i].second);
    return stmt;
}

// Shared by `if`, `while`, `for` and `try`, which pass the field for the body. The caller has
// already checked that the current token is `else`.
void Parser::else_block(Node *owner, int field)
{
    int keyword = advance();
    expect_forced(Tok::COLON, ":");
    block_into(owner, field, "'else' statement", keyword);
}

Node *Parser::while_stmt()
{
    DepthGuard guard(*this);
    int start = advance();
    Node *stmt = make(NodeKind::While, start);
    set(stmt, fields::While::Test, named_expression());
    header_colon();
    block_into(stmt, fields::While::Body, "'while' statement", start);
    if (at_kw(Kw::Else))
        else_block(stmt, fields::While::Orelse);
    finish(stmt, start);
    return stmt;
}

Node *Parser::for_stmt()
{
    DepthGuard guard(*this);
    int start = _pos;
    bool is_async = accept_kw(Kw::Async);
    // Kept apart from start: in `async for` the node begins at `async`, while the missing-block
    // message quotes the line of `for`.
    int keyword = expect_kw(Kw::For);
    Node *stmt = make(is_async ? NodeKind::AsyncFor : NodeKind::For, start);
    int target_start = _pos;
    // The target and `in` are tried together, because a wrong target may only show when `in` does
    // not follow. With _diag set the check starts again from the first target token; if it raises
    // nothing, the failure goes on unchanged.
    try {
        set(stmt, fields::For::Target, star_targets());
        expect_kw(Kw::In);
    } catch (const Fail &) {
        if (_diag) {
            _pos = target_start;
            invalid_for_target_check();
        }
        throw;
    }
    set(stmt, fields::For::Iter, star_expressions());
    header_colon();
    block_into(stmt, fields::For::Body, "'for' statement", keyword);
    if (at_kw(Kw::Else))
        else_block(stmt, fields::For::Orelse);
    finish(stmt, start);
    return stmt;
}

// Reads `expression` or `expression as target`. When the target does not work out, the item is
// still returned without one and _pos stands on `as`, so the decision passes to with_stmt(), which
// finds neither comma nor colon there.
Node *Parser::with_item()
{
    int start = _pos;
    Node *item = make(NodeKind::WithItem, start);
    Node *context = expression();
    set(item, fields::WithItem::ContextExpr, context);
    if (at_kw(Kw::As)) {
        int as = _pos;
        advance();
        int target_start = _pos;
        try {
            Node *target = star_target();
            // A target counts only when the item ends right after it. Otherwise a valid beginning
            // of a longer expression would be accepted, and the error would surface later, away
            // from the target.
            if (!at(Tok::COMMA) && !at(Tok::RPAR) && !at(Tok::COLON))
                fail();
            set(item, fields::WithItem::OptionalVars, target);
        } catch (const Fail &) {
            if (_diag) {
                // Reads the text after `as` once more as a general expression, and reports it as
                // an invalid target only if the item would have ended properly behind it.
                Speculation s(*this);
                _pos = target_start;
                try {
                    Node *target = expression();
                    if (at(Tok::COMMA) || at(Tok::RPAR) || at(Tok::COLON))
                        raise_invalid_target(TargetsType::Star, target);
                } catch (const Fail &) { }
            }
            // Without a target the item is the expression alone, and `as` is left unread.
            _pos = as;
        }
    }
    // Python's ast gives with items no position, so the span that make() filled in is cleared
    // again.
    item->line = item->column = item->end_line = item->end_column = 0;
    return item;
}

Node *Parser::with_stmt()
{
    DepthGuard guard(*this);
    int start = _pos;
    bool is_async = accept_kw(Kw::Async);
    int keyword = expect_kw(Kw::With);
    Node *stmt = make(is_async ? NodeKind::AsyncWith : NodeKind::With, start);
    int after_with = _pos;
    int m = mark();
    if (at(Tok::LPAR)) {
        // Parenthesised items, if the whole group is followed by ':'; otherwise the bracket
        // belongs to the first item's expression.
        bool parenthesized = false;
        // `with (a, b):` succeeds here with two items. For `with (a).b as c:` the colon check
        // fails at the dot, and the code below reads `(a).b as c` as one item without special
        // treatment of the bracket.
        try {
            advance();
            for (;;) {
                push(with_item());
                if (!accept(Tok::COMMA))
                    break;
                if (at(Tok::RPAR))
                    break;
            }
            expect(Tok::RPAR);
            header_colon();
            parenthesized = true;
        } catch (const Fail &) {
            // Items pushed before the failure have to go, or the second reading would add its own
            // on top and set_list() would gather both.
            _scratch.resize(size_t(m));
            _pos = after_with;
        }
        if (parenthesized) {
            set_list(stmt, fields::With::Items, m);
            block_into(stmt, fields::With::Body, "'with' statement", keyword);
            finish(stmt, start);
            return stmt;
        }
    }
    // Unlike the bracketed form, this one allows no trailing comma: after a comma another item has
    // to follow.
    try {
        for (;;) {
            push(with_item());
            if (!accept(Tok::COMMA))
                break;
        }
        header_colon();
    } catch (const Fail &) {
        if (_diag)
            invalid_with_stmt(after_with);
        throw;
    }
    set_list(stmt, fields::With::Items, m);
    block_into(stmt, fields::With::Body, "'with' statement", keyword);
    finish(stmt, start);
    return stmt;
}

// Called once the normal reading has failed. It raises only when the items are well formed and
// just the colon is missing; otherwise it returns and with_stmt() rethrows its own failure.
void Parser::invalid_with_stmt(int after_with)
{
    // Items, with or without brackets, and then the end of the line instead of ':'.
    Speculation s(*this);
    auto items = [&](bool bracketed) {
        for (;;) {
            bracketed ? expressions() : expression();
            if (accept_kw(Kw::As))
                star_target();
            if (!at(Tok::COMMA))
                return;
            advance();
            if (bracketed && at(Tok::RPAR))
                return;
        }
    };
    _pos = after_with;
    if (attempt([&] { items(false); }) && at(Tok::NEWLINE))
        raise_last_token(LexError::Kind::Syntax, QStringLiteral("expected ':'"));
    // After a successful attempt _pos stands behind the items, which is how the NEWLINE test could
    // work; the bracketed reading needs it back at the first item.
    _pos = after_with;
    if (at(Tok::LPAR) && attempt([&] {
            advance();
            items(true);
            accept(Tok::COMMA);
            expect(Tok::RPAR);
        })
        && at(Tok::NEWLINE))
        raise_last_token(LexError::Kind::Syntax, QStringLiteral("expected ':'"));
}

Node *Parser::try_stmt()
{
    DepthGuard guard(*this);
    int start = advance();
    expect_forced(Tok::COLON, ":");
    Node *stmt = make(NodeKind::Try, start);
    block_into(stmt, fields::Try::Body, "'try' statement", start);
    // `try` with `finally` and no handlers is complete at this point. Past this branch at least
    // one `except` is required, so an `else` directly after the try body fails.
    if (at_kw(Kw::Finally)) {
        finally_block(stmt);
        finish(stmt, start);
        return stmt;
    }
    if (!at_kw(Kw::Except)) {
        if (_diag)
            raise_last_token(LexError::Kind::Syntax,
                             QStringLiteral("expected 'except' or 'finally' block"));
        fail();
    }
    // The first handler fixes the kind for the whole statement. The node already exists as Try and
    // only its kind is changed, so TryStar has to share the field layout of Try.
    bool star = type_at(1) == Tok::STAR;
    if (star)
        stmt->kind = NodeKind::TryStar;
    int m = mark();
    // Stops at a handler of the other kind. With _diag set that mix is then examined; without it
    // the stray `except` stays unread and what follows fails on it.
    while (at_kw(Kw::Except) && (type_at(1) == Tok::STAR) == star)
        push(except_block(star));
    if (_diag && at_kw(Kw::Except))
        invalid_mixed_except(star);
    set_list(stmt, fields::Try::Handlers, m);
    if (at_kw(Kw::Else))
        else_block(stmt, fields::Try::Orelse);
    if (at_kw(Kw::Finally))
        finally_block(stmt);
    finish(stmt, start);
    return stmt;
}

void Parser::finally_block(Node *stmt)
{
    int keyword = advance();
    expect_forced(Tok::COLON, ":");
    block_into(stmt, fields::Try::Finalbody, "'finally' statement", keyword);
}

// Reads one handler of the kind try_stmt() settled on. The caller has checked that a star follows
// when the flag is set, so the second advance() needs no test.
Node *Parser::except_block(bool star)
{
    int handler_start = advance();
    if (star)
        advance();
    Node *handler = make(NodeKind::ExceptHandler, handler_start);
    if (_diag) {
        if (star && (at(Tok::NEWLINE) || at(Tok::COLON)))
            raise_last_token(LexError::Kind::Syntax,
                             QStringLiteral("expected one or more exception types"));
        if (at(Tok::NEWLINE))
            raise_last_token(LexError::Kind::Syntax, QStringLiteral("expected ':'"));
    }
    // A bare `except:` has no type, but `except*` must have one, so with a star the expression is
    // read even if a colon comes next, and fails there.
    if (star || !at(Tok::COLON)) {
        Node *type = expression();
        set(handler, fields::ExceptHandler::Type, type);
        if (_diag && at(Tok::COMMA)) {
            // Recognises `except A, B:` and reports it from A onward. The message needs the rest
            // of the header to parse up to the colon; otherwise nothing is raised and
            // header_colon() fails on the comma.
            Speculation s(*this);
            try {
                advance();
                expressions();
                if (accept_kw(Kw::As)) {
                    if (!at_name())
                        fail();
                    advance();
                }
                if (at(Tok::COLON))
                    raise_starting_from(type,
                                        QStringLiteral("multiple exception types must be "
                                                       "parenthesized"));
            } catch (const Fail &) { }
        }
        if (accept_kw(Kw::As)) {
            if (!at_name())
                fail();
            handler->name = identifier(advance());
        }
    }
    header_colon();
    block_into(handler, fields::ExceptHandler::Body,
               star ? "'except*' statement" : "'except' statement", handler_start);
    finish(handler, handler_start);
    return handler;
}

// `star` tells the kind of the handlers already read, so the handler examined here is of the
// opposite kind. Its header must parse up to the colon before the mix is reported; if it does not,
// the Fail is swallowed and the method returns.
void Parser::invalid_mixed_except(bool star)
{
    // An `except` after `except*` handlers, or the other way round.
    Speculation s(*this);
    try {
        int except = advance();
        // After plain handlers the newcomer is `except*`, and the message covers both of its
        // tokens. In the opposite case below the type is optional and the message marks `except`
        // alone.
        if (!star) {
            int star_token = expect(Tok::STAR);
            expression();
            if (accept_kw(Kw::As)) {
                if (!at_name())
                    fail();
                advance();
            }
            expect(Tok::COLON);
            raise_token_range(except, star_token,
                              QStringLiteral("cannot have both 'except' and 'except*' on the same "
                                             "'try'"));
        }
        if (!at(Tok::COLON)) {
            expression();
            if (accept_kw(Kw::As)) {
                if (!at_name())
                    fail();
                advance();
            }
        }
        expect(Tok::COLON);
        raise_token(except,
                    QStringLiteral("cannot have both 'except' and 'except*' on the same 'try'"));
    } catch (const Fail &) { }
}

// Tries the tokens as a match statement and returns null if a Fail comes up. `match = 3` fails at
// the subject and `match[x] = 1` at the colon; both are then read as simple statements.
Node *Parser::match_stmt()
{
    DepthGuard guard(*this);
    int start = _pos;
    int m = mark();
    try {
        advance();
        Node *stmt = make(NodeKind::Match, start);
        int subject_start = _pos;
        Node *subject = star_named_expression();
        // A comma turns the subject into a tuple: `match a, b:` gives two elements and `match a,:`
        // gives one. The Tuple is filled through the List element index, so the two kinds share
        // that field position.
        if (at(Tok::COMMA)) {
            Node *tuple = make(NodeKind::Tuple, subject_start);
            int em = mark();
            push(subject);
            advance();
            if (!at(Tok::COLON))
                star_named_expressions();
            set_list(tuple, fields::List::Elts, em);
            finish(tuple, subject_start);
            tuple->ctx = Context::Load;
            // From here on the tuple stands for the subject. A starred subject without a comma, as
            // in `match *a:`, is refused below because unpacking needs a surrounding tuple.
            subject = tuple;
        } else if (subject->kind == NodeKind::Starred) {
            fail();
        }
        set(stmt, fields::Match::Subject, subject);
        header_colon();
        expect(Tok::NEWLINE);
        if (_diag && !at(Tok::INDENT))
            raise_last_token(LexError::Kind::Indentation,
                             QStringLiteral("expected an indented block after 'match' statement on "
                                            "line %1")
                                 .arg(tok(start).line));
        expect(Tok::INDENT);
        int cm = mark();
        push(case_block());
        // A match body holds nothing but case blocks, and at least one; a different token before
        // the DEDENT makes case_block() fail.
        while (!at(Tok::DEDENT))
            push(case_block());
        set_list(stmt, fields::Match::Cases, cm);
        expect(Tok::DEDENT);
        finish(stmt, start);
        return stmt;
    } catch (const Fail &) {
        // Not a match statement: "match" is an ordinary name here.
        _scratch.resize(size_t(m));
        _pos = start;
        return nullptr;
    }
}

Node *Parser::case_block()
{
    DepthGuard guard(*this);
    // `case` is an ordinary name elsewhere and is tested only here, where a case block must begin.
    if (!at_kw(Kw::Case))
        fail();
    int keyword = advance();
    // Python's ast gives match_case no position, so the span is zero and no finish() follows.
    Node *match_case = make_span(NodeKind::MatchCase, 0, 0, 0, 0);
    set(match_case, fields::MatchCase::Pattern, patterns());
    if (accept_kw(Kw::If))
        set(match_case, fields::MatchCase::Guard, named_expression());
    header_colon();
    block_into(match_case, fields::MatchCase::Body, "'case' statement", keyword);
    return match_case;
}

// Does nothing unless a `[` comes next, and a list that does not parse is no error here: the
// caller goes on and fails on whatever it expects next, such as `(` or `=`.
void Parser::optional_type_params(Node *owner, int field)
{
    if (!at(Tok::LSQB))
        return;
    if (_diag && type_at(1) == Tok::RSQB)
        raise_token_starting_from(_pos + 1, QStringLiteral("Type parameter list cannot be empty"));
    attempt([&] { type_params_into(owner, field); });
}

void Parser::type_params_into(Node *owner, int field)
{
    advance();
    int m = mark();
    for (;;) {
        push(type_param());
        if (!accept(Tok::COMMA))
            break;
        // Allows a trailing comma, as in `[T,]`. An empty list fails instead, because the loop
        // reads a parameter before it looks for the bracket.
        if (at(Tok::RSQB))
            break;
    }
    expect(Tok::RSQB);
    // The owner's field is written last, so a list that fails halfway leaves the owner without
    // type parameters.
    set_list(owner, field, m);
}

// Tells the three forms apart by their first token: `T`, `*Ts` and `**P`. Only the plain form
// takes a bound, which must come before the default, as in `T: int = bool`. A default for `*Ts`
// may itself be starred.
Node *Parser::type_param()
{
    int start = _pos;
    if (at_name()) {
        int name = advance();
        Node *param = make(NodeKind::TypeVar, start);
        param->name = identifier(name);
        if (accept(Tok::COLON))
            set(param, fields::TypeVar::Bound, expression());
        if (accept(Tok::EQUAL))
            set(param, fields::TypeVar::DefaultValue, expression());
        finish(param, start);
        return param;
    }
    if (at(Tok::STAR)) {
        advance();
        if (!at_name())
            fail();
        int name = advance();
        Node *param = make(NodeKind::TypeVarTuple, start);
        param->name = identifier(name);
        if (accept(Tok::EQUAL))
            set(param, fields::ParamSpec::DefaultValue, star_expression());
        finish(param, start);
        return param;
    }
    if (at(Tok::DOUBLESTAR)) {
        advance();
        if (!at_name())
            fail();
        int name = advance();
        Node *param = make(NodeKind::ParamSpec, start);
        param->name = identifier(name);
        if (accept(Tok::EQUAL))
            set(param, fields::ParamSpec::DefaultValue, expression());
        finish(param, start);
        return param;
    }
    fail();
}

// --- parameters ------------------------------------------------------------------------

Node *Parser::param(bool lambda, bool star_annotation)
{
    int start = _pos;
    if (!at_name())
        fail();
    int name = advance();
    Node *arg = make(NodeKind::Arg, start);
    arg->name = identifier(name);
    // In a lambda the colon ends the parameter list, so it must not be taken as the start of an
    // annotation.
    if (!lambda && accept(Tok::COLON)) {
        // A starred annotation is accepted for the `*` parameter alone, as in `*args: *Ts`.
        if (star_annotation && at(Tok::STAR))
            set(arg, fields::Arg::Annotation, star_expression());
        else
            set(arg, fields::Arg::Annotation, expression());
        finish(arg, start);
    }
    return arg;
}

// Sorts a parameter list into the groups of an Arguments node and leaves the closing token for the
// caller. For `a, /, b, c=1, *, d, e=2` the groups are Posonlyargs [a], Args [b, c], Defaults [1],
// Kwonlyargs [d, e] and KwDefaults [null, 2]. Defaults belong to the last positional parameters,
// counted from the right.
Node *Parser::parameters(bool lambda, Tok closing)
{
    Node *args = make_span(NodeKind::Arguments, 0, 0, 0, 0);
    std::vector<Node *> positional, defaults, kwonly, kw_defaults;
    std::vector<Node *> posonly;
    Node *vararg = nullptr;
    Node *kwarg = nullptr;
    bool seen_slash = false;
    bool seen_star = false;
    bool seen_default = false;
    auto at_end = [&] { return at(closing); };
    if (_diag)
        invalid_parameters(lambda, closing);
    // After a parameter: a comma, or the end of the list.
    auto separator = [&] {
        if (accept(Tok::COMMA))
            return true;
        if (!at_end())
            fail();
        return false;
    };
    // The closing token is tested again after each separator, so a trailing comma such as in `a,
    // b,` ends the list quietly.
    while (!at_end()) {
        if (at(Tok::SLASH)) {
            // A slash may appear once, before any star, and needs a parameter in front of it.
            if (seen_slash || seen_star || positional.empty())
                fail();
            advance();
            seen_slash = true;
            // posonly is still empty, so the swap moves the parameters read so far into it and
            // leaves positional empty for the next ones. seen_default is not reset, so `a=1, /, b`
            // still fails at b.
            posonly.swap(positional);
            if (!separator())
                break;
            continue;
        }
        if (at(Tok::STAR)) {
            if (_diag)
                invalid_star_etc(lambda, closing);
            if (seen_star)
                fail();
            advance();
            seen_star = true;
            if (at(Tok::COMMA)) {
                // A bare star needs at least one keyword-only parameter.
                advance();
                if (!at_name())
                    fail();
                continue;
            }
            vararg = param(lambda, true);
            if (!separator())
                break;
            continue;
        }
        if (at(Tok::DOUBLESTAR)) {
            if (_diag)
                invalid_kwds(lambda);
            advance();
            // Nothing may come after the `**` parameter except one comma, so the loop ends here
            // instead of using separator().
            kwarg = param(lambda, false);
            accept(Tok::COMMA);
            if (!at_end())
                fail();
            break;
        }
        Node *p = param(lambda, false);
        Node *value = nullptr;
        if (_diag && at(Tok::EQUAL) && (type_at(1) == Tok::RPAR || type_at(1) == Tok::COMMA))
            raise_token(_pos, QStringLiteral("expected default value expression"));
        if (accept(Tok::EQUAL))
            value = expression();
        if (seen_star) {
            kwonly.push_back(p);
            // Null is stored for a keyword-only parameter without a default, which keeps this list
            // index for index in step with kwonly.
            kw_defaults.push_back(value);
        } else {
            if (value) {
                seen_default = true;
                defaults.push_back(value);
            } else if (seen_default) {
                // Before the star a parameter without a default may not follow one that has it,
                // since Defaults records no gaps: `a=1, b` fails, while `*, a=1, b` takes the
                // branch above and is accepted.
                fail();
            }
            positional.push_back(p);
        }
        if (!separator())
            break;
    }
    set_list(args, fields::Arguments::Posonlyargs, posonly);
    set_list(args, fields::Arguments::Args, positional);
    set(args, fields::Arguments::Vararg, vararg);
    set_list(args, fields::Arguments::Kwonlyargs, kwonly);
    set_list(args, fields::Arguments::KwDefaults, kw_defaults);
    set(args, fields::Arguments::Kwarg, kwarg);
    set_list(args, fields::Arguments::Defaults, defaults);
    return args;
}

} // namespace python::detail
