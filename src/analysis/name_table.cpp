#include "analysis/name_table.h"

#include <cstring>

namespace analysis {

namespace {

constexpr size_t INITIAL_SLOTS = 4096;
// Characters per block of names: a few hundred names each. A longer name gets a block of its own.
constexpr size_t BLOCK_CHARS = 8192;

uint32_t hash_of(QStringView text)
{
    // Four UTF-16 units at a time: names are short, so few rounds and no per-unit loop.
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    size_t bytes = size_t(text.size()) * sizeof(char16_t);
    uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes;
    while (bytes >= 8) {
        uint64_t word;
        std::memcpy(&word, data, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
        data += 8;
        bytes -= 8;
    }
    // The rest is two, four or six bytes: two loads that may overlap, no loop over bytes.
    if (bytes >= 4) {
        uint32_t low, high;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + bytes - 4, 4);
        h = (h ^ (uint64_t(high) << 32 | low)) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
    } else if (bytes == 2) {
        uint16_t last;
        std::memcpy(&last, data, 2);
        h = (h ^ last) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
    }
    return uint32_t(h) ^ uint32_t(h >> 32);
}

bool same(QStringView stored, QStringView name)
{
    // An empty view may hold no pointer at all, which memcmp must not be given.
    return stored.size() == name.size()
        && (name.isEmpty()
            || std::memcmp(stored.data(), name.data(), size_t(name.size()) * sizeof(QChar)) == 0);
}

} // namespace

NameTable::NameTable() : _slots(INITIAL_SLOTS) { }

NameTable::NameTable(const NameTable &other) : _slots(other._slots)
{
    _names.reserve(other._names.size());
    for (QStringView name : other._names)
        _names.push_back(QStringView(keep(name), name.size()));
}

NameTable &NameTable::operator=(const NameTable &other)
{
    if (this != &other)
        *this = NameTable(other);
    return *this;
}

NameTable::~NameTable() = default;

const char16_t *NameTable::keep(QStringView name)
{
    const size_t size = size_t(name.size());
    if (size == 0)
        return u"";
    if (_blocks.empty() || _block_used + size > _blocks.back().size) {
        const size_t block_size = std::max(BLOCK_CHARS, size);
        // A long name in a block of its own leaves the block being filled where it was.
        if (size > BLOCK_CHARS / 4 && !_blocks.empty()) {
            Block own {std::make_unique_for_overwrite<char16_t[]>(size), size};
            std::memcpy(own.data.get(), name.data(), size * sizeof(char16_t));
            const char16_t *kept = own.data.get();
            _blocks.insert(_blocks.end() - 1, std::move(own));
            return kept;
        }
        _blocks.push_back({std::make_unique_for_overwrite<char16_t[]>(block_size), block_size});
        _block_used = 0;
    }
    char16_t *at = _blocks.back().data.get() + _block_used;
    std::memcpy(at, name.data(), size * sizeof(char16_t));
    _block_used += size;
    return at;
}

int NameTable::intern(QStringView name)
{
    const uint32_t h = hash_of(name);
    const size_t mask = _slots.size() - 1;
    for (size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const int id = _slots[slot].id;
        if (id < 0) {
            const int fresh = int(_names.size());
            _names.push_back(QStringView(keep(name), name.size()));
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
