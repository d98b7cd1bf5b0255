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
        raise_last_token(LexError::Kind::Syntax, QStringLiteral("invalid syntax"));
    const char *what = expr_name(bad);
    if (type == TargetsType::Del)
        raise_node(bad, QStringLiteral("cannot delete %1").arg(QLatin1String(what)));
    raise_node(bad, QStringLiteral("cannot assign to %1").arg(QLatin1String(what)));
}

void Parser::invalid_expression(int start)
{
    (void)start;
}

void Parser::invalid_named_expression_check(Node *value, int start)
{
    (void)start;
    if (at(Tok::COLONEQUAL))
        raise_node(value,
                   QStringLiteral("cannot use assignment expressions with %1")
                       .arg(QLatin1String(expr_name(value))));
}

void Parser::invalid_assignment(Node *first, int start, Tok op)
{
    (void)first;
    (void)start;
    (void)op;
}

void Parser::invalid_arithmetic_check(Tok op)
{
    (void)op;
}

void Parser::invalid_for_target(int for_token)
{
    (void)for_token;
}

void Parser::invalid_for_if_clause_check() { }

void Parser::invalid_kwarg_check() { }

void Parser::invalid_arguments_check(int args_start)
{
    (void)args_start;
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
