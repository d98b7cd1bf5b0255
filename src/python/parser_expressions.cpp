/*
 * Reads Python expressions and assignment targets from the token array by recursive descent and
 * returns them as Node trees. Control goes from the loosest rule, expression(), down through the
 * boolean, comparison and arithmetic rules to atom(), which comes back up to them for whatever
 * stands in brackets. The methods share the read position _pos and the stack _scratch: a rule
 * takes a mark, pushes child nodes and turns everything above the mark into one list. A rule that
 * does not match throws Fail, and a caller that can settle for a shorter or different reading puts
 * _pos and _scratch back before going on. With _diag set the same rules also call the invalid_
 * checks, which slow paths and early refusals make room for.
 */
#include "python/parser_impl.h"

namespace python::detail {

namespace {

// Binding strength of the binary operators between `|` and `*`; 0 for any other token.
int binary_precedence(Tok t)
{
    switch (t) {
    case Tok::VBAR:
        return 1;
    case Tok::CIRCUMFLEX:
        return 2;
    case Tok::AMPER:
        return 3;
    case Tok::LEFTSHIFT:
    case Tok::RIGHTSHIFT:
        return 4;
    case Tok::PLUS:
    case Tok::MINUS:
        return 5;
    case Tok::STAR:
    case Tok::SLASH:
    case Tok::DOUBLESLASH:
    case Tok::PERCENT:
    case Tok::AT:
        return 6;
    // Zero makes binary_rest stop. `**` ends up here as well: power() reads it, since it binds
    // tighter than a prefix sign on its left.
    default:
        return 0;
    }
}

// Expects a token to which binary_precedence gives a nonzero value. With the other eleven named
// below, the default can then stand for `@` alone.
Operator binary_operator(Tok t)
{
    switch (t) {
    case Tok::VBAR:
        return Operator::BitOr;
    case Tok::CIRCUMFLEX:
        return Operator::BitXor;
    case Tok::AMPER:
        return Operator::BitAnd;
    case Tok::LEFTSHIFT:
        return Operator::LShift;
    case Tok::RIGHTSHIFT:
        return Operator::RShift;
    case Tok::PLUS:
        return Operator::Add;
    case Tok::MINUS:
        return Operator::Sub;
    case Tok::STAR:
        return Operator::Mult;
    case Tok::SLASH:
        return Operator::Div;
    case Tok::DOUBLESLASH:
        return Operator::FloorDiv;
    case Tok::PERCENT:
        return Operator::Mod;
    default:
        return Operator::MatMult;
    }
}

// The interpreter's parser levels of the six left-recursive rules from bitwise_or down to term,
// and of all the rules from an expression down to its atom.
constexpr int BINARY_CHAIN_LEVELS = 12;
// The sum of the guards on the long way down: disjunction, conjunction, inversion and comparison
// take 1 each, bitwise_or 12, factor, power and await_primary 1 each, primary 2 and atom 1, which
// makes 22. Change a guard in one of them and this number has to follow.
constexpr int LEVELS_DOWN_TO_ATOM = 22;

} // namespace

// Moves _pos for the length of the test, because can_start_expression looks at the current token
// and takes no offset.
bool Parser::starts_expression_at(int offset)
{
    int saved = _pos;
    _pos += offset;
    bool result = can_start_expression();
    _pos = saved;
    return result;
}

// `**` can open an argument but not an expression, so it is added here; `*` is already among the
// tokens can_start_expression accepts.
bool Parser::starts_argument_at(int offset)
{
    Tok t = type_at(offset);
    return t == Tok::DOUBLESTAR || starts_expression_at(offset);
}

// Looks at one token, so true means that an expression may follow, not that it will parse. Callers
// use it to tell a trailing comma or an omitted operand from one that is there.
bool Parser::can_start_expression()
{
    const LexToken &t = cur();
    switch (t.type) {
    case Tok::NAME:
        switch (t.keyword) {
        // None_ marks a name that is no keyword, while None is the Python constant; both may begin
        // an expression.
        case Kw::None_:
        case Kw::None:
        case Kw::True:
        case Kw::False:
        case Kw::Not:
        case Kw::Lambda:
        case Kw::Await:
            return true;
        default:
            // Soft keywords are ordinary names in an expression. The comparison needs them to stay
            // together at the end of the Kw enumeration, from FIRST_SOFT_KEYWORD on.
            return t.keyword >= FIRST_SOFT_KEYWORD;
        }
    case Tok::NUMBER:
    case Tok::STRING:
    case Tok::FSTRING_START:
    case Tok::LPAR:
    case Tok::LSQB:
    case Tok::LBRACE:
    case Tok::MINUS:
    case Tok::PLUS:
    case Tok::TILDE:
    // `*` counts although a plain expression() cannot read it. Callers that have no place for a
    // starred item, such as slice(), must rule it out themselves.
    case Tok::STAR:
    case Tok::ELLIPSIS:
        return true;
    default:
        return false;
    }
}

// Takes the nodes pushed since scratch_mark as the elements, so passing the current mark() gives
// an empty tuple. Call it after the last token of the tuple has been read. Tuples and lists keep
// their elements in the same field, hence List::Elts here.
Node *Parser::tuple_of(int start, int scratch_mark, Context ctx)
{
    Node *tuple = make(NodeKind::Tuple, start);
    set_list(tuple, fields::List::Elts, scratch_mark);
    tuple->ctx = ctx;
    return tuple;
}

// Without a comma the expression itself is returned; with one the result is a tuple, even for
// `a,`, which has a single element.
Node *Parser::expressions()
{
    int start = _pos;
    Node *first = expression();
    if (!at(Tok::COMMA))
        return first;
    int m = mark();
    push(first);
    // The comma and the expression after it are tried as one step. In `a, b,` the last try finds
    // nothing after the comma and gives the comma back, and the accept below takes it as the
    // trailing one.
    while (at(Tok::COMMA) && attempt([&] {
               advance();
               push(expression());
           })) { }
    accept(Tok::COMMA);
    return tuple_of(start, m, Context::Load);
}

// Works like expressions(), except that an element may be unpacked with `*`, as in `a, *b`.
Node *Parser::star_expressions()
{
    DepthGuard guard(*this);
    int start = _pos;
    Node *first = star_expression();
    if (!at(Tok::COMMA))
        return first;
    int m = mark();
    push(first);
    while (at(Tok::COMMA) && attempt([&] {
               advance();
               push(star_expression());
           })) { }
    accept(Tok::COMMA);
    return tuple_of(start, m, Context::Load);
}

// The operand of `*` is read by bitwise_or, not expression, so in `*a or b` the star covers `a`
// alone and `or b` is left for the caller, which has no use for it.
Node *Parser::star_expression()
{
    DepthGuard guard(*this);
    if (at(Tok::STAR)) {
        int start = advance();
        Node *value = bitwise_or();
        Node *starred = make(NodeKind::Starred, start);
        set(starred, fields::Starred::Value, value);
        starred->ctx = Context::Load;
        return starred;
    }
    return expression();
}

// Leaves its elements on the scratch stack and builds no node. The caller must have taken its mark
// beforehand and must make the tuple, list or set from it.
void Parser::star_named_expressions()
{
    push(star_named_expression());
    while (at(Tok::COMMA) && attempt([&] {
               advance();
               push(star_named_expression());
           })) { }
    accept(Tok::COMMA);
}

// Differs from star_expression in the unstarred case, where `name := value` is allowed as well.
Node *Parser::star_named_expression()
{
    if (at(Tok::STAR)) {
        int start = advance();
        Node *value = bitwise_or();
        Node *starred = make(NodeKind::Starred, start);
        set(starred, fields::Starred::Value, value);
        starred->ctx = Context::Load;
        return starred;
    }
    return named_expression();
}

// The caller must have checked that a name and `:=` come next, since both tokens are passed over
// without a test. The name node is built afterwards from the token index, with Store context.
Node *Parser::assignment_expression()
{
    int start = advance();
    advance();
    Node *value = expression();
    Node *named = make(NodeKind::NamedExpr, start);
    set(named, fields::NamedExpr::Target, name_node(start, Context::Store));
    set(named, fields::NamedExpr::Value, value);
    return named;
}

// Two tokens of lookahead settle whether this is `name := value`. Any other left side is read as
// an expression first, and a `:=` after it, as in `a.b := 1`, makes the rule fail.
Node *Parser::named_expression()
{
    DepthGuard guard(*this);
    if (at_name() && type_at(1) == Tok::COLONEQUAL)
        return assignment_expression();
    int start = _pos;
    Node *value = expression();
    // The diagnostic check comes before the plain failure below, so that it has the chance to
    // raise a precise message. A `=` by itself is no failure here; it is left unread for the
    // caller.
    if (_diag && (at(Tok::COLONEQUAL) || at(Tok::EQUAL)))
        invalid_named_expression(value, start);
    if (at(Tok::COLONEQUAL))
        fail();
    return value;
}

// Whether a token ends an expression that is a single name or number: nothing the
// expression rules would go on with.
static bool ends_simple_expression(Tok t)
{
    switch (t) {
    case Tok::COMMA:
    case Tok::RPAR:
    case Tok::RSQB:
    case Tok::RBRACE:
    case Tok::COLON:
    case Tok::EQUAL:
    case Tok::NEWLINE:
    case Tok::SEMI:
        return true;
    default:
        return false;
    }
}

// Reads one expression at _pos, going through the memo when it is enabled. A remembered result
// moves _pos to the stored end and returns the same node, so two rules that try the same place can
// end up sharing a node.
Node *Parser::expression()
{
    DepthGuard guard(*this);
    int start = _pos;
    if (_memo_enabled) {
        // The second pass tries many rules at the same place; an expression is read once.
        Memo &memo = _memo[_diag ? 1 : 0][size_t(start)];
        // Results are kept apart by the value of _diag, because a plain failure must not keep the
        // diagnostic checks from running at that place. The memo reference is held while nested
        // expressions fill other entries, so the table must not be reallocated during a parse.
        if (memo.state == Memo::Parsed) {
            _pos = memo.end;
            return memo.node;
        }
        if (memo.state == Memo::Failed)
            fail();
        try {
            Node *node = expression_unmemoized(start);
            memo = {Memo::Parsed, node, _pos};
            return node;
        } catch (const Fail &) {
            // Failures are stored too, so a second rule fails at once instead of reading
            // everything again. An exception that is not a Fail passes through unrecorded.
            memo = {Memo::Failed, nullptr, start};
            throw;
        }
    }
    return expression_unmemoized(start);
}

// Reads a lambda, a disjunction or a conditional `body if test else orelse`. The caller passes the
// current position as start.
Node *Parser::expression_unmemoized(int start)
{
    if (!_diag) {
        // A lone name or number, the commonest expression, skips the walk down the rules.
        const LexToken &t = cur();
        if ((t.type == Tok::NAME && t.keyword == Kw::None_) || t.type == Tok::NUMBER) {
            // The next token has to be one that ends an expression. In `x, y` the comma lets `x`
            // return at once, while in `x + y` the full walk is needed. The diagnostic pass stays
            // off this path because its checks sit in the rules that would be skipped.
            if (ends_simple_expression(type_at(1))) {
                // The levels the rules down to the atom would have taken still count.
                DepthGuard chain(*this, LEVELS_DOWN_TO_ATOM);
                return t.type == Tok::NAME ? name_node(advance(), Context::Load) : number();
            }
        }
    }
    if (at_kw(Kw::Lambda)) {
        if (_diag)
            invalid_lambda_in_fstring(start);
        return lambdef();
    }
    Node *body;
    if (_diag) {
        int scratch = mark();
        try {
            body = disjunction();
        } catch (const Fail &) {
            // The check starts from the beginning of the expression, so whatever the failed
            // disjunction read or pushed is undone first. If the check raises nothing, the
            // original failure goes on.
            _scratch.resize(size_t(scratch));
            _pos = start;
            invalid_legacy_expression(start);
            throw;
        }
        invalid_expression(body, start);
    } else {
        body = disjunction();
    }
    if (!at_kw(Kw::If))
        return body;
    int after_body = _pos;
    int scratch = mark();
    // The part after the body is optional. For `a if b` with no `else`, the result is `a`, with
    // _pos at the `if`, and the caller decides whether an `if` may stand there.
    try {
        advance();
        Node *test = disjunction();
        expect_kw(Kw::Else);
        // Reading the last part with expression() groups chains to the right: `a if b else c if d
        // else e` puts the whole second conditional into Orelse.
        Node *orelse = expression();
        Node *node = make(NodeKind::IfExp, start);
        set(node, fields::IfExp::Test, test);
        set(node, fields::IfExp::Body, body);
        set(node, fields::IfExp::Orelse, orelse);
        return node;
    } catch (const Fail &) {
        _scratch.resize(size_t(scratch));
        _pos = after_body;
        return body;
    }
}

// Turns the diagnostic checks off for one expression, which also selects the memo entries of the
// plain pass. The flag is put back on every way out, hence the catch of all exceptions and not
// just Fail.
Node *Parser::expression_without_invalid()
{
    bool diag = _diag;
    _diag = false;
    try {
        Node *node = expression();
        _diag = diag;
        return node;
    } catch (...) {
        _diag = diag;
        throw;
    }
}

// The caller must have seen `yield`, which is skipped without a test. Both node kinds keep their
// operand in the slot named by Await::Value.
Node *Parser::yield_expr()
{
    int start = advance();
    if (accept_kw(Kw::From)) {
        Node *value = expression();
        Node *node = make(NodeKind::YieldFrom, start);
        set(node, fields::Await::Value, value);
        return node;
    }
    Node *value = nullptr;
    // A bare `yield`, as in `(yield)`, keeps a null value. One token of lookahead decides this, so
    // after a token that can begin an expression a failure to parse is not turned into a bare
    // `yield`.
    if (can_start_expression())
        value = star_expressions();
    Node *node = make(NodeKind::Yield, start);
    set(node, fields::Await::Value, value);
    return node;
}

// The body is a full expression: `lambda: a if b else c` takes in the conditional, while `lambda:
// a, b` stops at the comma.
Node *Parser::lambdef()
{
    DepthGuard guard(*this);
    int start = advance();
    Node *args = parameters(true, Tok::COLON);
    expect(Tok::COLON);
    Node *body = expression();
    Node *node = make(NodeKind::Lambda, start);
    set(node, fields::Lambda::Args, args);
    set(node, fields::Lambda::Body, body);
    return node;
}

// Gathers a whole chain into one node: `a or b or c` is a single BoolOp with three values, not two
// nested ones.
Node *Parser::disjunction()
{
    DepthGuard guard(*this);
    int start = _pos;
    Node *first = conjunction();
    if (!at_kw(Kw::Or))
        return first;
    int m = mark();
    push(first);
    while (at_kw(Kw::Or) && attempt([&] {
               advance();
               push(conjunction());
           })) { }
    // Nothing followed the first `or` that could be read. The lone operand is taken off the
    // scratch stack, or it would end up in the list of an enclosing rule, and is returned as it is
    // with `or` unread.
    if (mark() == m + 1) {
        _scratch.resize(size_t(m));
        return first;
    }
    Node *node = make(NodeKind::BoolOp, start);
    set_list(node, fields::BoolOp::Values, m);
    node->op = Operator::Or;
    return node;
}

// The same method as disjunction, one level tighter, so in `a or b and c` the operands `b` and `c`
// are joined first.
Node *Parser::conjunction()
{
    DepthGuard guard(*this);
    int start = _pos;
    Node *first = inversion();
    if (!at_kw(Kw::And))
        return first;
    int m = mark();
    push(first);
    while (at_kw(Kw::And) && attempt([&] {
               advance();
               push(inversion());
           })) { }
    // As in disjunction, a BoolOp needs at least two values; with one, the scratch stack is
    // cleaned and the operand returned bare.
    if (mark() == m + 1) {
        _scratch.resize(size_t(m));
        return first;
    }
    Node *node = make(NodeKind::BoolOp, start);
    set_list(node, fields::BoolOp::Values, m);
    node->op = Operator::And;
    return node;
}

// `not` binds looser than the comparisons, so `not a == b` negates the whole comparison.
Node *Parser::inversion()
{
    DepthGuard guard(*this);
    if (!at_kw(Kw::Not))
        return comparison();
    // A chain of `not` is read without recursion; each still counts as a level.
    std::vector<int> nots;
    DepthChain levels(*this);
    while (at_kw(Kw::Not)) {
        nots.push_back(advance());
        levels.add();
    }
    Node *operand = comparison();
    // Wraps from the innermost `not` outwards. For `not not a` with the two words at tokens 0 and
    // 1, the node starting at 1 takes `a` and the node starting at 0 takes that one.
    for (size_t i = nots.size(); i-- > 0;) {
        Node *node = make(NodeKind::UnaryOp, nots[i]);
        set(node, fields::UnaryOp::Operand, operand);
        node->op = Operator::Not;
        operand = node;
    }
    return operand;
}

// Keeps a chain flat: `a < b <= c` becomes one Compare with Left `a`, operators Lt and LtE, and
// comparators `b` and `c`. Without any operator the left operand is returned alone.
Node *Parser::comparison()
{
    DepthGuard guard(*this);
    int start = _pos;
    Node *left = bitwise_or();
    std::vector<Operator> ops;
    int m = mark();
    for (;;) {
        Operator op;
        Tok t = type();
        if (t == Tok::EQEQUAL)
            op = Operator::Eq;
        else if (t == Tok::NOTEQUAL) {
            // "<>" is only "!=" under the joke future import.
            if (token_text(_pos) != u"!=")
                break;
            op = Operator::NotEq;
        } else if (t == Tok::LESSEQUAL)
            op = Operator::LtE;
        else if (t == Tok::LESS)
            op = Operator::Lt;
        else if (t == Tok::GREATEREQUAL)
            op = Operator::GtE;
        else if (t == Tok::GREATER)
            op = Operator::Gt;
        else if (at_kw(Kw::In))
            op = Operator::In;
        else if (at_kw(Kw::Not) && at_kw_at(1, Kw::In)) {
            op = Operator::NotIn;
            advance();
        } else if (at_kw(Kw::Is)) {
            if (at_kw_at(1, Kw::Not)) {
                op = Operator::IsNot;
                advance();
            } else {
                op = Operator::Is;
            }
        } else
            break;
        // A pair whose operand does not parse ends the comparison before its operator.
        if (!attempt([&] {
                advance();
                push(bitwise_or());
            }))
            break;
        // The operator is stored after its operand has been read, which keeps the two lists
        // equally long: operator i belongs to comparator i.
        ops.push_back(op);
    }
    if (ops.empty())
        return left;
    Node *node = make(NodeKind::Compare, start);
    set(node, fields::Compare::Left, left);
    set_list(node, fields::Compare::Comparators, m);
    // The node holds just a span, so the operators are copied from the local vector, which dies
    // with this call, into the arena.
    Operator *items = _arena.make_array<Operator>(ops.size());
    std::copy(ops.begin(), ops.end(), items);
    node->comparison_ops = std::span<const Operator>(items, ops.size());
    return node;
}

// Covers the six levels from `|` to `*` with one call, which is why the guard counts 12 levels at
// once. The minimum of 1 lets binary_rest take every operator that has a precedence.
Node *Parser::bitwise_or()
{
    DepthGuard guard(*this, BINARY_CHAIN_LEVELS);
    int start = _pos;
    Node *left = factor();
    return binary_rest(left, start, 1);
}

// Extends left with operators of at least min_prec and returns at the first weaker one. In `a - b
// * c + d`, `-` has 5 and reads `b`; `*` has 6, so an inner call with minimum 6 makes `b * c` and
// stops at `+`, which has 5. The loop then builds `a - (b * c)` and uses it as the left side of `+
// d`.
Node *Parser::binary_rest(Node *left, int start, int min_prec)
{
    for (;;) {
        Tok t = type();
        int prec = binary_precedence(t);
        if (prec == 0 || prec < min_prec)
            return left;
        if (_diag)
            invalid_arithmetic_check();
        int before = _pos;
        size_t scratch = _scratch.size();
        Node *right;
        try {
            advance();
            // Nodes built by the inner call must begin at the right operand, not at the start of
            // the whole chain.
            int right_start = _pos;
            right = factor();
            // Strictly greater, so that an operator of equal strength goes back to the outer loop.
            // That makes `a - b - c` mean `(a - b) - c`.
            while (binary_precedence(type()) > prec) {
                DepthGuard guard(*this);
                int at_operator = _pos;
                right = binary_rest(right, right_start, prec + 1);
                // The inner call stays put when what follows its operator does not parse, as in `a
                // + b *`. Without this test the loop would meet the same `*` forever. The outer
                // loop then builds `a + b`, tries the `*` once more, and returns with it unread.
                if (_pos == at_operator)
                    break;
            }
        } catch (const Fail &) {
            // The operand does not parse: the expression ends before the operator.
            _pos = before;
            _scratch.resize(scratch);
            return left;
        }
        Node *node = make(NodeKind::BinOp, start);
        set(node, fields::BinOp::Left, left);
        set(node, fields::BinOp::Right, right);
        node->op = binary_operator(t);
        left = node;
    }
}

// The prefix signs are collected first and applied to a whole power, so `-a ** b` is `-(a ** b)`.
Node *Parser::factor()
{
    DepthGuard guard(*this);
    Tok t = type();
    if (t != Tok::PLUS && t != Tok::MINUS && t != Tok::TILDE)
        return power();
    // A chain of prefix operators is read without recursion.
    std::vector<int> ops;
    DepthChain levels(*this);
    while (type() == Tok::PLUS || type() == Tok::MINUS || type() == Tok::TILDE) {
        ops.push_back(advance());
        levels.add();
    }
    Node *operand = power();
    // The last sign read stands closest to the operand and is applied first: `-~a` gives Invert
    // inside USub. The stored token index supplies both the start of the node and its operator.
    for (size_t i = ops.size(); i-- > 0;) {
        Node *node = make(NodeKind::UnaryOp, ops[i]);
        set(node, fields::UnaryOp::Operand, operand);
        Tok op = _tokens[size_t(ops[i])].type;
        node->op = op == Tok::PLUS ? Operator::UAdd
                                   : (op == Tok::MINUS ? Operator::USub : Operator::Invert);
        operand = node;
    }
    return operand;
}

// The exponent is read by factor(), which allows a sign, as in `2 ** -1`, and leads back here for
// the next `**`, so `a ** b ** c` is `a ** (b ** c)`.
Node *Parser::power()
{
    DepthGuard guard(*this);
    int start = _pos;
    Node *base = await_primary();
    if (!at(Tok::DOUBLESTAR))
        return base;
    Node *exponent = nullptr;
    // If no exponent can be read, the base alone is the result and `**` stays unread.
    if (!attempt([&] {
            advance();
            exponent = factor();
        }))
        return base;
    Node *node = make(NodeKind::BinOp, start);
    set(node, fields::BinOp::Left, base);
    set(node, fields::BinOp::Right, exponent);
    node->op = Operator::Pow;
    return node;
}

// `await` takes a primary with all its suffixes but no `**`: `await a.b() ** 2` raises the awaited
// value to the power.
Node *Parser::await_primary()
{
    DepthGuard guard(*this);
    if (at_kw(Kw::Await)) {
        int start = advance();
        Node *value = primary();
        Node *node = make(NodeKind::Await, start);
        set(node, fields::Await::Value, value);
        return node;
    }
    return primary();
}

Node *Parser::primary()
{
    DepthGuard guard(*this, 2);
    int start = _pos;
    Node *value = atom();
    return primary_suffixes(value, start, false);
}

// Each round wraps the value read so far in one more node, all beginning at start, so `a.b(c)` is
// a Call around an Attribute around a Name.
Node *Parser::primary_suffixes(Node *value, int start, bool targets)
{
    // With `targets`, a suffix is taken only when another one follows it: the last one is the
    // target's own and is left to the caller. A suffix that does not parse ends the primary.
    for (;;) {
        Tok t = type();
        if (t != Tok::DOT && t != Tok::LPAR && t != Tok::LSQB)
            return value;
        // What comes after `.name` can be seen before reading it. For a call or an index the end
        // is not known yet, so those are parsed first and given back if no suffix follows. With
        // targets set, `a.b[0]` returns `a.b` and leaves _pos at `[`.
        if (t == Tok::DOT && targets && !is_target_lookahead_after_name())
            return value;
        int suffix_start = _pos;
        size_t scratch = _scratch.size();
        Node *next = nullptr;
        try {
            if (t == Tok::DOT) {
                advance();
                if (!at_name())
                    fail();
                int name = advance();
                next = make(NodeKind::Attribute, start);
                set(next, fields::Attribute::Value, value);
                next->name = identifier(name);
                next->ctx = Context::Load;
            } else if (t == Tok::LPAR) {
                next = arguments_call(value, start);
                if (targets && !is_target_lookahead())
                    fail();
            } else {
                advance();
                Node *index = slices();
                expect(Tok::RSQB);
                if (targets && !is_target_lookahead())
                    fail();
                next = make(NodeKind::Subscript, start);
                set(next, fields::Subscript::Value, value);
                set(next, fields::Subscript::Slice, index);
                next->ctx = Context::Load;
            }
        } catch (const Fail &) {
            // A Fail from inside the suffix ends here, including those thrown above on purpose.
            // The primary keeps what it had before this suffix.
            _pos = suffix_start;
            _scratch.resize(scratch);
            return value;
        }
        value = next;
    }
}

// Reads what stands between the square brackets and leaves the closing one to the caller. `a[1]`
// yields the item itself, `a[1,]` a tuple of one.
Node *Parser::slices()
{
    int start = _pos;
    Node *first = at(Tok::STAR) ? star_expression_in_slices() : slice();
    if (!at(Tok::COMMA)) {
        if (first->kind == NodeKind::Starred)
            return tuple_single_starred(first, start);
        return first;
    }
    int m = mark();
    push(first);
    while (accept(Tok::COMMA)) {
        // The comma is already consumed here, so a closing bracket means it was the trailing one.
        if (at(Tok::RSQB))
            break;
        push(at(Tok::STAR) ? star_expression_in_slices() : slice());
    }
    return tuple_of(start, m, Context::Load);
}

Node *Parser::tuple_single_starred(Node *starred, int start)
{
    // `a[*b]` is a subscript by the tuple (*b,).
    int m = mark();
    push(starred);
    return tuple_of(start, m, Context::Load);
}

Node *Parser::star_expression_in_slices()
{
    return starred_expression();
}

// Returns a plain expression if no colon follows it, else a Slice whose omitted parts are null:
// `a[::2]` has neither Lower nor Upper, and Step is 2.
Node *Parser::slice()
{
    int start = _pos;
    if (at_name() && type_at(1) == Tok::COLONEQUAL)
        return named_expression();
    Node *lower = nullptr;
    if (!at(Tok::COLON)) {
        lower = expression();
        if (!at(Tok::COLON)) {
            if (_diag && (at(Tok::COLONEQUAL) || at(Tok::EQUAL)))
                invalid_named_expression(lower, start);
            if (at(Tok::COLONEQUAL))
                fail();
            return lower;
        }
    }
    advance();
    Node *upper = nullptr;
    Node *step = nullptr;
    // can_start_expression also accepts `*`, which cannot be a bound, so it is excluded here and
    // for the step.
    if (!at(Tok::COLON) && can_start_expression() && !at(Tok::STAR))
        upper = expression();
    if (accept(Tok::COLON)) {
        if (can_start_expression() && !at(Tok::STAR))
            step = expression();
    }
    Node *node = make(NodeKind::Slice, start);
    set(node, fields::Slice::Lower, lower);
    set(node, fields::Slice::Upper, upper);
    set(node, fields::Slice::Step, step);
    return node;
}

// Reads a name, a constant or a bracketed form. The reference t stays bound to the token seen on
// entry, so its keyword can still be asked for after advance().
Node *Parser::atom()
{
    DepthGuard guard(*this);
    const LexToken &t = cur();
    switch (t.type) {
    case Tok::NAME:
        switch (t.keyword) {
        case Kw::True:
        case Kw::False:
        case Kw::None: {
            int index = advance();
            Node *node = make(NodeKind::Constant, index);
            node->constant = t.keyword == Kw::True
                ? ConstantKind::True
                : (t.keyword == Kw::False ? ConstantKind::False : ConstantKind::None);
            node->literal = token_text(index);
            return node;
        }
        default:
            // True, False and None have been dealt with above. The remaining hard keywords cannot
            // be values, while plain names and soft keywords go on to become Name nodes.
            if (t.keyword != Kw::None_ && t.keyword < FIRST_SOFT_KEYWORD) {
                fail();
            }
            return name_node(advance(), Context::Load);
        }
    case Tok::STRING:
    case Tok::FSTRING_START:
        return strings();
    case Tok::NUMBER:
        return number();
    case Tok::LPAR:
    case Tok::LSQB:
    case Tok::LBRACE: {
        // The plain pass lets a failure out at once. The diagnostic pass catches it, goes back to
        // the opening bracket and tries the checks that suit that bracket; if none of them raises,
        // the same failure continues.
        if (!_diag)
            return t.type == Tok::LPAR ? paren_atom()
                                       : (t.type == Tok::LSQB ? bracket_atom() : brace_atom());
        int open = _pos;
        int scratch = mark();
        try {
            return t.type == Tok::LPAR ? paren_atom()
                                       : (t.type == Tok::LSQB ? bracket_atom() : brace_atom());
        } catch (const Fail &) {
            _pos = open;
            _scratch.resize(size_t(scratch));
            Tok kind = tok(open).type;
            if (kind == Tok::LPAR)
                invalid_group(open);
            if (kind == Tok::LBRACE) {
                invalid_double_starred_kvpairs(open + 1);
                invalid_dict_comprehension(open);
            }
            invalid_comprehension(open);
            throw;
        }
    }
    case Tok::ELLIPSIS: {
        int index = advance();
        Node *node = make(NodeKind::Constant, index);
        node->constant = ConstantKind::Ellipsis;
        node->literal = token_text(index);
        return node;
    }
    default:
        fail();
    }
}

// Tells apart the empty tuple, `(yield ...)`, a tuple, a generator expression and a plain group. A
// group returns its inner node, so no node stands for the brackets themselves.
Node *Parser::paren_atom()
{
    int start = advance();
    if (at(Tok::RPAR)) {
        advance();
        return tuple_of(start, mark(), Context::Load);
    }
    if (at_kw(Kw::Yield)) {
        Node *value = yield_expr();
        expect(Tok::RPAR);
        return value;
    }
    Node *first = star_named_expression();
    // The comma makes the tuple, not the brackets: `(a,)` is a tuple of one and `(a)` is just `a`.
    if (at(Tok::COMMA)) {
        int m = mark();
        push(first);
        advance();
        if (!at(Tok::RPAR) && can_start_expression())
            star_named_expressions();
        expect(Tok::RPAR);
        return tuple_of(start, m, Context::Load);
    }
    if (first->kind != NodeKind::Starred && (at_kw(Kw::For) || at_kw(Kw::Async))) {
        Node *genexp = make(NodeKind::GeneratorExp, start);
        set(genexp, fields::ListComp::Elt, first);
        comprehension_clauses(genexp, fields::ListComp::Generators);
        expect(Tok::RPAR);
        // The node was made before its clauses were read, so it is finished once the closing
        // bracket has been consumed.
        finish(genexp, start);
        return genexp;
    }
    // `(*a)` is no value; a starred item needs the comma handled above.
    if (first->kind == NodeKind::Starred)
        fail();
    expect(Tok::RPAR);
    return first;
}

// The mark is taken before the first element is read, and the element is pushed only once it is
// clear that this is no comprehension, whose element goes into its own field.
Node *Parser::bracket_atom()
{
    int start = advance();
    int m = mark();
    if (accept(Tok::RSQB)) {
        Node *list = make(NodeKind::List, start);
        list->ctx = Context::Load;
        return list;
    }
    Node *first = star_named_expression();
    if (first->kind != NodeKind::Starred && (at_kw(Kw::For) || at_kw(Kw::Async))) {
        Node *comp = make(NodeKind::ListComp, start);
        set(comp, fields::ListComp::Elt, first);
        comprehension_clauses(comp, fields::ListComp::Generators);
        expect(Tok::RSQB);
        finish(comp, start);
        return comp;
    }
    push(first);
    if (accept(Tok::COMMA) && !at(Tok::RSQB) && can_start_expression())
        star_named_expressions();
    expect(Tok::RSQB);
    Node *list = make(NodeKind::List, start);
    set_list(list, fields::List::Elts, m);
    list->ctx = Context::Load;
    return list;
}

// The first item decides the kind. `**` makes a dict; `*` or `name :=` makes a set; any other
// expression makes a dict if a colon follows and a set if not. `{}` is the empty dict.
Node *Parser::brace_atom()
{
    int start = advance();
    if (accept(Tok::RBRACE))
        return make(NodeKind::Dict, start);
    bool is_dict;
    int key_start = _pos;
    Node *first_key = nullptr;
    Node *first_value = nullptr;
    Node *first_element = nullptr;
    if (at(Tok::DOUBLESTAR)) {
        is_dict = true;
        advance();
        first_value = bitwise_or();
        // Unpacking cannot be the element of a comprehension, so `{**a for a in b}` is refused.
        if (at_kw(Kw::For) || at_kw(Kw::Async))
            fail();
    } else if (at(Tok::STAR) || (at_name() && type_at(1) == Tok::COLONEQUAL)) {
        is_dict = false;
        first_element = star_named_expression();
    } else {
        Node *e = expression();
        if (at(Tok::COLON)) {
            is_dict = true;
            advance();
            first_key = e;
            first_value = expression();
            if (at_kw(Kw::For) || at_kw(Kw::Async)) {
                Node *comp = make(NodeKind::DictComp, start);
                set(comp, fields::DictComp::Key, first_key);
                set(comp, fields::DictComp::Value, first_value);
                comprehension_clauses(comp, fields::DictComp::Generators);
                expect(Tok::RBRACE);
                finish(comp, start);
                return comp;
            }
        } else {
            if (_diag && (at(Tok::COLONEQUAL) || at(Tok::EQUAL)))
                invalid_named_expression(e, key_start);
            if (at(Tok::COLONEQUAL))
                fail();
            is_dict = false;
            first_element = e;
        }
    }
    if (is_dict) {
        // Keys and values grow side by side, which the single scratch stack cannot do, so two
        // vectors are used. Unpacking is stored as a null key: `{**a, 'b': 1}` has the keys null
        // and `'b'` and the values `a` and `1`.
        std::vector<Node *> keys {first_key};
        std::vector<Node *> values {first_value};
        while (accept(Tok::COMMA)) {
            if (at(Tok::RBRACE))
                break;
            if (accept(Tok::DOUBLESTAR)) {
                keys.push_back(nullptr);
                values.push_back(bitwise_or());
                continue;
            }
            _no_comma_hint_at = _pos;
            Node *key = expression();
            expect(Tok::COLON);
            keys.push_back(key);
            values.push_back(expression());
        }
        expect(Tok::RBRACE);
        Node *dict = make(NodeKind::Dict, start);
        set_list(dict, fields::Dict::Keys, keys);
        set_list(dict, fields::Dict::Values, values);
        return dict;
    }
    if (first_element->kind != NodeKind::Starred && (at_kw(Kw::For) || at_kw(Kw::Async))) {
        Node *comp = make(NodeKind::SetComp, start);
        set(comp, fields::ListComp::Elt, first_element);
        comprehension_clauses(comp, fields::ListComp::Generators);
        expect(Tok::RBRACE);
        finish(comp, start);
        return comp;
    }
    int m = mark();
    push(first_element);
    if (accept(Tok::COMMA) && !at(Tok::RBRACE) && can_start_expression())
        star_named_expressions();
    expect(Tok::RBRACE);
    Node *set_node = make(NodeKind::Set, start);
    set_list(set_node, fields::Set::Elts, m);
    return set_node;
}

// Call it at `for` or `async`, since the first clause is read without a test. Another `async`
// continues the list only with `for` right behind it.
void Parser::comprehension_clauses(Node *owner, int field)
{
    int m = mark();
    do {
        push(for_if_clause());
    } while (at_kw(Kw::For) || (at_kw(Kw::Async) && at_kw_at(1, Kw::For)));
    set_list(owner, field, m);
}

Node *Parser::for_if_clause()
{
    DepthGuard guard(*this);
    bool is_async = accept_kw(Kw::Async);
    expect_kw(Kw::For);
    // The clause is created with an all-zero span, as comprehension nodes in Python's syntax tree
    // carry no position.
    Node *clause = make_span(NodeKind::Comprehension, 0, 0, 0, 0);
    clause->is_async = is_async;
    Node *target = nullptr;
    int target_start = _pos;
    try {
        // The target has its own rule because expression() would read `x in y` as a comparison and
        // swallow the `in` that is expected next.
        target = star_targets();
        expect_kw(Kw::In);
    } catch (const Fail &) {
        if (_diag) {
            _pos = target_start;
            invalid_for_if_clause_check();
            invalid_for_target_check();
        }
        throw;
    }
    set(clause, fields::Comprehension::Target, target);
    set(clause, fields::Comprehension::Iter, disjunction());
    // The iterable and the conditions are disjunctions, so an `if` after them begins a new
    // condition and not a conditional expression. `for x in a if b if c` therefore has two
    // separate entries in Ifs.
    int m = mark();
    while (at_kw(Kw::If) && attempt([&] {
               advance();
               push(disjunction());
           })) { }
    set_list(clause, fields::Comprehension::Ifs, m);
    return clause;
}

// --- calls -----------------------------------------------------------------------------

Node *Parser::arguments_call(Node *func, int start)
{
    DepthGuard guard(*this);
    int open = advance();
    Prefetched first;
    // A generator expression as the sole argument needs no brackets of its own.
    if (!at(Tok::RPAR) && !at(Tok::STAR) && !at(Tok::DOUBLESTAR)
        && !(at_name() && type_at(1) == Tok::EQUAL) && can_start_expression()) {
        first.start = _pos;
        first.node
            = at_name() && type_at(1) == Tok::COLONEQUAL ? assignment_expression() : expression();
        first.end = _pos;
        if (at_kw(Kw::For) || (at_kw(Kw::Async) && at_kw_at(1, Kw::For))) {
            int m = mark();
            // The node starts at the opening bracket of the call, which serves as the bracket of
            // the generator expression too.
            Node *gen = make(NodeKind::GeneratorExp, open);
            set(gen, fields::ListComp::Elt, first.node);
            try {
                comprehension_clauses(gen, fields::ListComp::Generators);
                // A generator expression without brackets must be the only argument. In `f(x for x
                // in y, 1)` a comma stands here, so the normal reading takes over and cannot
                // accept the `for`.
                if (at(Tok::RPAR)) {
                    advance();
                    finish(gen, open);
                    Node *call = make(NodeKind::Call, start);
                    set(call, fields::Call::Func, func);
                    set(call, fields::Call::Args, gen);
                    return call;
                }
            } catch (const Fail &) {
                _scratch.resize(size_t(m));
            }
            // Not a generator expression: the arguments start again with the same element.
            _pos = first.end;
        }
        // The argument rules begin again at the first argument; argument() recognises the position
        // and jumps to the stored end.
        _pos = first.start;
    }
    Node *call = make(NodeKind::Call, start);
    set(call, fields::Call::Func, func);
    call_arguments_into(call, first.node ? &first : nullptr);
    expect(Tok::RPAR);
    finish(call, start);
    return call;
}

void Parser::call_arguments_into(Node *call, const Prefetched *first)
{
    // `args [','] &')'`; the closing bracket is left to the caller.
    int args_start = _pos;
    // Points to a local of arguments_call, so it is cleared as soon as args() returns.
    _prefetched = first;
    ArgList list;
    // The trailing comma is accepted only after at least one argument, so `f(,)` fails below.
    bool any = !at(Tok::RPAR) && args(list);
    _prefetched = nullptr;
    if (any)
        accept(Tok::COMMA);
    if (!at(Tok::RPAR)) {
        if (_diag)
            invalid_arguments(args_start);
        fail();
    }
    set_list(call, fields::Call::Args, list.positional);
    set_list(call, fields::Call::Keywords, list.keywords);
}

// For `f(a, *b, c=1, **d)`, phase 0 takes `a` and `*b` and refuses `c=1`; kwargs then takes `c=1`
// in phase 1 and `**d` in phase 2. A comma with nothing usable behind it is given back to the
// caller.
bool Parser::args(ArgList &list)
{
    // Positional arguments (with `*` unpacking), then keyword arguments with `*` unpacking,
    // then keyword arguments with `**` unpacking; each list goes as far as it can.
    if (argument(0, list)) {
        while (at(Tok::COMMA) && starts_argument_at(1)) {
            int comma = _pos;
            advance();
            if (!argument(0, list)) {
                _pos = comma;
                break;
            }
        }
        if (at(Tok::COMMA) && starts_argument_at(1)) {
            int comma = _pos;
            advance();
            if (!kwargs(list))
                _pos = comma;
        }
        return true;
    }
    return kwargs(list);
}

// Once phase 2 has begun there is no way back to phase 1: `f(c=1, *b)` is accepted, but in `f(**d,
// *b)` the second argument is refused and the call fails at it.
bool Parser::kwargs(ArgList &list)
{
    auto gather = [&](int phase) {
        while (at(Tok::COMMA) && starts_argument_at(1)) {
            int comma = _pos;
            advance();
            if (!argument(phase, list)) {
                _pos = comma;
                return;
            }
        }
    };
    if (argument(1, list)) {
        gather(1);
        if (at(Tok::COMMA)) {
            int comma = _pos;
            advance();
            if (argument(2, list))
                gather(2);
            else
                _pos = comma;
        }
        list.had_kwargs = true;
        return true;
    }
    if (argument(2, list)) {
        gather(2);
        list.had_kwargs = true;
        return true;
    }
    return false;
}

// Reports a mismatch by returning false instead of throwing Fail, with the position, the scratch
// stack and both lists as they were on entry. The early refusals are skipped in the diagnostic
// pass, so that the invalid_ checks get to see such arguments.
bool Parser::argument(int phase, ArgList &list)
{
    // phase 0: `*expr` or a positional argument; 1: `name=expr` or `*expr`;
    // 2: `name=expr` or `**expr`.
    int start = _pos;
    // What cannot begin an argument of this kind is refused before anything is read: keyword
    // arguments are common, and a failed attempt is costly.
    bool named = at_name() && type_at(1) == Tok::EQUAL;
    if (!starts_argument_at(0) && !_diag)
        return false;
    if (phase == 0 && (named || at(Tok::DOUBLESTAR)) && !_diag)
        return false;
    if (phase == 1 && at(Tok::DOUBLESTAR) && !_diag)
        return false;
    int m = mark();
    size_t positional = list.positional.size();
    size_t keywords = list.keywords.size();
    try {
        if (phase > 0 && _diag)
            invalid_kwarg();
        // An unpacked `*b` goes to the positional list even after a keyword, so `f(c=1, *b)`
        // stores it in Args.
        if (at(Tok::STAR) && phase < 2) {
            list.positional.push_back(starred_expression());
            return true;
        }
        if (phase == 0) {
            Node *value;
            bool walrus = at_name() && type_at(1) == Tok::COLONEQUAL;
            // Matching the start position ensures that the node read ahead is used for the first
            // argument and not for a later one.
            if (_prefetched && _prefetched->start == start) {
                value = _prefetched->node;
                _pos = _prefetched->end;
            } else {
                value = walrus ? assignment_expression() : expression();
            }
            // A `=` or `:=` here follows something other than a bare name, as in `f(a.b=1)`, so
            // this is no positional argument.
            if ((!walrus && at(Tok::COLONEQUAL)) || at(Tok::EQUAL))
                fail();
            list.positional.push_back(value);
            return true;
        }
        if (at_name() && type_at(1) == Tok::EQUAL) {
            int name = advance();
            advance();
            Node *value = expression();
            Node *keyword = make(NodeKind::Keyword, name);
            keyword->name = identifier(name);
            set(keyword, fields::Keyword::Value, value);
            list.keywords.push_back(keyword);
            return true;
        }
        if (phase == 2 && at(Tok::DOUBLESTAR)) {
            advance();
            Node *value = expression();
            // `**` unpacking is a Keyword whose name is left unset, which is how it differs from
            // `name=value`.
            Node *keyword = make(NodeKind::Keyword, start);
            set(keyword, fields::Keyword::Value, value);
            list.keywords.push_back(keyword);
            list.keyword_unpacking = true;
            return true;
        }
        fail();
    } catch (const Fail &) {
        _pos = start;
        _scratch.resize(size_t(m));
        list.positional.resize(positional);
        list.keywords.resize(keywords);
        return false;
    }
}

// --- numbers -------------------------------------------------------------------------------

Node *Parser::number()
{
    int index = advance();
    QStringView text = token_text(index);
    Node *node = make(NodeKind::Constant, index);
    node->literal = text;
    QChar last = text.back();
    bool is_hex = text.size() > 1 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
    if (!is_hex && (last == u'j' || last == u'J')) {
        node->constant = ConstantKind::Complex;
    } else if (!is_hex && (text.contains(u'.') || text.contains(u'e') || text.contains(u'E'))
               && !(
                   text.size() > 1 && text[0] == u'0'
                   && (text[1] == u'o' || text[1] == u'O' || text[1] == u'b' || text[1] == u'B'))) {
        node->constant = ConstantKind::Float;
    } else {
        node->constant = ConstantKind::Int;
        check_number(index);
    }
    return node;
}

void Parser::check_number(int index)
{
    // The interpreter refuses to convert a decimal integer of more than this many digits.
    constexpr int MAX_STR_DIGITS = 4300;
    QStringView text = token_text(index);
    // A text this short cannot hold too many digits, so ordinary numbers skip the count.
    if (text.size() <= MAX_STR_DIGITS)
        return;
    // A letter after a leading zero means hexadecimal, octal or binary, to which the limit does
    // not apply.
    if (text.size() > 1 && text[0] == u'0' && text[1] != u'_' && !text[1].isDigit())
        return;
    int digits = 0;
    // Underscores do not count: 4301 characters of which one is `_` make 4300 digits, which is
    // still allowed.
    for (QChar c : text) {
        if (c.isDigit())
            ++digits;
    }
    if (digits <= MAX_STR_DIGITS)
        return;
    const LexToken &t = tok(index);
    raise_at(QStringLiteral("Exceeds the limit (%1 digits) for integer string conversion: value "
                            "has %2 digits; use sys.set_int_max_str_digits() to increase the "
                            "limit - Consider hexadecimal for huge integer literals to avoid "
                            "decimal conversion limits.")
                 .arg(MAX_STR_DIGITS)
                 .arg(digits),
             t.line, -1, t.end_line, -1);
}

// --- targets -------------------------------------------------------------------------------

bool Parser::is_target_lookahead()
{
    Tok t = type();
    return t == Tok::LPAR || t == Tok::LSQB || t == Tok::DOT;
}

// Token 0 is the dot, 1 the name and 2 the one that decides: in `.b[0]` it is `[`, so the result
// is true.
bool Parser::is_target_lookahead_after_name()
{
    // For `.NAME`: whether another suffix follows the name.
    if (!at_name_at(1))
        return false;
    Tok t = type_at(2);
    return t == Tok::LPAR || t == Tok::LSQB || t == Tok::DOT;
}

// Checks a finished tree and goes into tuples and lists, where every element must qualify; an
// empty one does. A star directly inside another star is refused.
bool Parser::is_star_target(const Node *node)
{
    switch (node->kind) {
    case NodeKind::Name:
    case NodeKind::Attribute:
    case NodeKind::Subscript:
        return true;
    case NodeKind::Starred: {
        const Node *value = node->child(fields::Starred::Value);
        return value->kind != NodeKind::Starred && is_star_target(value);
    }
    case NodeKind::Tuple:
    case NodeKind::List:
        for (const Node *item : node->field(fields::List::Elts)) {
            if (!is_star_target(item))
                return false;
        }
        return true;
    default:
        return false;
    }
}

// Narrower than is_star_target: tuples, lists and starred nodes do not qualify.
bool Parser::is_single_target(const Node *node)
{
    return node->kind == NodeKind::Name || node->kind == NodeKind::Attribute
        || node->kind == NodeKind::Subscript;
}

// Gives one target as it is and several as a Store tuple. In `for x, in y` the comma is taken,
// `in` cannot start a target, and the result is a tuple of one.
Node *Parser::star_targets()
{
    DepthGuard guard(*this);
    int start = _pos;
    Node *first = star_target();
    if (!at(Tok::COMMA))
        return first;
    int m = mark();
    push(first);
    while (accept(Tok::COMMA)) {
        if (!can_start_target())
            break;
        push(star_target());
    }
    return tuple_of(start, m, Context::Store);
}

bool Parser::can_start_target()
{
    Tok t = type();
    if (t == Tok::STAR || t == Tok::LPAR || t == Tok::LSQB)
        return true;
    // Signs, `not`, `lambda` and `await` begin expressions but no target. Numbers and strings stay
    // in, because a target may start with one, as in `"a".b`.
    return can_start_expression() && t != Tok::MINUS && t != Tok::PLUS && t != Tok::TILDE
        && !at_kw(Kw::Not) && !at_kw(Kw::Lambda) && !at_kw(Kw::Await);
}

Node *Parser::star_target()
{
    DepthGuard guard(*this);
    if (at(Tok::STAR)) {
        int start = advance();
        if (at(Tok::STAR))
            fail();
        Node *value = star_target();
        Node *starred = make(NodeKind::Starred, start);
        set(starred, fields::Starred::Value, value);
        starred->ctx = Context::Store;
        return starred;
    }
    return target_with_star_atom(false);
}

// Reads one target without a leading `*`. For `a.b.c`, atom() gives `a`, primary_suffixes takes
// `.b` because another suffix follows, and `.c` becomes the Attribute with Store or Del context.
Node *Parser::target_with_star_atom(bool for_del)
{
    DepthGuard guard(*this);
    int start = _pos;
    int scratch = mark();
    // A primary with suffixes ending in `.name` or `[...]`; else a name or a bracketed group
    // of targets.
    try {
        Node *value = atom();
        if (is_target_lookahead()) {
            value = primary_suffixes(value, start, true);
            if (at(Tok::DOT)) {
                advance();
                if (!at_name())
                    fail();
                int name = advance();
                Node *node = make(NodeKind::Attribute, start);
                set(node, fields::Attribute::Value, value);
                node->name = identifier(name);
                node->ctx = for_del ? Context::Del : Context::Store;
                return node;
            }
            if (at(Tok::LSQB)) {
                advance();
                Node *index = slices();
                expect(Tok::RSQB);
                if (is_target_lookahead())
                    fail();
                Node *node = make(NodeKind::Subscript, start);
                set(node, fields::Subscript::Value, value);
                set(node, fields::Subscript::Slice, index);
                node->ctx = for_del ? Context::Del : Context::Store;
                return node;
            }
            // The last suffix was a call, as in `f()`, and a call cannot be assigned to or
            // deleted.
            fail();
        }
    } catch (const Fail &) {
        _scratch.resize(size_t(scratch));
    }
    // Also reached without a failure, when a name or group has no suffix. It is read again because
    // atom() built it with Load context, and star_atom makes new nodes with the right one.
    _pos = start;
    return star_atom(for_del);
}

// Reads a name or a bracketed group of targets. With for_del the members come from
// target_with_star_atom, which knows no `*`, so a starred item is refused inside `del`.
Node *Parser::star_atom(bool for_del)
{
    Context ctx = for_del ? Context::Del : Context::Store;
    int start = _pos;
    if (at_name())
        return name_node(advance(), ctx);
    if (at(Tok::LPAR)) {
        advance();
        if (accept(Tok::RPAR))
            return tuple_of(start, mark(), ctx);
        Node *first = for_del ? target_with_star_atom(true) : star_target();
        // `(a)` returns `a` itself. A starred target is held back from this, so `(*a)` fails at
        // the expected comma while `(*a,)` is a tuple.
        if (at(Tok::RPAR) && first->kind != NodeKind::Starred) {
            advance();
            return first;
        }
        int m = mark();
        push(first);
        expect(Tok::COMMA);
        while (!at(Tok::RPAR)) {
            push(for_del ? target_with_star_atom(true) : star_target());
            if (!accept(Tok::COMMA))
                break;
        }
        expect(Tok::RPAR);
        return tuple_of(start, m, ctx);
    }
    if (at(Tok::LSQB)) {
        advance();
        int m = mark();
        // The test at the top allows both `[]` and a trailing comma.
        while (!at(Tok::RSQB)) {
            push(for_del ? target_with_star_atom(true) : star_target());
            if (!accept(Tok::COMMA))
                break;
        }
        expect(Tok::RSQB);
        Node *list = make(NodeKind::List, start);
        set_list(list, fields::List::Elts, m);
        list->ctx = ctx;
        return list;
    }
    fail();
}

// Returns a tuple even for a single target, so the caller finds the targets of `del a` and `del a,
// b` in the same place.
Node *Parser::del_targets()
{
    int start = _pos;
    int m = mark();
    for (;;) {
        push(target_with_star_atom(true));
        if (!accept(Tok::COMMA))
            break;
        // The comma has been taken, so stopping here accepts `del a,`. can_start_target would let
        // `*` through, which `del` does not allow.
        if (!can_start_target() || at(Tok::STAR))
            break;
    }
    return tuple_of(start, m, Context::Del);
}

} // namespace python::detail
