#pragma once

#include <QStringList>
#include <QStringView>

// Ratcliff/Obershelp similarity of two strings compared code point by code point, with no
// character treated as junk: 2·M / T, where T is the number of code points of both together and
// M the number of code points in matching blocks. Two empty strings are identical (1.0).
double similarity_ratio(QStringView first, QStringView second);

// The cutoff every editor hint uses: close enough to be a typo of the candidate.
inline constexpr double CLOSEST_MATCH_CUTOFF = 0.75;

// The candidate most similar to `word` (each candidate is the first sequence of the ratio, the
// word the second) among those scoring at least `cutoff`; among equal scores the candidate that
// is greatest in code-point order wins. nullptr when no candidate qualifies.
const QString *closest_match(QStringView word, const QStringList &candidates,
                             double cutoff = CLOSEST_MATCH_CUTOFF);

// Code-point order of two UTF-16 strings (QString's own order sorts surrogates below U+E000).
int compare_code_points(QStringView a, QStringView b);
inline bool code_point_less(QStringView a, QStringView b)
{
    return compare_code_points(a, b) < 0;
}
