#pragma once

#include <QList>
#include <QString>

namespace analysis {
struct CheckResult;
}

// Which list of the check an issue came from.
// Warnings come last: they never stop a run, but Next Issue visits them too.
enum class IssueKind { Syntax, Keyword, Name, Warning };

// One issue of a check where the editor shows it: a 1-based line, 0-based columns with the end
// one past the last character (at least one past the start), and its message.
struct IssuePlace
{
    int line = 0;
    int start = 0;
    int end = 0;
    IssueKind kind = IssueKind::Syntax;
    QString message;

    bool operator==(const IssuePlace &) const = default;
};

// Every span of the result with its message, ordered by line and column (spans at the same
// place keep the order of the lists).
QList<IssuePlace> issue_places(const analysis::CheckResult &result);
