#include "analysis/names.h"

#include "python/syntax_tree.h"

namespace analysis {

using python::Node;
using python::NodeKind;

bool is_definition(const Node &node)
{
    return node.kind == NodeKind::FunctionDef || node.kind == NodeKind::AsyncFunctionDef
        || node.kind == NodeKind::ClassDef;
}

QStringView defined_name(const Node &node)
{
    switch (node.kind) {
    case NodeKind::FunctionDef:
    case NodeKind::AsyncFunctionDef:
    case NodeKind::ClassDef:
    case NodeKind::Arg:
        return node.name;
    case NodeKind::Name:
        return node.ctx == python::Context::Store ? node.name : QStringView();
    case NodeKind::Alias: {
        if (!node.asname.isEmpty())
            return node.asname;
        const qsizetype dot = node.name.indexOf(u'.');
        return dot < 0 ? node.name : node.name.left(dot);
    }
    default:
        return QStringView();
    }
}

std::span<const QStringView> other_bound_names(const Node &node, QStringView &single)
{
    switch (node.kind) {
    case NodeKind::Global:
    case NodeKind::Nonlocal:
        return node.identifiers;
    case NodeKind::ExceptHandler:
    case NodeKind::MatchAs:
    case NodeKind::MatchStar:
    case NodeKind::MatchMapping:
    case NodeKind::TypeVar:
    case NodeKind::ParamSpec:
    case NodeKind::TypeVarTuple:
        if (node.name.isEmpty())
            return {};
        single = node.name;
        return {&single, 1};
    default:
        return {};
    }
}

void add_unevaluated_parts(const Node &node, bool in_function, std::vector<const Node *> &never,
                           std::vector<const Node *> &annotations)
{
    namespace f = python::fields;
    const auto add = [](std::vector<const Node *> &list, const Node *part) {
        if (part)
            list.push_back(part);
    };
    switch (node.kind) {
    case NodeKind::FunctionDef:
    case NodeKind::AsyncFunctionDef:
        add(annotations, node.child(f::FunctionDef::Returns));
        break;
    case NodeKind::Arg:
        add(annotations, node.child(f::Arg::Annotation));
        break;
    case NodeKind::AnnAssign:
        add(in_function ? never : annotations, node.child(f::AnnAssign::Annotation));
        break;
    case NodeKind::TypeAlias:
        add(never, node.child(f::TypeAlias::Value));
        break;
    case NodeKind::TypeVar:
        add(never, node.child(f::TypeVar::Bound));
        add(never, node.child(f::TypeVar::DefaultValue));
        break;
    case NodeKind::ParamSpec:
    case NodeKind::TypeVarTuple:
        add(never, node.child(f::ParamSpec::DefaultValue));
        break;
    default:
        break;
    }
}

bool in_function_body(const Node &node, bool in_function)
{
    if (node.kind == NodeKind::ClassDef)
        return false;
    return in_function || node.kind == NodeKind::FunctionDef
        || node.kind == NodeKind::AsyncFunctionDef;
}

bool imports_future_annotations(const Node &node)
{
    if (node.kind != NodeKind::ImportFrom || node.name != u"__future__" || node.level != 0)
        return false;
    for (const Node *alias : node.field(python::fields::ImportFrom::Names)) {
        if (alias && alias->name == u"annotations")
            return true;
    }
    return false;
}

std::vector<QStringView> _collect_defined_names(const Node *root)
{
    std::vector<QStringView> names;
    for (const Node *node : python::breadth_first(root)) {
        const QStringView name = defined_name(*node);
        if (!name.isNull())
            names.push_back(name);
    }
    return names;
}

const Node *enclosing_definition(const std::vector<const Node *> &definitions, int cursor_line)
{
    const Node *best = nullptr;
    for (const Node *node : definitions) {
        if (node->line > cursor_line || node->end_line < cursor_line)
            continue;
        // Strictly smaller keys only, so among equals the first visited stays.
        if (!best || node->end_line - node->line < best->end_line - best->line
            || (node->end_line - node->line == best->end_line - best->line
                && node->line < best->line))
            best = node;
    }
    return best;
}

std::vector<QStringView> _get_enclosing_scope_names(const Node *root, int cursor_line)
{
    std::vector<const Node *> definitions;
    for (const Node *node : python::breadth_first(root)) {
        if (is_definition(*node))
            definitions.push_back(node);
    }
    const Node *scope = enclosing_definition(definitions, cursor_line);
    return scope ? _collect_defined_names(scope) : std::vector<QStringView>();
}

} // namespace analysis
