#include "python/parser.h"

#include "python/tree_builder.h"

namespace python {

ParseResult parse(const QString &source)
{
    ParseResult result;
    auto &storage = TreeBuilder::storage(result.tree);
    storage = std::make_unique<TreeBuilder::Storage>();
    storage->source = source;
    Node *module = storage->arena.make<Node>();
    module->kind = NodeKind::Module;
    NodeList *lists = storage->arena.make_array<NodeList>(2);
    module->fields = std::span<const NodeList>(lists, 2);
    TreeBuilder::set_root(result.tree, module);
    return result;
}

} // namespace python
