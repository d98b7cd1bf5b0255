#pragma once

#include <optional>

// One problem the live check found: a 1-based line and a column range within that line, counted
// in the editor's character units. Syntax spans carry a 1-based start and an end one past the
// last character that may be missing (or even 0 or negative, as the parser reports it); keyword
// and name spans carry 0-based columns and always have an end.
struct IssueSpan
{
    int line = 0;
    int start = 0;
    std::optional<int> end;

    bool operator==(const IssueSpan &) const = default;
};
