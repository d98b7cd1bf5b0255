#pragma once

#include "python/syntax_tree.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace python {

// Bump allocation for tree nodes and their field arrays: a parse allocates tens of thousands of
// small objects that all die together, so they are never freed one by one. Only trivially
// destructible objects may live here. Blocks go back to a small per-thread pool when the tree
// dies, so parsing on every keystroke reuses warm memory instead of faulting in fresh pages.
class Arena
{
public:
    Arena() = default;
    ~Arena();
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;

    void *allocate(size_t bytes, size_t align)
    {
        uintptr_t at = (reinterpret_cast<uintptr_t>(_cursor) + (align - 1)) & ~uintptr_t(align - 1);
        if (!_cursor || at + bytes > reinterpret_cast<uintptr_t>(_end)) {
            grow(bytes + align);
            at = (reinterpret_cast<uintptr_t>(_cursor) + (align - 1)) & ~uintptr_t(align - 1);
        }
        _cursor = reinterpret_cast<std::byte *>(at + bytes);
        return reinterpret_cast<void *>(at);
    }

    template<class T> T *make()
    {
        static_assert(std::is_trivially_destructible_v<T>);
        return new (allocate(sizeof(T), alignof(T))) T();
    }

    template<class T> T *make_array(size_t count)
    {
        static_assert(std::is_trivially_destructible_v<T>);
        if (count == 0)
            return nullptr;
        T *items = static_cast<T *>(allocate(sizeof(T) * count, alignof(T)));
        for (size_t i = 0; i < count; ++i)
            new (items + i) T();
        return items;
    }

    static constexpr size_t BLOCK_SIZE = 64 * 1024;

private:
    void grow(size_t at_least);

    struct Block
    {
        std::byte *data;
        size_t size;
    };
    std::vector<Block> _blocks;
    std::byte *_cursor = nullptr;
    std::byte *_end = nullptr;
};

struct SyntaxTree::Storage
{
    Arena arena;
    // The text the nodes' identifiers point into (the tokenizer's copy of the source).
    std::u16string text;
    // Strings that are not slices of the source (normalised identifiers, dotted names written
    // with spaces); QString data never moves, so views into them stay valid.
    std::vector<QString> strings;
};

// The parser's door into SyntaxTree's private parts.
class TreeBuilder
{
public:
    using Storage = SyntaxTree::Storage;
    static std::unique_ptr<SyntaxTree::Storage> &storage(SyntaxTree &tree) { return tree._storage; }
    static void set_root(SyntaxTree &tree, const Node *root) { tree._root = root; }
};

} // namespace python
