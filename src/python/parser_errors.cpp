/*
 * Works out which known mistake explains Python text that failed to parse, by reading the tokens
 * around the failure again as one faulty pattern after another. A typical checker opens a
 * Speculation, moves `_pos`, calls the ordinary grammar methods and ends in a raise_* call once
 * its pattern fits; a Fail from those methods means that the pattern does not fit, and the next
 * one is tried. The order of the trials therefore decides which message wins. The checkers share
 * the cursor `_pos`, and `_diag` tells the grammar methods whether to look for such mistakes.
 * starred_expression also builds a real node and serves both passes.
 */
#include "python/parser_impl.h"

namespace python::detail {

// The result replaces %1 in messages such as "cannot delete %1". It points to a string literal, so
// there is nothing to free, and it must stay within Latin-1 because the callers wrap it in
// QLatin1String. `e` must not be null.
const char *Parser::expr_name(const Node *e)
{
    switch (e->kind) {
    case NodeKind::Attribute:
        return "attribute";
    case NodeKind::Subscript:
        return "subscript";
    case NodeKind::Starred:
        return "starred";
    case NodeKind::Name:
        return "name";
    case NodeKind::List:
        return "list";
    case NodeKind::Tuple:
        return "tuple";
    case NodeKind::Lambda:
        return "lambda";
    case NodeKind::Call:
        return "function call";
    case NodeKind::BoolOp:
    case NodeKind::BinOp:
    case NodeKind::UnaryOp:
        return "expression";
    case NodeKind::GeneratorExp:
        return "generator expression";
    case NodeKind::Yield:
    case NodeKind::YieldFrom:
        return "yield expression";
    case NodeKind::Await:
        return "await expression";
    case NodeKind::ListComp:
        return "list comprehension";
    case NodeKind::SetComp:
        return "set comprehension";
    case NodeKind::DictComp:
        return "dict comprehension";
    case NodeKind::Dict:
        return "dict literal";
    case NodeKind::Set:
        return "set display";
    case NodeKind::JoinedStr:
    case NodeKind::FormattedValue:
        return "f-string expression";
    case NodeKind::Constant:
        // The keyword constants and the ellipsis have names of their own; the remaining constants
        // share "literal", so `del 1` ends as "cannot delete literal".
        switch (e->constant) {
        case ConstantKind::None:
            return "None";
        case ConstantKind::True:
            return "True";
        case ConstantKind::False:
            return "False";
        case ConstantKind::Ellipsis:
            return "ellipsis";
        default:
            return "literal";
        }
    case NodeKind::Compare:
        return "comparison";
    case NodeKind::IfExp:
        return "conditional expression";
    case NodeKind::NamedExpr:
        return "named expression";
    default:
        return "expression";
    }
}

// Searches depth first, left to right, for the first part of `e` that cannot be a target; nullptr
// means there is none. For `(a, [b, f()])` the tuple passes `a`, descends into the list, passes
// `b` and returns the node of `f()`.
const Node *Parser::invalid_target(TargetsType type, const Node *e)
{
    if (!e)
        return nullptr;
    switch (e->kind) {
    case NodeKind::List:
    case NodeKind::Tuple:
        // Tuples are read through the List index too, so both kinds must keep their elements in
        // the same field. An empty display runs no iteration and counts as valid.
        for (const Node *item : e->field(fields::List::Elts)) {
            if (const Node *bad = invalid_target(type, item))
                return bad;
        }
        return nullptr;
    case NodeKind::Starred:
        // In `del *a` the star itself is the mistake, so the Starred node is returned. For the
        // other target types the operand decides: `*a` passes, `*f()` yields the call.
        if (type == TargetsType::Del)
            return e;
        return invalid_target(type, e->child(fields::Starred::Value));
    case NodeKind::Compare:
        // `for x in y` read as a comparison: only its left side is the target.
        if (type == TargetsType::For) {
            // When the target of `for f() in y` is read as an expression, the `in` is swallowed
            // too, so the left operand `f()` is what must be checked. With a different first
            // operator nothing is reported here.
            if (e->comparison_ops[0] == Operator::In)
                return invalid_target(type, e->child(fields::Compare::Left));
            return nullptr;
        }
        return e;
    // What these are built from is not examined: `f().x` and `f()[0]` are legal targets although
    // `f()` is not.
    case NodeKind::Name:
    case NodeKind::Subscript:
    case NodeKind::Attribute:
        return nullptr;
    default:
        return e;
    }
}

// Returns normally when no part is illegal, so a caller must be ready to go on with its next
// trial. The error covers the offending part alone: for `del (a, 1)` it is placed on `1`, not on
// the tuple.
void Parser::raise_invalid_target(TargetsType type, const Node *node)
{
    const Node *bad = invalid_target(type, node);
    if (!bad)
        return;
    const char *what = expr_name(bad);
    if (type == TargetsType::Del)
        raise_node(bad, QStringLiteral("cannot delete %1").arg(QLatin1String(what)));
    raise_node(bad, QStringLiteral("cannot assign to %1").arg(QLatin1String(what)));
}

// Both words are ordinary names in Python 3, so their spelling has to be compared.
// invalid_expression uses this to withhold the comma hint from `print x`, for which
// invalid_legacy_expression has a better message.
bool Parser::is_legacy_name(const Node *node) const
{
    return node->kind == NodeKind::Name && (node->name == u"print" || node->name == u"exec");
}

// A star can open an element of a display, but expression() does not read one, so it is ruled out
// before the trial.
bool Parser::can_start_plain_expression()
{
    return can_start_expression() && !at(Tok::STAR);
}

// `a` is the expression already read from token `start`, and the cursor stands on the token after
// it. Tries a missing comma, then an `if` without `else`, then a Python 2 statement, and returns
// if none of them fits.
void Parser::invalid_expression(Node *a, int start)
{
    // Two expressions side by side inside brackets: a missing comma.
    const LexToken &first = tok(start);
    // Kw::None_ marks a name that is no keyword, unlike Kw::None, the constant. The >= test relies
    // on the soft keywords standing at the end of the enum, so reordering Kw would change the
    // result.
    bool plain_name = first.type == Tok::NAME
        && (first.keyword == Kw::None_ || first.keyword >= FIRST_SOFT_KEYWORD);
    bool name_string = plain_name && type_at_index(start + 1) == Tok::STRING;
    // The interpreter compares only as many characters as the name has, so any prefix of a
    // soft keyword ("c", "ma", "t", ...) counts as one here.
    bool soft_keyword = false;
    if (first.type == Tok::NAME) {
        QStringView name = text_of(first);
        for (const char16_t *keyword : {u"_", u"case", u"match", u"type"}) {
            // The direction matters: "type" starts with `ty`, so the name `ty` blocks the comma
            // hint, while `types` is longer than the keyword and does not.
            if (QStringView(keyword).startsWith(name)) {
                soft_keyword = true;
                break;
            }
        }
    }
    if (!name_string && !soft_keyword && start != _no_comma_hint_at
        && can_start_plain_expression()) {
        Speculation s(*this);
        // With `_diag` off, reading the second expression does not look for mistakes of its own,
        // whose messages would take the place of the comma hint. The old value is put back after
        // the catch, so a Fail restores it as well.
        bool diag = _diag;
        _diag = false;
        Node *b = nullptr;
        try {
            b = expression();
        } catch (const Fail &) { }
        _diag = diag;
        // The level is taken from the last token of `b`. It is nonzero inside brackets, so `(a b)`
        // gets the hint and a bare line `a b` does not.
        if (b && !is_legacy_name(a) && tok(_pos - 1).level != 0)
            raise_range(a, b, QStringLiteral("invalid syntax. Perhaps you forgot a comma?"));
    }
    // `(a if b)` is reported from `a` to `b`. A colon after the condition withholds the message
    // just as `else` does.
    if (at_kw(Kw::If)) {
        Speculation s(*this);
        try {
            advance();
            Node *b = disjunction();
            if (!at_kw(Kw::Else) && !at(Tok::COLON))
                raise_range(a, b, QStringLiteral("expected 'else' after 'if' expression"));
        } catch (const Fail &) { }
    }
    invalid_legacy_expression(start);
}

void Parser::invalid_legacy_expression(int start)
{
    // `print x`: a Python 2 statement. The interpreter reads the expression after any name (not
    // a call) before it looks at the name, which decides how far it has read at an error.
    const LexToken &first = tok(start);
    // A hard keyword is not a name, and `print (` is already a call; both leave before the costly
    // read below.
    if (first.type != Tok::NAME
        || (first.keyword != Kw::None_ && first.keyword < FIRST_SOFT_KEYWORD)
        || type_at_index(start + 1) == Tok::LPAR)
        return;
    Speculation s(*this);
    try {
        _pos = start + 1;
        // Most names are followed by something no expression begins with ("." or "="); reading
        // one there would only fail, and a failure unwinds the whole descent into an atom.
        if (!can_start_expression())
            return;
        // star_expressions takes a whole unparenthesized tuple, so for `print a, b` the error runs
        // from `print` to the end of `b`.
        Node *b = star_expressions();
        QStringView name = text_of(first);
        if (name == u"print" || name == u"exec")
            raise_at(QStringLiteral("Missing parentheses in call to '%1'. Did you mean %1(...)?")
                         .arg(name.toString()),
                     first.line, first.col, b->end_line, b->end_column);
    } catch (const Fail &) { }
}

// The cursor must stand on the `lambda` token, whose index is `start`. In `f"{lambda x: 1}"` the
// parameters end at the colon and the rest arrives as FSTRING_MIDDLE, which gives the mistake
// away; the error runs from `lambda` to the colon.
void Parser::invalid_lambda_in_fstring(int start)
{
    // A lambda's ':' read as the start of a format specifier. (The interpreter's rule also names a
    // replacement field after the colon, but never matches one there.)
    Speculation s(*this);
    try {
        advance();
        parameters(true, Tok::COLON);
        if (!at(Tok::COLON))
            return;
        int colon = advance();
        if (at(Tok::FSTRING_MIDDLE))
            raise_token_range(start, colon,
                              QStringLiteral("f-string: lambda expressions are not allowed without "
                                             "parentheses"));
    } catch (const Fail &) { }
}

// Tells from a node's kind whether it binds at least as tightly as a bitwise operator. The kinds
// refused here bind more loosely.
static bool is_bitwise_level(const Node *node)
{
    switch (node->kind) {
    case NodeKind::Compare:
    case NodeKind::BoolOp:
    case NodeKind::IfExp:
    case NodeKind::Lambda:
    case NodeKind::NamedExpr:
        return false;
    // `not` ranks below the comparisons, while the other unary operators bind tighter than `|`:
    // `-a` passes, `not a` does not.
    case NodeKind::UnaryOp:
        return node->op != Operator::Not;
    default:
        return true;
    }
}

bool Parser::invalid_group_guard(const Node *node, int start)
{
    // Whether the expression does not begin with a list or tuple display, a generator
    // expression or True, None or False.
    const LexToken &t = tok(start);
    if (t.type == Tok::NAME
        && (t.keyword == Kw::True || t.keyword == Kw::False || t.keyword == Kw::None))
        return false;
    // Walks down the left edge of the tree, because the display that opens the text may lie deep:
    // `[a][0]` is a Subscript whose value is a List beginning at token `start`, so the answer is
    // false. In `(a).b` the walk ends at the Name `a`, and the answer is true.
    for (const Node *n = node; n;) {
        // Comparing positions tells a display that opens the expression from one that begins
        // further on, behind a parenthesis.
        if (n->line == t.line && n->column == t.col) {
            if (n->kind == NodeKind::List || n->kind == NodeKind::Tuple
                || n->kind == NodeKind::GeneratorExp)
                return false;
        }
        switch (n->kind) {
        case NodeKind::BinOp:
            n = n->child(fields::BinOp::Left);
            break;
        case NodeKind::Attribute:
            n = n->child(fields::Attribute::Value);
            break;
        case NodeKind::Subscript:
            n = n->child(fields::Subscript::Value);
            break;
        case NodeKind::Call:
            n = n->child(fields::Call::Func);
            break;
        // Other kinds end the walk. A UnaryOp, for one, begins with its own operator token, so no
        // display can open it.
        default:
            n = nullptr;
            break;
        }
    }
    return true;
}

// Looks for `:=` or `=` right after the expression `a`, which was read from token `start`. Returns
// without a message when another token follows or when the right side does not parse.
void Parser::invalid_named_expression(Node *a, int start)
{
    if (at(Tok::COLONEQUAL)) {
        Speculation s(*this);
        try {
            // The right side is read first, so the message appears only for a complete `a.b := 1`;
            // the error is then placed on `a.b` alone.
            advance();
            expression();
            raise_node(a,
                       QStringLiteral("cannot use assignment expressions with %1")
                           .arg(QLatin1String(expr_name(a))));
        } catch (const Fail &) { }
        return;
    }
    if (!at(Tok::EQUAL))
        return;
    // The token test tells `x = 1` from `(x) = 1`: both give a Name node, but the second begins
    // with a parenthesis and goes on to the general message below.
    bool single_name
        = a->kind == NodeKind::Name && tok(start).type == Tok::NAME && _pos == start + 1;
    if (single_name) {
        Speculation s(*this);
        try {
            advance();
            Node *b = bitwise_or();
            // A further `=` or `:=` means a chain such as `x = y = 1`, for which the hint is
            // withheld. For `if x = 3:` the range runs from `x` to `3`.
            if (!at(Tok::EQUAL) && !at(Tok::COLONEQUAL))
                raise_range(
                    a, b,
                    QStringLiteral("invalid syntax. Maybe you meant '==' or ':=' instead of "
                                   "'='?"));
        } catch (const Fail &) { }
        return;
    }
    // An expression that gets past this test, such as `a.b` in `if a.b = 3:`, ends as "cannot
    // assign to attribute here". Those turned away are left without a message from this method.
    if (!is_bitwise_level(a) || !invalid_group_guard(a, start))
        return;
    Speculation s(*this);
    try {
        advance();
        bitwise_or();
        if (!at(Tok::EQUAL) && !at(Tok::COLONEQUAL))
            raise_node(a,
                       QStringLiteral("cannot assign to %1 here. Maybe you meant '==' instead of "
                                      "'='?")
                           .arg(QLatin1String(expr_name(a))));
    } catch (const Fail &) { }
}

Node *Parser::invalid_ann_assign_target()
{
    // A list or tuple display, possibly in brackets.
    if (!at(Tok::LPAR) && !at(Tok::LSQB))
        fail();
    Node *node = atom();
    // The opening token is not enough to go by: `(a)` begins like a tuple but yields a Name. The
    // Fail sends the caller on to its next pattern.
    if (node->kind != NodeKind::List && node->kind != NodeKind::Tuple)
        fail();
    return node;
}

// Tries six patterns on the statement that begins at token `start`: three faulty annotations, a
// bad target before `=`, a yield before `=`, and a bad augmented assignment. `_pos` is set anew
// before a trial because a failed one can stop at any token.
void Parser::invalid_assignment(Node *, int start, Tok)
{
    Speculation s(*this);
    try {
        _pos = start;
        Node *target = invalid_ann_assign_target();
        if (accept(Tok::COLON)) {
            expression();
            raise_node(target,
                       QStringLiteral("only single target (not %1) can be annotated")
                           .arg(QLatin1String(expr_name(target))));
        }
    } catch (const Fail &) { }
    try {
        _pos = start;
        Node *a = star_named_expression();
        if (accept(Tok::COMMA)) {
            // Any number of comma-separated groups, one right after the other.
            while (can_start_expression()) {
                if (!attempt([&] { star_named_expression(); }))
                    break;
                accept(Tok::COMMA);
            }
            // `a, b: int` ends here. The error is placed on the first element `a`, although the
            // message speaks of a tuple.
            if (accept(Tok::COLON)) {
                expression();
                raise_node(a, QStringLiteral("only single target (not tuple) can be annotated"));
            }
        }
    } catch (const Fail &) { }
    try {
        _pos = start;
        // This trial does not test whether the target is legal: `x: int` would match just as `f():
        // int` does. A caller must therefore have ruled out valid annotations first.
        Node *a = expression();
        if (accept(Tok::COLON)) {
            expression();
            raise_node(a, QStringLiteral("illegal target for annotation"));
        }
    } catch (const Fail &) { }
    _pos = start;
    // Skips the leading groups that are valid. With `a = b = f() = 1` the loop passes `a =` and `b
    // =`, moving `_pos` from `start` to `start + 2` and `start + 4`, then returns to `f` because
    // no further group completes. The `continue` keeps a completed group from being undone.
    for (;;) {
        int before = _pos;
        try {
            star_targets();
            if (accept(Tok::EQUAL))
                continue;
        } catch (const Fail &) { }
        _pos = before;
        break;
    }
    int after_targets = _pos;
    try {
        Node *a = star_expressions();
        // Only an expression with another `=` behind it is a target. The last value in the chain
        // has none and is left alone.
        if (at(Tok::EQUAL))
            raise_invalid_target(TargetsType::Star, a);
    } catch (const Fail &) { }
    // A yield has its own grammar method, so it needs a separate trial from the same place. In `a
    // = yield b = 1` the yield takes `b` and then meets the second `=`.
    _pos = after_targets;
    if (at_kw(Kw::Yield)) {
        try {
            Node *a = yield_expr();
            if (at(Tok::EQUAL))
                raise_node(a, QStringLiteral("assignment to yield expression not possible"));
        } catch (const Fail &) { }
    }
    try {
        _pos = start;
        Node *a = star_expressions();
        // `a, b += 1` names the left side "tuple" here. The legality of that side is not tested,
        // so `x += 1` would match too; a caller must have ruled out valid augmented assignments
        // first.
        if (is_augassign_token(type())) {
            advance();
            if (at_kw(Kw::Yield))
                yield_expr();
            else
                star_expressions();
            raise_node(a,
                       QStringLiteral("'%1' is an illegal expression for augmented assignment")
                           .arg(QLatin1String(expr_name(a))));
        }
    } catch (const Fail &) { }
}

void Parser::invalid_starred_expression()
{
    // `*a = b` among call arguments.
    Speculation s(*this);
    try {
        // The error reaches from the star to the end of the assigned value, so that value has to
        // parse: `f(*a = )` gets no message from this method.
        int star = advance();
        expression();
        if (!accept(Tok::EQUAL))
            return;
        Node *b = expression();
        const LexToken &t = tok(star);
        raise_at(QStringLiteral("cannot assign to iterable argument unpacking"), t.line, t.col,
                 b->end_line, b->end_column);
    } catch (const Fail &) { }
}

// The cursor stands at the start of one argument. The cases that can be told by their first tokens
// come first, and the general `expression =` comes last because it would match several of them
// too.
void Parser::invalid_kwarg()
{
    const LexToken &t = cur();
    int start = _pos;
    if (t.type == Tok::NAME
        && (t.keyword == Kw::True || t.keyword == Kw::False || t.keyword == Kw::None)
        && type_at(1) == Tok::EQUAL)
        raise_token_range(start, start + 1,
                          QStringLiteral("cannot assign to %1").arg(text_of(t).toString()));
    if (at_name() && type_at(1) == Tok::EQUAL) {
        Speculation s(*this);
        try {
            advance();
            advance();
            expression();
            if (at_kw(Kw::For) || (at_kw(Kw::Async) && at_kw_at(1, Kw::For))) {
                // A throwaway node with an empty span. comprehension_clauses needs an owner for
                // the clauses it reads, and here it matters only that they parse.
                Node *holder = make_span(NodeKind::GeneratorExp, 0, 0, 0, 0);
                comprehension_clauses(holder, fields::ListComp::Generators);
                raise_token_range(start, start + 1,
                                  QStringLiteral("invalid syntax. Maybe you meant '==' or ':=' "
                                                 "instead of '='?"));
            }
        } catch (const Fail &) { }
        // Leaving here is essential: in the last trial below a well-formed `a=1` would be reported
        // as an assignment.
        return;
    }
    if (at(Tok::DOUBLESTAR)) {
        Speculation s(*this);
        try {
            advance();
            expression();
            if (!accept(Tok::EQUAL))
                return;
            Node *b = expression();
            raise_at(QStringLiteral("cannot assign to keyword argument unpacking"), t.line, t.col,
                     b->end_line, b->end_column);
        } catch (const Fail &) { }
        return;
    }
    Speculation s(*this);
    try {
        Node *a = expression();
        // The value after `=` is not read, so the message comes even if it is missing. For
        // `f(a.b=1)` the range runs from `a` to the end of the `=`.
        if (at(Tok::EQUAL)) {
            const LexToken &eq = cur();
            raise_at(
                QStringLiteral("expression cannot contain assignment, perhaps you meant \"==\"?"),
                a->line, a->column, eq.end_line, eq.end_col);
        }
    } catch (const Fail &) { }
}

// Gives the node with which a comprehension ends, used as the end of an error range: `q` for `for
// x in y if p if q`, and `y` when there are no conditions. The field must hold at least one
// clause, since back() is called without a check.
const Node *Parser::last_comprehension_item(Node *owner, int field)
{
    const Node *last = owner->field(field).back();
    NodeList ifs = last->field(fields::Comprehension::Ifs);
    if (!ifs.empty())
        return ifs.back();
    return last->child(fields::Comprehension::Iter);
}

// Tries seven patterns on a call's arguments, of which `start` is the first token. Several can fit
// the same text, so moving a trial would change which message is given.
void Parser::invalid_arguments(int start)
{
    Speculation s(*this);
    auto at_for = [&] { return at_kw(Kw::For) || (at_kw(Kw::Async) && at_kw_at(1, Kw::For)); };
    const char *genexp_message = "Generator expression must be parenthesized";
    {
        _pos = start;
        ArgList list;
        // In `f(**k, *a, *b)` the argument list ends before the comma that precedes `*a`. The loop
        // then collects the unpacked values, and the error runs from that comma to the end of `b`.
        if (args(list) && list.had_kwargs && at(Tok::COMMA) && type_at(1) == Tok::STAR) {
            int comma = advance();
            const Node *last = nullptr;
            for (;;) {
                int before = _pos;
                try {
                    advance();
                    Node *value = expression();
                    // `*a = ...` is a different mistake, so this value is given back and `last`
                    // keeps the one before it. If it was the first, `last` stays null and nothing
                    // is raised.
                    if (at(Tok::EQUAL)) {
                        _pos = before;
                        break;
                    }
                    last = value;
                } catch (const Fail &) {
                    _pos = before;
                    break;
                }
                if (!(at(Tok::COMMA) && type_at(1) == Tok::STAR))
                    break;
                advance();
            }
            if (last) {
                const LexToken &c = tok(comma);
                raise_at(QStringLiteral("iterable argument unpacking follows keyword argument "
                                        "unpacking"),
                         c.line, c.col, last->end_line, last->end_column);
            }
        }
    }
    try {
        _pos = start;
        Node *a = expression();
        if (at_for()) {
            Node *holder = make_span(NodeKind::GeneratorExp, 0, 0, 0, 0);
            comprehension_clauses(holder, fields::ListComp::Generators);
            // A bare generator is legal as the sole argument; the comma after it makes it wrong.
            // For `f(x for x in y, 1)` the range runs from the first `x` to `y`.
            if (at(Tok::COMMA))
                raise_range(a, last_comprehension_item(holder, fields::ListComp::Generators),
                            QString::fromLatin1(genexp_message));
        }
    } catch (const Fail &) { }
    // The comma operator rewinds the cursor before the lookahead is evaluated; the trial above may
    // have left it further on.
    if (_pos = start, at_name() && type_at(1) == Tok::EQUAL) {
        try {
            advance();
            advance();
            expression();
            if (at_for()) {
                Node *holder = make_span(NodeKind::GeneratorExp, 0, 0, 0, 0);
                comprehension_clauses(holder, fields::ListComp::Generators);
                raise_token_range(start, start + 1,
                                  QStringLiteral("invalid syntax. Maybe you meant '==' or ':=' "
                                                 "instead of '='?"));
            }
        } catch (const Fail &) { }
    }
    {
        _pos = start;
        ArgList list;
        int before = _pos;
        // The leading arguments are optional. In `f(a, b=)` they are read up to `b`; in `f(b=)`
        // the cursor returns to the first argument, and the test below sees `b` in both cases.
        if (!(args(list) && accept(Tok::COMMA)))
            _pos = before;
        if (at_name() && type_at(1) == Tok::EQUAL
            && (type_at(2) == Tok::COMMA || type_at(2) == Tok::RPAR))
            raise_token_range(_pos, _pos + 1, QStringLiteral("expected argument value expression"));
    }
    try {
        _pos = start;
        ArgList list;
        if (args(list) && at_for()) {
            Node *holder = make_span(NodeKind::GeneratorExp, 0, 0, 0, 0);
            comprehension_clauses(holder, fields::ListComp::Generators);
            // One positional argument before `for` is the legal form `f(x for x in y)`. In `f(a, b
            // for b in c)` the list holds two, and the range starts at the last one, `b`.
            if (list.positional.size() > 1)
                raise_range(list.positional.back(),
                            last_comprehension_item(holder, fields::ListComp::Generators),
                            QString::fromLatin1(genexp_message));
        }
    } catch (const Fail &) { }
    try {
        _pos = start;
        ArgList list;
        // Reaches a generator that the argument list could not take in: in `f(a=1, b for b in c)`
        // the list ends before the comma, because a positional argument may not follow a keyword
        // one.
        if (args(list) && accept(Tok::COMMA)) {
            Node *a = expression();
            if (at_for()) {
                Node *holder = make_span(NodeKind::GeneratorExp, 0, 0, 0, 0);
                comprehension_clauses(holder, fields::ListComp::Generators);
                raise_range(a, last_comprehension_item(holder, fields::ListComp::Generators),
                            QString::fromLatin1(genexp_message));
            }
        }
    } catch (const Fail &) { }
    {
        _pos = start;
        ArgList first;
        if (args(first) && accept(Tok::COMMA)) {
            ArgList second;
            // A second list after the comma shows that the first stopped where a positional
            // argument follows a keyword one, as in `f(a=1, b)`. With `f(**k, b)`
            // `keyword_unpacking` selects the other wording.
            if (args(second))
                raise_last_token(LexError::Kind::Syntax,
                                 first.keyword_unpacking
                                     ? QStringLiteral("positional argument follows keyword "
                                                      "argument unpacking")
                                     : QStringLiteral("positional argument follows keyword "
                                                      "argument"));
        }
    }
}

// The cursor must be on the operator, since `not` is looked for one token ahead. The error covers
// `not b` and leaves the operator out.
void Parser::invalid_arithmetic_check()
{
    // `a + not b`
    if (!at_kw_at(1, Kw::Not))
        return;
    Speculation s(*this);
    try {
        advance();
        int not_token = _pos;
        Node *operand = inversion();
        const LexToken &t = tok(not_token);
        raise_at(QStringLiteral("'not' after an operator must be parenthesized"), t.line, t.col,
                 operand->end_line, operand->end_column);
    } catch (const Fail &) { }
}

// The cursor stands on the first token of the targets. They are read as a general expression,
// because a node is needed to tell which part is illegal. An `in` swallowed on the way is dealt
// with in invalid_target.
void Parser::invalid_for_target_check()
{
    Speculation s(*this);
    try {
        Node *targets = star_expressions();
        raise_invalid_target(TargetsType::For, targets);
    } catch (const Fail &) { }
}

void Parser::invalid_for_if_clause_check()
{
    // `for x y in z` inside a comprehension.
    Speculation s(*this);
    try {
        // bitwise_or stops in front of `in`; a wider rule would take `x in z` for a comparison and
        // hide the keyword tested below.
        bitwise_or();
        while (at(Tok::COMMA) && attempt([&] {
                   advance();
                   bitwise_or();
               })) { }
        // Takes the trailing comma of `for x, in y`. The loop's last attempt has to give that
        // comma back when no expression follows it.
        accept(Tok::COMMA);
        if (!at_kw(Kw::In))
            raise_last_token(LexError::Kind::Syntax,
                             QStringLiteral("'in' expected after for-loop variables"));
    } catch (const Fail &) { }
}

// Takes only the start of the error from the token. The -5 pair stands where other raise_at calls
// pass the end line and end column.
void Parser::raise_token_starting_from(int index, const QString &message)
{
    const LexToken &t = tok(index);
    raise_at(message, t.line, t.col, -5, -5);
}

// --- the parameter-list mistakes of the second pass -----------------------------------------

bool Parser::spec_param(bool lambda, Node **out)
{
    // A parameter begins with its name.
    if (!at_name())
        return false;
    // `out` is written only after param() has succeeded, so on failure the caller's pointer keeps
    // its old value.
    return attempt([&] {
        Node *p = param(lambda, false);
        if (out)
            *out = p;
    });
}

bool Parser::spec_default()
{
    if (!at(Tok::EQUAL))
        return false;
    return attempt([&] {
        // In the second pass `def f(a=, b)` is reported at once, on the `=`, which ends whatever
        // trial is running. With `_diag` off the same text just makes the attempt fail.
        if (_diag && at(Tok::EQUAL) && (type_at(1) == Tok::RPAR || type_at(1) == Tok::COMMA))
            raise_token(_pos, QStringLiteral("expected default value expression"));
        expect(Tok::EQUAL);
        expression();
    });
}

// A parameter followed by a comma or, without consuming it, the end of the list.
bool Parser::spec_param_end(Tok closing)
{
    // The comma belongs to the parameter and is consumed, while the closing token is only looked
    // at. A loop over parameters thus stops at the end of the list by itself, since no name
    // follows.
    if (accept(Tok::COMMA))
        return true;
    return at(closing);
}

// A default makes this fail without being looked for: after `a` in `a=1` stands `=`, which is
// neither a comma nor the closing token.
bool Parser::spec_param_no_default(bool lambda, Tok closing, Node **out)
{
    return attempt_test([&] { return spec_param(lambda, out) && spec_param_end(closing); });
}

bool Parser::spec_param_with_default(bool lambda, Tok closing)
{
    return attempt_test(
        [&] { return spec_param(lambda, nullptr) && spec_default() && spec_param_end(closing); });
}

bool Parser::spec_param_maybe_default(bool lambda, Tok closing)
{
    return attempt_test([&] {
        if (!spec_param(lambda, nullptr))
            return false;
        // The result is ignored because the default is optional. One that does not parse leaves
        // the cursor on its `=`, which the next test refuses.
        spec_default();
        return spec_param_end(closing);
    });
}

// Matches a positional-only section including its `/`. Without `with_default` it takes plain
// parameters, at least one; with it, at least one default must follow the plain ones. `a, b=1, /,`
// fails in the first form, which stops at `b`, and matches in the second with `no_default` 1 and
// `with` 1.
bool Parser::spec_slash(bool lambda, Tok closing, bool with_default)
{
    return attempt_test([&] {
        int no_default = 0;
        while (spec_param_no_default(lambda, closing, nullptr))
            ++no_default;
        int with = 0;
        if (with_default) {
            while (spec_param_with_default(lambda, closing))
                ++with;
            if (with == 0)
                return false;
        } else if (no_default == 0) {
            return false;
        }
        return accept(Tok::SLASH) && spec_param_end(closing);
    });
}

// Tries six patterns, rewinding to `start` between them. The spec_ helpers must give back what
// they read when they return false, since the loops and optional sections here go on from the same
// token.
void Parser::invalid_parameters(bool lambda, Tok closing)
{
    Speculation s(*this);
    const int start = _pos;
    if (at(Tok::SLASH) && type_at(1) == Tok::COMMA)
        raise_token(_pos, QStringLiteral("at least one argument must precede /"));
    _pos = start;
    // A complete `/` section of either form, then more parameters, then a second slash, as in `a,
    // /, b, /`.
    if (spec_slash(lambda, closing, false) || spec_slash(lambda, closing, true)) {
        while (spec_param_maybe_default(lambda, closing)) { }
        if (at(Tok::SLASH))
            raise_token(_pos, QStringLiteral("/ may appear only once"));
    }
    _pos = start;
    {
        spec_slash(lambda, closing, false);
        while (spec_param_no_default(lambda, closing, nullptr)) { }
        // `helper` records that a parameter with a default has been passed, in a `/` section or
        // outside one. In `a, b=1, c` the line above skips `a`, `b=1` sets the flag, and `c` is
        // stored in `bad` and reported.
        bool helper = spec_slash(lambda, closing, true);
        if (!helper) {
            while (spec_param_with_default(lambda, closing))
                helper = true;
        }
        Node *bad = nullptr;
        if (helper && spec_param_no_default(lambda, closing, &bad))
            raise_node(bad,
                       QStringLiteral("parameter without a default follows parameter with a "
                                      "default"));
    }
    _pos = start;
    {
        while (spec_param_no_default(lambda, closing, nullptr)) { }
        if (at(Tok::LPAR)) {
            int open = advance();
            int count = 0;
            if (lambda) {
                // A comma is passed only if a name follows it, so a trailing one is left for the
                // accept below.
                while (spec_param(true, nullptr)) {
                    ++count;
                    if (!at(Tok::COMMA) || !at_name_at(1))
                        break;
                    advance();
                }
            } else {
                // The closing token is `)` here whatever `closing` says, because these parameters
                // end at the inner parenthesis. The helper consumes the commas itself.
                while (spec_param_no_default(false, Tok::RPAR, nullptr))
                    ++count;
            }
            accept(Tok::COMMA);
            // `def f(a, (b, c))` gives a count of 2 and a range from the inner `(` to its `)`. An
            // empty pair has count 0 and gets no message.
            if (count > 0 && at(Tok::RPAR))
                raise_token_range(open, _pos,
                                  lambda ? QStringLiteral("Lambda expression parameters cannot be "
                                                          "parenthesized")
                                         : QStringLiteral("Function parameters cannot be "
                                                          "parenthesized"));
        }
    }
    _pos = start;
    {
        // The section with `/` is optional, so the result of the second form is ignored. This lets
        // `a, /, b, *, c, /` be read up to its last slash.
        if (!spec_slash(lambda, closing, false))
            spec_slash(lambda, closing, true);
        while (spec_param_maybe_default(lambda, closing)) { }
        if (accept(Tok::STAR)
            && (accept(Tok::COMMA) || spec_param_no_default(lambda, closing, nullptr))) {
            while (spec_param_maybe_default(lambda, closing)) { }
            if (at(Tok::SLASH))
                raise_token(_pos, QStringLiteral("/ must be ahead of *"));
        }
    }
    _pos = start;
    {
        int count = 0;
        while (spec_param_maybe_default(lambda, closing))
            ++count;
        // spec_slash cannot serve here, because it demands a comma or the closing token after `/`,
        // and the missing comma is the very mistake sought, as in `a, / *b`.
        if (count > 0 && accept(Tok::SLASH) && at(Tok::STAR))
            raise_token(_pos, QStringLiteral("expected comma between / and *"));
    }
}

// The cursor must stand on the `*`. Checks a bare star without names after it, then a default on
// the starred parameter, then a second star.
void Parser::invalid_star_etc(bool lambda, Tok closing)
{
    Speculation s(*this);
    const int star = _pos;
    advance();
    // Covers `*` at the end of the list, `*,` at the end, and `*, **k`. In none of them does a
    // named parameter follow.
    if (at(closing) || (at(Tok::COMMA) && (type_at(1) == closing || type_at(1) == Tok::DOUBLESTAR)))
        raise_token(star, QStringLiteral("named arguments must follow bare *"));
    if (spec_param(lambda, nullptr) && at(Tok::EQUAL))
        raise_token(_pos, QStringLiteral("var-positional argument cannot have default value"));
    // Goes back to just behind the star, since the check above may have consumed the parameter's
    // name.
    _pos = star + 1;
    if (accept(Tok::COMMA) || spec_param_no_default(lambda, closing, nullptr)) {
        while (spec_param_maybe_default(lambda, closing)) { }
        if (at(Tok::STAR)) {
            int again = _pos;
            advance();
            // The second star is reported only when it is well formed itself, as in `*a, b, *c`,
            // and the error is placed on it rather than on the first.
            if (accept(Tok::COMMA) || spec_param_no_default(lambda, closing, nullptr))
                raise_token(again, QStringLiteral("* argument may appear only once"));
        }
    }
}

// The cursor must stand on the `**`. Reports `**k=1` and whatever follows the comma in `**k, a` or
// `**k, *a`; a trailing comma alone passes.
void Parser::invalid_kwds(bool lambda)
{
    Speculation s(*this);
    advance();
    if (!spec_param(lambda, nullptr))
        return;
    if (at(Tok::EQUAL))
        raise_token(_pos, QStringLiteral("var-keyword argument cannot have default value"));
    if (!accept(Tok::COMMA))
        return;
    Node *after = nullptr;
    if (spec_param(lambda, &after))
        raise_node(after, QStringLiteral("arguments cannot follow var-keyword argument"));
    if (at(Tok::STAR) || at(Tok::DOUBLESTAR) || at(Tok::SLASH))
        raise_token(_pos, QStringLiteral("arguments cannot follow var-keyword argument"));
}

// --- displays, comprehensions, starred expressions and f-strings -----------------------------

Node *Parser::starred_expression()
{
    // `'*' expression`, with the second pass's messages for what cannot follow the star.
    int start = _pos;
    // This has to run before the star is consumed, because the checker steps over the star itself.
    if (_diag)
        invalid_starred_expression();
    advance();
    Node *value;
    try {
        value = expression();
    } catch (const Fail &) {
        // In the first pass the Fail travels on unchanged, so that callers can try something else;
        // in the second this message replaces it.
        if (_diag)
            raise_last_token(LexError::Kind::Syntax, QStringLiteral("Invalid star expression"));
        throw;
    }
    Node *starred = make(NodeKind::Starred, start);
    set(starred, fields::Starred::Value, value);
    starred->ctx = Context::Load;
    return starred;
}

// `open` is the index of the opening bracket. The cursor is set from it, so its position on entry
// does not matter.
void Parser::invalid_comprehension(int open)
{
    Speculation s(*this);
    _pos = open + 1;
    auto at_for = [&] { return at_kw(Kw::For) || (at_kw(Kw::Async) && at_kw_at(1, Kw::For)); };
    if (at(Tok::STAR)) {
        try {
            Node *a = starred_expression();
            if (at_for()) {
                Node *holder = make_span(NodeKind::GeneratorExp, 0, 0, 0, 0);
                comprehension_clauses(holder, fields::ListComp::Generators);
                raise_node(a, QStringLiteral("iterable unpacking cannot be used in comprehension"));
            }
        } catch (const Fail &) { }
    }
    // The unparenthesized target is looked for only in `[` and `{`; a round bracket ends the
    // search here.
    if (tok(open).type == Tok::LPAR)
        return;
    _pos = open + 1;
    try {
        Node *a = star_named_expression();
        if (!at(Tok::COMMA))
            return;
        int comma = advance();
        Node *last = nullptr;
        if (!at_for()) {
            // star_named_expressions leaves its nodes on top of the shared `_scratch` stack. The
            // last one must be fetched before the stack is cut back to the mark, and without the
            // cut they would stay there for whoever collects nodes next.
            int m = mark();
            star_named_expressions();
            last = _scratch.back();
            _scratch.resize(size_t(m));
        }
        if (!at_for())
            return;
        Node *holder = make_span(NodeKind::GeneratorExp, 0, 0, 0, 0);
        comprehension_clauses(holder, fields::ListComp::Generators);
        const QString message
            = QStringLiteral("did you forget parentheses around the comprehension target?");
        // `[x, y for x, y in z]` is marked from `x` to `y`. In `[x, for x in z]` there is no
        // second element, so the range ends with the comma.
        if (last)
            raise_range(a, last, message);
        const LexToken &c = tok(comma);
        raise_at(message, a->line, a->column, c.end_line, c.end_col);
    } catch (const Fail &) { }
}

// Matches `{**d for d in ds}` through its closing brace and places the error on the `**`; a
// display that goes on differently gets no message here.
void Parser::invalid_dict_comprehension(int open)
{
    Speculation s(*this);
    _pos = open + 1;
    if (!at(Tok::DOUBLESTAR))
        return;
    try {
        int star = advance();
        bitwise_or();
        Node *holder = make_span(NodeKind::GeneratorExp, 0, 0, 0, 0);
        comprehension_clauses(holder, fields::ListComp::Generators);
        if (at(Tok::RBRACE))
            raise_token(star,
                        QStringLiteral("dict unpacking cannot be used in dict comprehension"));
    } catch (const Fail &) { }
}

// The test for `)` right after the operand is what makes the star wrong: `(*a, b)` is a legal
// tuple, `(*a)` is not.
void Parser::invalid_group(int open)
{
    Speculation s(*this);
    _pos = open + 1;
    if (at(Tok::STAR)) {
        try {
            Node *a = starred_expression();
            if (at(Tok::RPAR))
                raise_node(a, QStringLiteral("cannot use starred expression here"));
        } catch (const Fail &) { }
    } else if (at(Tok::DOUBLESTAR)) {
        try {
            int star = advance();
            expression();
            if (at(Tok::RPAR))
                raise_token(star, QStringLiteral("cannot use double starred expression here"));
        } catch (const Fail &) { }
    }
}

// Works in two rounds. The first skips the well-formed pairs and examines what follows the comma
// after them; the second goes back to examine the very first pair.
void Parser::invalid_double_starred_kvpairs(int after_brace)
{
    Speculation s(*this);
    auto kvpair = [&] {
        if (accept(Tok::DOUBLESTAR)) {
            bitwise_or();
            return;
        }
        expression();
        expect(Tok::COLON);
        expression();
    };
    // The value part of a pair that went wrong: a star, or nothing before '}' or ','.
    auto bad_value = [&](bool key_alone_is_error) {
        Node *key = nullptr;
        if (!attempt([&] { key = expression(); }))
            return;
        if (!at(Tok::COLON)) {
            // A lone key is an error only after an earlier pair, as in `{a: 1, b}`. As the first
            // item it may belong to a set, so the second round passes false. The start column is
            // one less than the key's end: 6 for an end column of 7.
            if (key_alone_is_error)
                raise_at(QStringLiteral("':' expected after dictionary key"), key->line,
                         key->end_column - 1, key->end_line, -1);
            return;
        }
        int colon = advance();
        if (at(Tok::STAR)) {
            int star = _pos;
            // The starred operand has to parse before `{a: *b}` is reported; otherwise the method
            // returns quietly.
            if (attempt([&] {
                    advance();
                    bitwise_or();
                }))
                raise_token_starting_from(star,
                                          QStringLiteral("cannot use a starred expression in "
                                                         "a dictionary value"));
            return;
        }
        // For `{a: }` the error goes on the colon, which has been consumed by now; that is why its
        // index was kept.
        if (at(Tok::RBRACE) || at(Tok::COMMA))
            raise_token(colon, QStringLiteral("expression expected after dictionary key and ':'"));
    };
    _pos = after_brace;
    if (attempt(kvpair)) {
        while (at(Tok::COMMA) && attempt([&] {
                   advance();
                   kvpair();
               })) { }
        if (accept(Tok::COMMA))
            bad_value(true);
    }
    _pos = after_brace;
    bad_value(false);
}

// Follows the layout of an f-string field from the token after `{`: expression, `=`, conversion,
// format specifier, closing brace. The first part that does not fit is reported, so a later check
// may rely on the earlier ones having passed.
void Parser::invalid_replacement_field(int open)
{
    Speculation s(*this);
    _pos = open + 1;
    // `_pos` is read at the moment of the call, so the cursor must already be on the token to
    // blame.
    auto next_token_error
        = [&](const char *message) { raise_token(_pos, QString::fromLatin1(message)); };
    // The cases have no break: raise_token has to leave the method, or control would run on into
    // the next message. `f"{}"` ends at the RBRACE case.
    switch (type()) {
    case Tok::EQUAL:
        raise_token(_pos, QStringLiteral("f-string: valid expression required before '='"));
    case Tok::EXCLAMATION:
        raise_token(_pos, QStringLiteral("f-string: valid expression required before '!'"));
    case Tok::COLON:
        raise_token(_pos, QStringLiteral("f-string: valid expression required before ':'"));
    case Tok::RBRACE:
        raise_token(_pos, QStringLiteral("f-string: valid expression required before '}'"));
    default:
        break;
    }
    int expr_start = _pos;
    if (!attempt([&] { at_kw(Kw::Yield) ? yield_expr() : star_expressions(); })) {
        // Puts the error on the first token after the brace, wherever the failed attempt stopped.
        _pos = expr_start;
        next_token_error("f-string: expecting a valid expression after '{'");
    }
    Tok t = type();
    if (t != Tok::EQUAL && t != Tok::EXCLAMATION && t != Tok::COLON && t != Tok::RBRACE)
        next_token_error("f-string: expecting '=', or '!', or ':', or '}'");
    // Handles the self-documenting `f"{x=}"`: after the `=` only a conversion, a specifier or the
    // closing brace may come.
    if (t == Tok::EQUAL) {
        advance();
        Tok u = type();
        if (u != Tok::EXCLAMATION && u != Tok::COLON && u != Tok::RBRACE)
            next_token_error("f-string: expecting '!', or ':', or '}'");
    }
    // The token after `!` is examined first and the cursor then returns, so that the next step can
    // consume the pair `!r` as a whole. `f"{x!}"` lacks the character, and in `f"{x!3}"` it is not
    // a name.
    int before_conversion = _pos;
    if (at(Tok::EXCLAMATION)) {
        advance();
        if (at(Tok::COLON) || at(Tok::RBRACE))
            next_token_error("f-string: missing conversion character");
        if (!at_name())
            next_token_error("f-string: invalid conversion character");
    }
    _pos = before_conversion;
    if (at(Tok::EXCLAMATION) && at_name_at(1)) {
        advance();
        advance();
    }
    if (!at(Tok::COLON) && !at(Tok::RBRACE))
        next_token_error("f-string: expecting ':' or '}'");
    if (at(Tok::COLON)) {
        advance();
        // A specifier mixes literal text and nested fields in any order: `>{w}.2` is text, field,
        // text. The pieces collected for a nested field are thrown away, as only its extent
        // matters, and the loop ends at the first token that is neither.
        for (;;) {
            if (at(Tok::FSTRING_MIDDLE)) {
                advance();
                continue;
            }
            if (at(Tok::LBRACE) && attempt([&] {
                    std::vector<Piece> pieces;
                    fstring_replacement_field(pieces, true);
                }))
                continue;
            break;
        }
        if (!at(Tok::RBRACE))
            next_token_error("f-string: expecting '}', or format specs");
    }
    if (!at(Tok::RBRACE))
        next_token_error("f-string: expecting '}'");
}

} // namespace python::detail
