#include "python/closest_match.h"

#include <QVarLengthArray>

#include <algorithm>
#include <iterator>
#include <span>

namespace {

// Short words are the usual input; longer ones spill to the heap.
using CodePoints = QVarLengthArray<char32_t, 32>;

bool has_surrogates(QStringView text)
{
    // No early exit: names are short, and a plain loop the compiler turns into vector code is
    // faster than stopping at the first surrogate.
    const char16_t *units = text.utf16();
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i)
        any |= (units[i] & 0xF800) == 0xD800;
    return any;
}

CodePoints to_code_points(QStringView text)
{
    CodePoints out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            out.append(c.unicode());
        }
    }
    return out;
}

// Without surrogates every UTF-16 unit is one code point, so the text is compared as it is.
std::span<const char16_t> units(QStringView text)
{
    return {reinterpret_cast<const char16_t *>(text.data()), size_t(text.size())};
}

struct Block
{
    size_t a = 0;
    size_t b = 0;
    size_t size = 0;
};

// The longest common block of a[alo, ahi) and b[blo, bhi); among equally long blocks the one
// that starts earliest in a, then earliest in b.
template<class Char>
Block longest_block(std::span<const Char> a, size_t alo, size_t ahi, std::span<const Char> b,
                    size_t blo, size_t bhi)
{
    Block best {alo, blo, 0};
    // run[j + 1] is the length of the common run that ends at a[i] and b[j].
    QVarLengthArray<size_t, 64> previous(qsizetype(bhi - blo + 1), 0);
    QVarLengthArray<size_t, 64> current(qsizetype(bhi - blo + 1), 0);
    for (size_t i = alo; i < ahi; ++i) {
        for (size_t j = blo; j < bhi; ++j) {
            const qsizetype k = qsizetype(j - blo + 1);
            if (a[i] == b[j]) {
                current[k] = previous[k - 1] + 1;
                // Scanning by end position finds the earliest start among equal lengths.
                if (current[k] > best.size)
                    best = {i + 1 - current[k], j + 1 - current[k], current[k]};
            } else {
                current[k] = 0;
            }
        }
        std::swap(previous, current);
    }
    return best;
}

template<class Char> size_t matching_characters(std::span<const Char> a, std::span<const Char> b)
{
    struct Range
    {
        size_t alo, ahi, blo, bhi;
    };
    QVarLengthArray<Range, 16> pending;
    pending.append({0, a.size(), 0, b.size()});
    size_t matched = 0;
    while (!pending.isEmpty()) {
        const Range r = pending.back();
        pending.removeLast();
        if (r.alo >= r.ahi || r.blo >= r.bhi)
            continue;
        const Block block = longest_block(a, r.alo, r.ahi, b, r.blo, r.bhi);
        if (block.size == 0)
            continue;
        matched += block.size;
        pending.append({r.alo, block.a, r.blo, block.b});
        pending.append({block.a + block.size, r.ahi, block.b + block.size, r.bhi});
    }
    return matched;
}

// Upper bound of the matching characters: the characters the two share, ignoring order. The
// characters are counted by their low byte, which can only count more shared ones than there are
// (never fewer), and counts exactly where the names are ASCII, as nearly all are.
template<class Char> size_t common_characters(std::span<const Char> a, std::span<const Char> b)
{
    // Only the counts these characters use are cleared, so short words cost no clearing of the
    // whole table.
    unsigned counts[256];
    for (Char c : a)
        counts[c & 0xFF] = 0;
    for (Char c : b)
        counts[c & 0xFF] = 0;
    for (Char c : b)
        ++counts[c & 0xFF];
    size_t common = 0;
    for (Char c : a) {
        unsigned &left = counts[c & 0xFF];
        if (left > 0) {
            --left;
            ++common;
        }
    }
    return common;
}

double ratio_of(size_t matched, size_t total)
{
    return total == 0 ? 1.0 : 2.0 * double(matched) / double(total);
}

// The ratio of a and b when it can reach `cutoff`, else a value below it; the cheap upper
// bounds reject most pairs before the blocks are searched.
template<class Char>
double ratio_from(std::span<const Char> a, std::span<const Char> b, double cutoff)
{
    const size_t total = a.size() + b.size();
    if (ratio_of(std::min(a.size(), b.size()), total) < cutoff)
        return -1.0;
    if (ratio_of(common_characters(a, b), total) < cutoff)
        return -1.0;
    return ratio_of(matching_characters(a, b), total);
}

double ratio_with_cutoff(QStringView first, QStringView second, double cutoff,
                         bool second_has_surrogates)
{
    if (!second_has_surrogates && !has_surrogates(first))
        return ratio_from(units(first), units(second), cutoff);
    const CodePoints a = to_code_points(first);
    const CodePoints b = to_code_points(second);
    return ratio_from(std::span<const char32_t>(a.data(), size_t(a.size())),
                      std::span<const char32_t>(b.data(), size_t(b.size())), cutoff);
}

} // namespace

double similarity_ratio(QStringView first, QStringView second)
{
    return ratio_with_cutoff(first, second, 0.0, has_surrogates(second));
}

int compare_code_points(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates encode code points above every BMP unit, so they sort above U+E000..U+FFFF.
        if (x >= 0xD800 && y >= 0xD800) {
            const auto rank = [](char16_t u) { return u >= 0xE000 ? u - 0x800 : u + 0x2000; };
            return rank(x) < rank(y) ? -1 : 1;
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

const QString *closest_match(QStringView word, const QStringList &candidates, double cutoff)
{
    const bool word_has_surrogates = has_surrogates(word);
    // Whether a candidate of each short length can reach the cutoff by its length alone (the
    // first bound of the ratio), learnt once per length: most candidates fail it.
    constexpr qsizetype KNOWN_LENGTHS = 64;
    signed char length_passes[KNOWN_LENGTHS];
    std::fill(std::begin(length_passes), std::end(length_passes), -1);
    const size_t word_size = size_t(word.size());
    const QString *best = nullptr;
    double best_ratio = 0.0;
    for (const QString &candidate : candidates) {
        // Without surrogates the lengths are the code points the ratio counts.
        if (!word_has_surrogates && candidate.size() < KNOWN_LENGTHS) {
            signed char &passes = length_passes[candidate.size()];
            if (passes < 0) {
                const size_t size = size_t(candidate.size());
                passes = ratio_of(std::min(size, word_size), size + word_size) >= cutoff ? 1 : 0;
            }
            if (!passes && !has_surrogates(candidate))
                continue;
        }
        const double ratio = ratio_with_cutoff(candidate, word, cutoff, word_has_surrogates);
        if (ratio < cutoff)
            continue;
        if (!best || ratio > best_ratio
            || (ratio == best_ratio && compare_code_points(candidate, *best) > 0)) {
            best = &candidate;
            best_ratio = ratio;
        }
    }
    return best;
}
