#include "analysis/name_table.h"

#include <cstring>

namespace analysis {

namespace {

constexpr size_t INITIAL_SLOTS = 4096;

uint32_t hash_of(QStringView text)
{
    // FNV-1a over the UTF-16 units: names are short, so a simple per-unit hash is the fastest.
    uint32_t h = 2166136261u;
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

bool same(const QString &stored, QStringView name)
{
    // An empty view may hold no pointer at all, which memcmp must not be given.
    return stored.size() == name.size()
        && (name.isEmpty()
            || std::memcmp(stored.constData(), name.data(), size_t(name.size()) * sizeof(QChar))
                == 0);
}

} // namespace

NameTable::NameTable() : _slots(INITIAL_SLOTS) { }

int NameTable::intern(QStringView name)
{
    const uint32_t h = hash_of(name);
    const size_t mask = _slots.size() - 1;
    for (size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const int id = _slots[slot].id;
        if (id < 0) {
            const int fresh = int(_names.size());
            _names.push_back(name.toString());
            _slots[slot] = {h, fresh};
            // Keep the table at most half full so probe runs stay short.
            if (_names.size() * 2 > _slots.size())
                grow();
            return fresh;
        }
        if (_slots[slot].hash == h && same(_names[size_t(id)], name))
            return id;
    }
}

void NameTable::grow()
{
    std::vector<Slot> table(_slots.size() * 2);
    const size_t mask = table.size() - 1;
    for (const Slot &entry : _slots) {
        if (entry.id < 0)
            continue;
        size_t slot = entry.hash & mask;
        while (table[slot].id >= 0)
            slot = (slot + 1) & mask;
        table[slot] = entry;
    }
    _slots.swap(table);
}

} // namespace analysis
