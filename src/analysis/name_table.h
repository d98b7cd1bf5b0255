#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace analysis {

// Gives every distinct name a small number, so the passes compare numbers instead of strings and
// remember what they learnt about a name from one check to the next. The table keeps its own
// copy of each name.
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

    struct Slot
    {
        uint32_t hash = 0;
        int id = -1; // -1 marks a free slot
    };

    std::vector<QString> _names;
    std::vector<Slot> _slots; // open addressing; the hash beside the id spares a look at the name
};

} // namespace analysis
