#include "analysis/name_table.h"

namespace analysis {

namespace {

constexpr size_t INITIAL_SLOTS = 1024;

uint32_t hash_of(QStringView text)
{
    // FNV-1a over the UTF-16 units: names are short, so a simple byte-wise hash is the fastest.
    uint32_t h = 2166136261u;
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

} // namespace

NameTable::NameTable() : _slots(INITIAL_SLOTS, -1) { }

int NameTable::intern(QStringView name)
{
    const uint32_t h = hash_of(name);
    const size_t mask = _slots.size() - 1;
    for (size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const int id = _slots[slot];
        if (id < 0) {
            const int fresh = int(_names.size());
            _names.push_back(name);
            _hashes.push_back(h);
            _slots[slot] = fresh;
            // Keep the table at most half full so probe runs stay short.
            if (_names.size() * 2 > _slots.size())
                grow();
            return fresh;
        }
        if (_hashes[size_t(id)] == h && _names[size_t(id)] == name)
            return id;
    }
}

void NameTable::grow()
{
    std::vector<int> table(_slots.size() * 2, -1);
    const size_t mask = table.size() - 1;
    for (size_t id = 0; id < _names.size(); ++id) {
        size_t slot = _hashes[id] & mask;
        while (table[slot] >= 0)
            slot = (slot + 1) & mask;
        table[slot] = int(id);
    }
    _slots.swap(table);
}

} // namespace analysis
