#pragma once

#include <QStringView>

#include <optional>

// A bracket and its partner; no partner when the bracket is unmatched.
struct BracketPair
{
    qsizetype bracket = 0;
    std::optional<qsizetype> partner;

    bool operator==(const BracketPair &) const = default;
};

bool is_bracket(QChar c);

// The partner of the bracket ( ) [ ] { } at `position` of a Python text, nothing when no bracket
// stands there. A bracket in code pairs only with brackets in code; one inside a string or a
// comment only with one inside that same string or comment. The text is read the way a user
// types it: an unterminated string ends with its line (a triple-quoted one with the text).
// Paragraph separators (U+2029, the block breaks of a text document) count as line breaks.
std::optional<BracketPair> bracket_partner(QStringView text, qsizetype position);
