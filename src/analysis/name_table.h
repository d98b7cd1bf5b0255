#pragma once

#include <QStringView>

#include <cstdint>
#include <vector>

namespace analysis {

// Gives every distinct name of one check a small number, so the passes compare numbers instead of
// strings. The views must outlive the table: they point into the token stream, the syntax tree or
// the fixed word lists.
class NameTable
{
public:
    NameTable();

    // The number of `name`, adding it when it is new. Numbers count up from 0 in the order the
    // names were first seen.
    int intern(QStringView name);
    int size() const { return int(_names.size()); }
    QStringView name(int id) const { return _names[size_t(id)]; }

private:
    void grow();

    std::vector<QStringView> _names;
    std::vector<uint32_t> _hashes;
    std::vector<int> _slots; // open addressing, -1 marks a free slot
};

} // namespace analysis
