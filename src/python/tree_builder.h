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
// destructible objects may live here.
class Arena
{
public:
    void *allocate(size_t bytes, size_t align)
    {
        size_t pad = (align - reinterpret_cast<uintptr_t>(_cursor) % align) % align;
        if (pad + bytes > _left)
            grow(bytes + align);
        pad = (align - reinterpret_cast<uintptr_t>(_cursor) % align) % align;
        void *result = _cursor + pad;
        _cursor += pad + bytes;
        _left -= pad + bytes;
        return result;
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

private:
    static constexpr size_t BLOCK_SIZE = 64 * 1024;

    void grow(size_t at_least)
    {
        size_t size = std::max(at_least, BLOCK_SIZE << std::min<size_t>(_blocks.size(), 6));
        _blocks.push_back(std::make_unique<std::byte[]>(size));
        _cursor = _blocks.back().get();
        _left = size;
    }

    std::vector<std::unique_ptr<std::byte[]>> _blocks;
    std::byte *_cursor = nullptr;
    size_t _left = 0;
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
