#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

namespace analysis {

// Gives every distinct name a small number, so the passes compare numbers instead of strings and
// remember what they learnt about a name from one check to the next. The table keeps its own
// copy of each name, in large blocks that never move: a view of a name stays valid as long as
// the table, and a new name costs no allocation of its own.
class NameTable
{
public:
    NameTable();
    NameTable(const NameTable &other);
    NameTable &operator=(const NameTable &other);
    NameTable(NameTable &&) noexcept = default;
    NameTable &operator=(NameTable &&) noexcept = default;
    ~NameTable();

    // The number of `name`, adding it when it is new. Numbers count up from 0 in the order the
    // names were first seen.
    int intern(QStringView name);
    int size() const { return int(_names.size()); }
    QStringView name(int id) const { return _names[size_t(id)]; }

private:
    void grow();
    const char16_t *keep(QStringView name);

    struct Slot
    {
        uint32_t hash = 0;
        int id = -1; // -1 marks a free slot
    };
    struct Block
    {
        std::unique_ptr<char16_t[]> data;
        size_t size = 0;
    };

    std::vector<QStringView> _names; // into _blocks
    std::vector<Slot> _slots; // open addressing; the hash beside the id spares a look at the name
    std::vector<Block> _blocks;
    size_t _block_used = 0; // of the last block
};

} // namespace analysis
