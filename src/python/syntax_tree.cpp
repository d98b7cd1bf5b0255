/*
 * Gives the names of node kinds and operators, lists a tree in breadth-first order and manages the
 * memory blocks behind an arena. An arena gets its blocks through grow() and, when destroyed,
 * hands those of the standard size to a pool kept per thread, from which later arenas on that
 * thread take them again. A SyntaxTree can also tell whether a view points into the source text it
 * holds.
 */
#include "python/syntax_tree.h"

#include "python/tree_builder.h"

namespace python {

// The enum value is the index, so the table must follow the order of NodeKind. The assertion
// compares only the counts: two swapped entries would still compile and give wrong names.
const char *node_kind_name(NodeKind kind)
{
    static const char *const names[] = {
        "Module",
        "FunctionDef",
        "AsyncFunctionDef",
        "ClassDef",
        "Return",
        "Delete",
        "Assign",
        "TypeAlias",
        "AugAssign",
        "AnnAssign",
        "For",
        "AsyncFor",
        "While",
        "If",
        "With",
        "AsyncWith",
        "Match",
        "Raise",
        "Try",
        "TryStar",
        "Assert",
        "Import",
        "ImportFrom",
        "Global",
        "Nonlocal",
        "Expr",
        "Pass",
        "Break",
        "Continue",
        "BoolOp",
        "NamedExpr",
        "BinOp",
        "UnaryOp",
        "Lambda",
        "IfExp",
        "Dict",
        "Set",
        "ListComp",
        "SetComp",
        "DictComp",
        "GeneratorExp",
        "Await",
        "Yield",
        "YieldFrom",
        "Compare",
        "Call",
        "FormattedValue",
        "JoinedStr",
        "Constant",
        "Attribute",
        "Subscript",
        "Starred",
        "Name",
        "List",
        "Tuple",
        "Slice",
        "comprehension",
        "ExceptHandler",
        "arguments",
        "arg",
        "keyword",
        "alias",
        "withitem",
        "match_case",
        "MatchValue",
        "MatchSingleton",
        "MatchSequence",
        "MatchMapping",
        "MatchClass",
        "MatchStar",
        "MatchAs",
        "MatchOr",
        "TypeVar",
        "ParamSpec",
        "TypeVarTuple",
    };
    static_assert(std::size(names) == size_t(NodeKind::TypeVarTuple) + 1);
    return names[size_t(kind)];
}

// Indexed like node_kind_name(), so a new operator needs its name at the same place as in the
// enum.
const char *operator_name(Operator op)
{
    static const char *const names[] = {
        "And", "Or",     "Add",    "Sub",   "Mult",   "MatMult", "Div",      "Mod",
        "Pow", "LShift", "RShift", "BitOr", "BitXor", "BitAnd",  "FloorDiv", "Invert",
        "Not", "UAdd",   "USub",   "Eq",    "NotEq",  "Lt",      "LtE",      "Gt",
        "GtE", "Is",     "IsNot",  "In",    "NotIn",
    };
    static_assert(std::size(names) == size_t(Operator::NotIn) + 1);
    return names[size_t(op)];
}

std::vector<const Node *> breadth_first(const Node *root)
{
    std::vector<const Node *> order;
    if (!root)
        return order;
    order.push_back(root);
    // The result doubles as the queue: every node's children are appended after all nodes that
    // were queued before it, which is exactly the order of ast.walk's deque.
    for (size_t next = 0; next < order.size(); ++next) {
        // The vector is indexed anew for each node because push_back may move its storage; the
        // field lists belong to the node and stay put.
        for (const NodeList &list : order[next]->fields) {
            for (const Node *child : list) {
                if (child)
                    order.push_back(child);
            }
        }
    }
    return order;
}

namespace {

// Blocks kept for the next parse on this thread; enough for a large file.
constexpr size_t POOL_LIMIT = 512;

// Each thread has its own vector, so no lock is needed; blocks still in it are freed when the
// thread ends.
std::vector<std::byte *> &block_pool()
{
    static thread_local struct Pool
    {
        std::vector<std::byte *> blocks;
        ~Pool()
        {
            for (std::byte *block : blocks)
                delete[] block;
        }
    } pool;
    return pool.blocks;
}

} // namespace

// Only blocks of exactly BLOCK_SIZE are pooled, because the pool keeps bare pointers and grow()
// assumes that size for what it takes out.
Arena::~Arena()
{
    std::vector<std::byte *> &pool = block_pool();
    for (const Block &block : _blocks) {
        if (block.size == BLOCK_SIZE && pool.size() < POOL_LIMIT)
            pool.push_back(block.data);
        else
            delete[] block.data;
    }
}

// Makes another block current and gives up what was left of the former one, which stays in _blocks
// until the arena is destroyed. A pooled block still holds its old bytes.
void Arena::grow(size_t at_least)
{
    Block block;
    std::vector<std::byte *> &pool = block_pool();
    if (at_least <= BLOCK_SIZE && !pool.empty()) {
        block = {pool.back(), BLOCK_SIZE};
        pool.pop_back();
    } else {
        // A request one byte over BLOCK_SIZE gets a block of just that size, which the destructor
        // later deletes.
        block.size = std::max(at_least, BLOCK_SIZE);
        block.data = new std::byte[block.size];
    }
    _blocks.push_back(block);
    _cursor = block.data;
    _end = block.data + block.size;
}

SyntaxTree::SyntaxTree() = default;
SyntaxTree::~SyntaxTree() = default;
SyntaxTree::SyntaxTree(SyntaxTree &&) noexcept = default;
SyntaxTree &SyntaxTree::operator=(SyntaxTree &&) noexcept = default;

// Compares addresses, not characters, so an equal name stored elsewhere gives false. Only the
// start of the view is tested.
bool SyntaxTree::is_source_slice(QStringView identifier) const
{
    if (!_storage)
        return false;
    const auto *begin = reinterpret_cast<const QChar *>(_storage->text.data());
    const QChar *end = begin + _storage->text.size();
    return identifier.data() >= begin && identifier.data() < end;
}

} // namespace python
