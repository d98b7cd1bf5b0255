#include "python/closest_match.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// Short words are the usual input; longer ones spill to the heap.
using CodePoints = QVarLengthArray<char32_t, 32>;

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

struct Block
{
    qsizetype a = 0;
    qsizetype b = 0;
    qsizetype size = 0;
};

// The longest common block of a[alo, ahi) and b[blo, bhi); among equally long blocks the one
// that starts earliest in a, then earliest in b.
Block longest_block(const CodePoints &a, qsizetype alo, qsizetype ahi, const CodePoints &b,
                    qsizetype blo, qsizetype bhi)
{
    Block best {alo, blo, 0};
    // lengths[j + 1] is the length of the common run that ends at a[i - 1] and b[j].
    QVarLengthArray<qsizetype, 64> previous(bhi - blo + 1, 0);
    QVarLengthArray<qsizetype, 64> current(bhi - blo + 1, 0);
    for (qsizetype i = alo; i < ahi; ++i) {
        current[0] = 0;
        for (qsizetype j = blo; j < bhi; ++j) {
            const qsizetype k = j - blo + 1;
            if (a[i] == b[j]) {
                current[k] = previous[k - 1] + 1;
                // Scanning by end position finds the earliest start among equal lengths.
                if (current[k] > best.size)
                    best = {i - current[k] + 1, j - current[k] + 1, current[k]};
            } else {
                current[k] = 0;
            }
        }
        std::swap(previous, current);
    }
    return best;
}

qsizetype matching_characters(const CodePoints &a, const CodePoints &b)
{
    struct Range
    {
        qsizetype alo, ahi, blo, bhi;
    };
    QVarLengthArray<Range, 16> pending;
    pending.append({0, a.size(), 0, b.size()});
    qsizetype matched = 0;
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

double ratio_of(qsizetype matched, qsizetype total)
{
    return total == 0 ? 1.0 : 2.0 * double(matched) / double(total);
}

// Upper bound of the ratio from the characters the two have in common, ignoring their order.
qsizetype common_characters(const CodePoints &a, const CodePoints &b)
{
    CodePoints rest = b;
    qsizetype common = 0;
    for (char32_t c : a) {
        auto it = std::find(rest.begin(), rest.end(), c);
        if (it != rest.end()) {
            // Used up: a value above every code point matches nothing again.
            *it = char32_t(0x110000);
            ++common;
        }
    }
    return common;
}

} // namespace

double similarity_ratio(QStringView first, QStringView second)
{
    const CodePoints a = to_code_points(first);
    const CodePoints b = to_code_points(second);
    return ratio_of(matching_characters(a, b), a.size() + b.size());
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
    const CodePoints b = to_code_points(word);
    const QString *best = nullptr;
    double best_ratio = 0.0;
    for (const QString &candidate : candidates) {
        const CodePoints a = to_code_points(candidate);
        const qsizetype total = a.size() + b.size();
        // Cheap upper bounds first: most words are far from every candidate.
        if (ratio_of(std::min(a.size(), b.size()), total) < cutoff)
            continue;
        if (ratio_of(common_characters(a, b), total) < cutoff)
            continue;
        const double ratio = ratio_of(matching_characters(a, b), total);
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
