/*
 * Answers what kind of character a code point is, and whether a character name exists, from
 * constant tables. The code point checks settle ASCII by comparison and search sorted ranges for
 * the rest. Names are first tried as ideographs, whose code is read from the name itself, and then
 * looked up by hash.
 */
#include "python/unicode_tables.h"

#include <algorithm>
#include <cstring>

namespace python::unicode {

namespace {

// Needs ranges sorted by `low` that do not overlap. The search finds the first range starting
// above `c`, so only the one before it can hold `c`. With 10–20 and 30–40, 25 finds the second,
// and the first ends too early.
bool in_ranges(const CodeRange *table, size_t size, char32_t c)
{
    const CodeRange *end = table + size;
    const CodeRange *it
        = std::upper_bound(table, end, c, [](char32_t v, const CodeRange &r) { return v < r.low; });
    return it != table && (it - 1)->high >= c;
}

constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325u;
constexpr uint64_t FNV_PRIME = 0x100000001B3u;
constexpr char IDEOGRAPH_PREFIX[] = "CJK UNIFIED IDEOGRAPH-";
constexpr size_t IDEOGRAPH_PREFIX_LENGTH = sizeof(IDEOGRAPH_PREFIX) - 1;

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The interpreter computes unified ideographs from their code instead of storing their names:
// four or five upper-case hex digits after a case-insensitive prefix.
bool is_ideograph_name(const char *name, size_t length)
{
    if (length < IDEOGRAPH_PREFIX_LENGTH)
        return false;
    for (size_t i = 0; i < IDEOGRAPH_PREFIX_LENGTH; ++i) {
        if (upper(name[i]) != IDEOGRAPH_PREFIX[i])
            return false;
    }
    size_t digits = length - IDEOGRAPH_PREFIX_LENGTH;
    if (digits != 4 && digits != 5)
        return false;
    char32_t code = 0;
    for (size_t i = IDEOGRAPH_PREFIX_LENGTH; i < length; ++i) {
        // The digits are not folded as the prefix is: `4E00` is read, `4e00` is refused. Five
        // digits at most cannot overflow `code`.
        char c = name[i];
        if (c >= '0' && c <= '9')
            code = code * 16 + char32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            code = code * 16 + char32_t(c - 'A' + 10);
        else
            return false;
    }
    return in_ranges(UNIFIED_IDEOGRAPHS, UNIFIED_IDEOGRAPHS_SIZE, code);
}

} // namespace

bool is_identifier_start(char32_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return in_ranges(XID_START, XID_START_SIZE, c);
}

bool is_identifier_continue(char32_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_';
    return in_ranges(XID_CONTINUE, XID_CONTINUE_SIZE, c);
}

bool is_printable(char32_t c)
{
    if (c < 128)
        return c >= 0x20 && c < 0x7F;
    return in_ranges(PRINTABLE, PRINTABLE_SIZE, c);
}

bool is_character_name(const char *name, size_t length)
{
    if (is_ideograph_name(name, length))
        return true;
    uint64_t hash = FNV_OFFSET;
    for (size_t i = 0; i < length; ++i) {
        // The cast to uint8_t keeps a negative char from setting the upper bits of the hash. The
        // table has to hold sorted hashes of upper-case names made the same way.
        hash ^= uint64_t(uint8_t(upper(name[i])));
        hash *= FNV_PRIME;
    }
    return std::binary_search(NAME_HASHES, NAME_HASHES + NAME_HASHES_SIZE, hash);
}

} // namespace python::unicode
