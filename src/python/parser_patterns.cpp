/*
 * Builds the syntax nodes for the patterns of a `case` by recursive descent, from the loosest form
 * to the tightest: open sequence, `as` binding, `|` alternatives, closed pattern. Brackets, class
 * arguments and mapping values lead back up to the `as` level, so nesting is recursion. A mismatch
 * throws Fail with the reading position already moved, and whoever tries another alternative must
 * put it back. Sequence elements gather on the shared scratch list above a mark until their node
 * takes them, which lets lists nest. A few mistakes raise a syntax error instead of failing.
 */
#include "python/parser_impl.h"

namespace python::detail {

namespace {

// The text must not be empty, since its last character is read unchecked. `3J` counts as
// imaginary, `0x1F` does not.
bool is_imaginary(QStringView number)
{
    QChar last = number.back();
    bool hex = number.size() > 1 && number[0] == u'0' && (number[1] == u'x' || number[1] == u'X');
    return !hex && (last == u'j' || last == u'J');
}

} // namespace

Node *Parser::patterns()
{
    DepthGuard guard(*this);
    int start = _pos;
    Node *first = maybe_star_pattern();
    if (!at(Tok::COMMA)) {
        // `*rest` alone is no pattern. With a comma, `*rest,` is a sequence of one element.
        if (first->kind == NodeKind::MatchStar)
            fail();
        return first;
    }
    // The first element is pushed only once a comma has shown this to be a sequence, so a single
    // pattern is returned without a wrapping node.
    int m = mark();
    push(first);
    while (accept(Tok::COMMA)) {
        // The comma may be the last thing before the colon or the guard: `case a, if x:` gives a
        // sequence holding just `a`.
        if (at(Tok::COLON) || at_kw(Kw::If))
            break;
        push(maybe_star_pattern());
    }
    Node *sequence = make(NodeKind::MatchSequence, start);
    set_list(sequence, fields::MatchSequence::Patterns, m);
    return sequence;
}

Node *Parser::maybe_star_pattern()
{
    if (at(Tok::STAR)) {
        int start = advance();
        if (!at_name())
            fail();
        int name = advance();
        Node *star = make(NodeKind::MatchStar, start);
        const LexToken &t = _tokens[size_t(name)];
        // `*_` leaves the name unset, which is how the node tells a discarded rest from a captured
        // one.
        if (t.keyword != Kw::Underscore) {
            // A name before '.', '(' or '=' begins an attribute, a class pattern or a keyword
            // argument, so it cannot be a capture. The captures below repeat this test.
            if (type() == Tok::DOT || type() == Tok::LPAR || type() == Tok::EQUAL)
                fail();
            star->name = identifier(name);
        }
        return star;
    }
    return pattern();
}

Node *Parser::pattern()
{
    // Each nested bracket passes pattern(), or_pattern() and closed_pattern(), one level apiece,
    // so `[[x]]` costs six levels before `x` adds three more. At most about 2000 nested brackets
    // fit under MAX_DEPTH, fewer if the machine stack budget runs out first.
    DepthGuard guard(*this);
    int start = _pos;
    Node *alternatives = or_pattern();
    if (!at_kw(Kw::As))
        return alternatives;
    advance();
    if (at_name() && cur().keyword != Kw::Underscore && type_at(1) != Tok::DOT
        && type_at(1) != Tok::LPAR && type_at(1) != Tok::EQUAL) {
        int name = advance();
        Node *node = make(NodeKind::MatchAs, start);
        set(node, fields::MatchAs::Pattern, alternatives);
        node->name = identifier(name);
        return node;
    }
    // The first pass just fails here; only the second looks for the precise message.
    if (_diag) {
        if (at_kw(Kw::Underscore))
            raise_token(_pos, QStringLiteral("cannot use '_' as a target"));
        int target_start = _pos;
        // For `x as a.b` the whole `a.b` is read as an expression so that the error can cover it.
        // When no expression follows `as`, the Fail is swallowed and the plain failure below takes
        // over.
        try {
            expression();
            raise_token_range(target_start, last_token(), QStringLiteral("invalid pattern target"));
        } catch (const Fail &) { }
    }
    fail();
}

Node *Parser::or_pattern()
{
    DepthGuard guard(*this);
    int start = _pos;
    Node *first = closed_pattern();
    if (!at(Tok::VBAR))
        return first;
    int m = mark();
    push(first);
    // Alternatives stay flat: `1 | 2 | 3` is one MatchOr with three children, not a nested pair.
    while (accept(Tok::VBAR))
        push(closed_pattern());
    Node *node = make(NodeKind::MatchOr, start);
    set_list(node, fields::MatchSequence::Patterns, m);
    return node;
}

Node *Parser::signed_number(int start)
{
    // NUMBER or '-' NUMBER
    Node *value;
    if (at(Tok::MINUS)) {
        advance();
        if (!at(Tok::NUMBER))
            fail();
        Node *number_node = number();
        value = make(NodeKind::UnaryOp, start);
        set(value, fields::UnaryOp::Operand, number_node);
        value->op = Operator::USub;
    } else {
        value = number();
    }
    return value;
}

// A number without a following sign is returned as it is, so `3j` alone is accepted. `-2 + 3j`
// becomes a BinOp whose left side is the negated 2 and whose right side is 3j.
Node *Parser::literal_number_pattern()
{
    int start = _pos;
    Node *real = signed_number(start);
    if (!at(Tok::PLUS) && !at(Tok::MINUS))
        return real;
    // A complex literal: a real part, then '+' or '-' and an imaginary part.
    const Node *real_number
        = real->kind == NodeKind::UnaryOp ? real->child(fields::UnaryOp::Operand) : real;
    // The digits of a negated number are in the operand, hence the step through UnaryOp above.
    // This error and the one below do not depend on the second pass.
    if (is_imaginary(real_number->literal))
        raise_node(real_number, QStringLiteral("real number required in complex literal"));
    Tok sign = type();
    advance();
    if (!at(Tok::NUMBER))
        fail();
    Node *imaginary = number();
    if (!is_imaginary(imaginary->literal))
        raise_node(imaginary, QStringLiteral("imaginary number required in complex literal"));
    Node *value = make(NodeKind::BinOp, start);
    set(value, fields::BinOp::Left, real);
    set(value, fields::BinOp::Right, imaginary);
    value->op = sign == Tok::PLUS ? Operator::Add : Operator::Sub;
    return value;
}

// Dots nest to the left: `a.b.c` is the attribute `c` of the attribute `b` of `a`, and each node
// starts at `a`. Without a dot the result is a plain name, which callers needing a dotted one must
// reject by its kind.
Node *Parser::name_or_attr()
{
    int start = _pos;
    if (!at_name())
        fail();
    Node *value = name_node(advance(), Context::Load);
    while (at(Tok::DOT)) {
        advance();
        if (!at_name())
            fail();
        int name = advance();
        Node *node = make(NodeKind::Attribute, start);
        set(node, fields::Attribute::Value, value);
        node->name = identifier(name);
        node->ctx = Context::Load;
        value = node;
    }
    return value;
}

Node *Parser::closed_pattern()
{
    DepthGuard guard(*this);
    int start = _pos;
    const LexToken &t = cur();
    switch (t.type) {
    case Tok::NUMBER:
    case Tok::MINUS: {
        Node *value = literal_number_pattern();
        Node *node = make(NodeKind::MatchValue, start);
        set(node, fields::MatchValue::Value, value);
        return node;
    }
    case Tok::STRING:
    case Tok::FSTRING_START: {
        Node *value = strings();
        Node *node = make(NodeKind::MatchValue, start);
        set(node, fields::MatchValue::Value, value);
        return node;
    }
    case Tok::LPAR: {
        advance();
        if (accept(Tok::RPAR)) {
            return make(NodeKind::MatchSequence, start);
        }
        Node *first = maybe_star_pattern();
        // `(x)` is only grouping and yields the inner pattern itself. `(x,)` goes on to become a
        // sequence, while `(*x)` fails at the comma required below.
        if (at(Tok::RPAR) && first->kind != NodeKind::MatchStar) {
            advance();
            return first;
        }
        int m = mark();
        push(first);
        expect(Tok::COMMA);
        while (!at(Tok::RPAR)) {
            push(maybe_star_pattern());
            if (!accept(Tok::COMMA))
                break;
        }
        expect(Tok::RPAR);
        Node *node = make(NodeKind::MatchSequence, start);
        set_list(node, fields::MatchSequence::Patterns, m);
        return node;
    }
    // Square brackets never merely group: `[x]` is a sequence of one, `[*x]` is allowed, and `[]`
    // skips the loop and gives an empty one.
    case Tok::LSQB: {
        advance();
        int m = mark();
        while (!at(Tok::RSQB)) {
            push(maybe_star_pattern());
            if (!accept(Tok::COMMA))
                break;
        }
        expect(Tok::RSQB);
        Node *node = make(NodeKind::MatchSequence, start);
        set_list(node, fields::MatchSequence::Patterns, m);
        return node;
    }
    case Tok::LBRACE:
        return mapping_pattern();
    case Tok::NAME:
        break;
    default:
        fail();
    }
    switch (t.keyword) {
    case Kw::None:
    case Kw::True:
    case Kw::False: {
        int index = advance();
        Node *node = make(NodeKind::MatchSingleton, index);
        node->constant = t.keyword == Kw::None
            ? ConstantKind::None
            : (t.keyword == Kw::True ? ConstantKind::True : ConstantKind::False);
        return node;
    }
    case Kw::Underscore:
        // The wildcard takes the name even when a '.' or '(' follows.
        advance();
        // A MatchAs with neither name nor pattern stands for the wildcard.
        return make(NodeKind::MatchAs, start);
    default:
        break;
    }
    if (!at_name())
        fail();
    // The token after the name decides: a capture, or a dotted value or class to look up. Soft
    // keywords pass at_name(), so `match` can be captured too.
    Tok next = type_at(1);
    if (next != Tok::DOT && next != Tok::LPAR && next != Tok::EQUAL) {
        int name = advance();
        Node *node = make(NodeKind::MatchAs, start);
        node->name = identifier(name);
        return node;
    }
    if (next == Tok::EQUAL)
        fail();
    Node *value = name_or_attr();
    if (at(Tok::LPAR))
        return class_pattern(value, start);
    if (at(Tok::EQUAL) || value->kind != NodeKind::Attribute)
        fail();
    Node *node = make(NodeKind::MatchValue, start);
    set(node, fields::MatchValue::Value, value);
    return node;
}

Node *Parser::class_pattern(Node *cls, int start)
{
    // The caller has already seen the '('. The node is made before the arguments are read, so
    // finish() has to be called again after the ')'.
    advance();
    Node *node = make(NodeKind::MatchClass, start);
    set(node, fields::MatchClass::Cls, cls);
    int m = mark();
    std::vector<QStringView> names;
    // Keyword patterns are kept apart from the positional ones on the scratch list. Entry i here
    // belongs to entry i of `names`.
    std::vector<Node *> keyword_patterns;
    int first_keyword = -1;
    while (!at(Tok::RPAR)) {
        if (at_name() && type_at(1) == Tok::EQUAL) {
            if (first_keyword < 0)
                first_keyword = _pos;
            names.push_back(identifier(advance()));
            advance();
            keyword_patterns.push_back(pattern());
        } else {
            // Once a keyword has been read, no positional pattern may follow. For `Point(x=0, 1)`
            // the second pass reads the `1` to learn where it ends, then reports exactly that
            // range.
            if (!keyword_patterns.empty()) {
                if (_diag) {
                    int positional_start = _pos;
                    pattern();
                    raise_token_range(
                        positional_start, last_token(),
                        QStringLiteral("positional patterns follow keyword patterns"));
                }
                fail();
            }
            push(pattern());
        }
        if (!accept(Tok::COMMA))
            break;
    }
    expect(Tok::RPAR);
    finish(node, start);
    set_list(node, fields::MatchClass::Patterns, m);
    set_list(node, fields::MatchClass::KwdPatterns, keyword_patterns);
    // The node only holds a span, so the names move to the arena before the local vector is
    // destroyed.
    QStringView *items = _arena.make_array<QStringView>(names.size());
    std::copy(names.begin(), names.end(), items);
    node->identifiers = std::span<const QStringView>(items, names.size());
    return node;
}

Node *Parser::mapping_pattern()
{
    int start = advance();
    // Keys and values alternate in the text but form two lists, so they are gathered here rather
    // than on the scratch list. Both grow together, keeping key i beside value i.
    std::vector<Node *> keys;
    std::vector<Node *> values;
    QStringView rest;
    while (!at(Tok::RBRACE)) {
        if (at(Tok::DOUBLESTAR)) {
            advance();
            // The rest must be a plain capture; `**_` is refused, unlike `*_` in a sequence.
            if (!at_name() || cur().keyword == Kw::Underscore || type_at(1) == Tok::DOT
                || type_at(1) == Tok::LPAR || type_at(1) == Tok::EQUAL)
                fail();
            rest = identifier(advance());
            // Leaving the loop makes `**rest` the last entry: after an optional comma only '}' is
            // accepted, so `{**rest, 'a': 1}` fails.
            accept(Tok::COMMA);
            break;
        }
        Node *key;
        const LexToken &t = cur();
        if (t.type == Tok::NUMBER || t.type == Tok::MINUS) {
            key = literal_number_pattern();
        } else if (t.type == Tok::STRING || t.type == Tok::FSTRING_START) {
            key = strings();
        } else if (t.type == Tok::NAME
                   && (t.keyword == Kw::None || t.keyword == Kw::True || t.keyword == Kw::False)) {
            int index = advance();
            key = make(NodeKind::Constant, index);
            key->constant = t.keyword == Kw::None
                ? ConstantKind::None
                : (t.keyword == Kw::True ? ConstantKind::True : ConstantKind::False);
            key->literal = token_text(index);
        } else {
            key = name_or_attr();
            // A bare name is refused as a key: `{a.b: x}` matches, `{a: x}` fails.
            if (key->kind != NodeKind::Attribute)
                fail();
        }
        expect(Tok::COLON);
        keys.push_back(key);
        values.push_back(pattern());
        if (!accept(Tok::COMMA))
            break;
    }
    expect(Tok::RBRACE);
    Node *node = make(NodeKind::MatchMapping, start);
    set_list(node, fields::MatchMapping::Keys, keys);
    set_list(node, fields::MatchMapping::Patterns, values);
    // The name stays a null view when the mapping has no `**` entry.
    node->name = rest;
    return node;
}

} // namespace python::detail
