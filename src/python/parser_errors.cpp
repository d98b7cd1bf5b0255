#include "python/parser_impl.h"

namespace python::detail {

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

const Node *Parser::invalid_target(TargetsType type, const Node *e)
{
    if (!e)
        return nullptr;
    switch (e->kind) {
    case NodeKind::List:
    case NodeKind::Tuple:
        for (const Node *item : e->field(fields::List::Elts)) {
            if (const Node *bad = invalid_target(type, item))
                return bad;
        }
        return nullptr;
    case NodeKind::Starred:
        if (type == TargetsType::Del)
            return e;
        return invalid_target(type, e->child(fields::Starred::Value));
    case NodeKind::Compare:
        // `for x in y` read as a comparison: only its left side is the target.
        if (type == TargetsType::For) {
            if (e->comparison_ops[0] == Operator::In)
                return invalid_target(type, e->child(fields::Compare::Left));
            return nullptr;
        }
        return e;
    case NodeKind::Name:
    case NodeKind::Subscript:
    case NodeKind::Attribute:
        return nullptr;
    default:
        return e;
    }
}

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

bool Parser::is_legacy_name(const Node *node) const
{
    return node->kind == NodeKind::Name && (node->name == u"print" || node->name == u"exec");
}

bool Parser::can_start_plain_expression()
{
    return can_start_expression() && !at(Tok::STAR);
}

void Parser::invalid_expression(Node *a, int start)
{
    // Two expressions side by side inside brackets: a missing comma.
    const LexToken &first = tok(start);
    bool name_string = first.type == Tok::NAME
        && (type_at_index(start + 1) == Tok::STRING
            || type_at_index(start + 1) == Tok::FSTRING_START);
    bool soft_keyword = first.type == Tok::NAME && first.keyword >= FIRST_SOFT_KEYWORD;
    if (!name_string && !soft_keyword && can_start_plain_expression()) {
        Speculation s(*this);
        bool diag = _diag;
        _diag = false;
        Node *b = nullptr;
        try {
            b = expression();
        } catch (const Fail &) { }
        _diag = diag;
        if (b && !is_legacy_name(a) && tok(_pos - 1).level != 0)
            raise_range(a, b, QStringLiteral("invalid syntax. Perhaps you forgot a comma?"));
    }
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
    // `print x`: a Python 2 statement.
    const LexToken &first = tok(start);
    if (first.type != Tok::NAME || type_at_index(start + 1) == Tok::LPAR)
        return;
    QStringView name = text_of(first);
    if (name != u"print" && name != u"exec")
        return;
    Speculation s(*this);
    try {
        _pos = start + 1;
        Node *b = star_expressions();
        raise_at(QStringLiteral("Missing parentheses in call to '%1'. Did you mean %1(...)?")
                     .arg(name.toString()),
                 first.line, first.col, b->end_line, b->end_column);
    } catch (const Fail &) { }
}

void Parser::invalid_lambda_in_fstring(int start)
{
    Speculation s(*this);
    try {
        advance();
        parameters(true, Tok::COLON);
        if (!at(Tok::COLON))
            return;
        int colon = advance();
        bool field = at(Tok::FSTRING_MIDDLE);
        if (!field && at(Tok::LBRACE)) {
            Speculation inner(*this);
            try {
                std::vector<Piece> pieces;
                fstring_replacement_field(pieces, false);
                field = true;
            } catch (const Fail &) { }
        }
        if (field)
            raise_token_range(start, colon,
                              QStringLiteral("f-string: lambda expressions are not allowed without "
                                             "parentheses"));
    } catch (const Fail &) { }
}

static bool is_bitwise_level(const Node *node)
{
    switch (node->kind) {
    case NodeKind::Compare:
    case NodeKind::BoolOp:
    case NodeKind::IfExp:
    case NodeKind::Lambda:
    case NodeKind::NamedExpr:
        return false;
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
    for (const Node *n = node; n;) {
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
        default:
            n = nullptr;
            break;
        }
    }
    return true;
}

void Parser::invalid_named_expression(Node *a, int start)
{
    if (at(Tok::COLONEQUAL)) {
        Speculation s(*this);
        try {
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
    bool single_name
        = a->kind == NodeKind::Name && tok(start).type == Tok::NAME && _pos == start + 1;
    if (single_name) {
        Speculation s(*this);
        try {
            advance();
            Node *b = bitwise_or();
            if (!at(Tok::EQUAL) && !at(Tok::COLONEQUAL))
                raise_range(
                    a, b,
                    QStringLiteral("invalid syntax. Maybe you meant '==' or ':=' instead of "
                                   "'='?"));
        } catch (const Fail &) { }
        return;
    }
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
    if (node->kind != NodeKind::List && node->kind != NodeKind::Tuple)
        fail();
    return node;
}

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
            while (can_start_expression()) {
                int before = _pos;
                try {
                    star_named_expression();
                } catch (const Fail &) {
                    _pos = before;
                    break;
                }
                if (!accept(Tok::COMMA))
                    break;
            }
            if (accept(Tok::COLON)) {
                expression();
                raise_node(a, QStringLiteral("only single target (not tuple) can be annotated"));
            }
        }
    } catch (const Fail &) { }
    try {
        _pos = start;
        Node *a = expression();
        if (accept(Tok::COLON)) {
            expression();
            raise_node(a, QStringLiteral("illegal target for annotation"));
        }
    } catch (const Fail &) { }
    _pos = start;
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
        if (at(Tok::EQUAL))
            raise_invalid_target(TargetsType::Star, a);
    } catch (const Fail &) { }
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
                Node *holder = make_span(NodeKind::GeneratorExp, 0, 0, 0, 0);
                comprehension_clauses(holder, fields::ListComp::Generators);
                raise_token_range(start, start + 1,
                                  QStringLiteral("invalid syntax. Maybe you meant '==' or ':=' "
                                                 "instead of '='?"));
            }
        } catch (const Fail &) { }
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
        if (at(Tok::EQUAL)) {
            const LexToken &eq = cur();
            raise_at(
                QStringLiteral("expression cannot contain assignment, perhaps you meant \"==\"?"),
                a->line, a->column, eq.end_line, eq.end_col);
        }
    } catch (const Fail &) { }
}

const Node *Parser::last_comprehension_item(Node *owner, int field)
{
    const Node *last = owner->field(field).back();
    NodeList ifs = last->field(fields::Comprehension::Ifs);
    if (!ifs.empty())
        return ifs.back();
    return last->child(fields::Comprehension::Iter);
}

void Parser::invalid_arguments(int start)
{
    Speculation s(*this);
    auto at_for = [&] { return at_kw(Kw::For) || (at_kw(Kw::Async) && at_kw_at(1, Kw::For)); };
    const char *genexp_message = "Generator expression must be parenthesized";
    {
        _pos = start;
        ArgList list;
        if (args(list) && list.had_kwargs && at(Tok::COMMA) && type_at(1) == Tok::STAR) {
            int comma = advance();
            const Node *last = nullptr;
            for (;;) {
                int before = _pos;
                try {
                    int star = advance();
                    Node *value = expression();
                    if (at(Tok::EQUAL)) {
                        _pos = before;
                        break;
                    }
                    (void)star;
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
            if (at(Tok::COMMA))
                raise_range(a, last_comprehension_item(holder, fields::ListComp::Generators),
                            QString::fromLatin1(genexp_message));
        }
    } catch (const Fail &) { }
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
            if (list.positional.size() > 1)
                raise_range(list.positional.back(),
                            last_comprehension_item(holder, fields::ListComp::Generators),
                            QString::fromLatin1(genexp_message));
        }
    } catch (const Fail &) { }
    try {
        _pos = start;
        ArgList list;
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

void Parser::invalid_arithmetic_check(Tok op)
{
    // `a + not b`
    (void)op;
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
    } catch (const Fail &) {
    }
}

void Parser::invalid_for_target_check()
{
    Speculation s(*this);
    try {
        Node *targets = star_expressions();
        raise_invalid_target(TargetsType::For, targets);
    } catch (const Fail &) {
    }
}

void Parser::invalid_for_if_clause_check()
{
    // `for x y in z` inside a comprehension.
    Speculation s(*this);
    try {
        bitwise_or();
        while (at(Tok::COMMA) && attempt([&] {
            advance();
            bitwise_or();
        })) {
        }
        accept(Tok::COMMA);
        if (!at_kw(Kw::In))
            raise_last_token(LexError::Kind::Syntax,
                             QStringLiteral("'in' expected after for-loop variables"));
    } catch (const Fail &) {
    }
}

void Parser::raise_token_starting_from(int index, const QString &message)
{
    const LexToken &t = tok(index);
    raise_at(message, t.line, t.col, -5, -5);
}

void Parser::invalid_replacement_field_start(int open)
{
    (void)open;
}

void Parser::invalid_replacement_field_end(int open, Node *value)
{
    (void)open;
    (void)value;
}

} // namespace python::detail
