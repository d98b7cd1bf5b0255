/*
 * Builds completion lists in two ways, one ranked and capped, one plain and complete. Ranking
 * turns each defined name into a DefinedKey, sorts by it, and fills the room left with built-ins
 * and keywords. Nothing is kept between calls.
 */
#include "analysis/suggestions.h"

#include "analysis/word_lists.h"
#include "python/closest_match.h"

#include <QSet>

#include <algorithm>

namespace analysis {

DefinedKey defined_key(const DefinedName &name)
{
    // Negating the uses lets a plain ascending comparison put the most used first: 5 uses become
    // -5, which sorts before the -2 of 2 uses.
    return {name.in_scope ? 0 : 1, -name.uses, name.name};
}

bool operator<(const DefinedKey &a, const DefinedKey &b)
{
    if (a.scope_rank != b.scope_rank)
        return a.scope_rank < b.scope_rank;
    if (a.minus_uses != b.minus_uses)
        return a.minus_uses < b.minus_uses;
    return code_point_less(a.name, b.name);
}

QStringList rank_suggestions(std::vector<DefinedName> defined, const std::vector<int> &builtin_uses)
{
    const auto by_key = [](const DefinedName &a, const DefinedName &b) {
        return defined_key(a) < defined_key(b);
    };
    // Only the first MAX_SUGGESTIONS can be shown, so only they need their final order.
    const size_t shown = std::min<size_t>(defined.size(), MAX_SUGGESTIONS);
    // `shown` never exceeds the size, so the middle iterator stays inside the vector, also when it
    // is empty. The order past it is unspecified.
    std::partial_sort(defined.begin(), defined.begin() + qsizetype(shown), defined.end(), by_key);

    QStringList list;
    list.reserve(MAX_SUGGESTIONS);
    for (size_t i = 0; i < shown; ++i)
        list.append(defined[i].name.toString());
    if (list.size() >= MAX_SUGGESTIONS)
        return list;

    // Every defined name is in the list by now, so a later entry already there is a repeat.
    const auto add = [&list](const QString &entry) {
        if (list.size() < MAX_SUGGESTIONS && !list.contains(entry))
            list.append(entry);
    };
    std::vector<qsizetype> seen;
    for (qsizetype i = 0; i < PYTHON_BUILTINS.size(); ++i) {
        // Indexed without a check: `builtin_uses` needs an entry for each member of
        // PYTHON_BUILTINS.
        if (builtin_uses[size_t(i)] > 0)
            seen.push_back(i);
    }
    // Stability keeps built-ins with equal uses in their PYTHON_BUILTINS order.
    std::stable_sort(seen.begin(), seen.end(), [&builtin_uses](qsizetype a, qsizetype b) {
        return builtin_uses[size_t(a)] > builtin_uses[size_t(b)];
    });
    for (qsizetype i : seen)
        add(PYTHON_BUILTINS[i]);
    for (qsizetype i = 0; i < PYTHON_BUILTINS.size(); ++i) {
        if (builtin_uses[size_t(i)] <= 0)
            add(PYTHON_BUILTINS[i]);
    }
    for (const QString &keyword : PYTHON_KEYWORDS)
        add(keyword);
    return list;
}

QStringList fallback_suggestions(const std::vector<QStringView> &defined)
{
    // The set drops a defined name that repeats a keyword or built-in. Its iteration order is
    // arbitrary, hence the sort below.
    QSet<QString> all(PYTHON_KEYWORDS.begin(), PYTHON_KEYWORDS.end());
    for (const QString &builtin : PYTHON_BUILTINS)
        all.insert(builtin);
    for (QStringView name : defined)
        all.insert(name.toString());
    QStringList list(all.begin(), all.end());
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return code_point_less(a, b); });
    return list;
}

} // namespace analysis
