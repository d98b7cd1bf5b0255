#pragma once

#include "analysis/issue_span.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The readable problem list: one sentence per span, quoting the line or the word it marks.

namespace analysis {

// A place where a line of the text is known to begin: 1-based `line` begins at `start`.
struct LineAnchor
{
    int line;
    qsizetype start;
};

// All syntax spans in list order, then the keyword spans, then the name spans, one message each
// (two spans on one line give two messages). `text` is the checked text; its lines are the
// editor's blocks. `anchors` (ascending) spare the search for a line from the text's start.
QStringList error_messages(const QList<IssueSpan> &syntax_errors,
                           const QList<IssueSpan> &keyword_errors,
                           const QList<IssueSpan> &name_errors, const QString &text,
                           const std::vector<LineAnchor> &anchors = {});

// `text` as a message quotes it: cut after 200 characters (UTF-16 units, a surrogate pair kept
// whole) and marked with "…" when longer.
QString quoted(QStringView text);

// `text` without the whitespace at either end, whitespace as Python's str.strip() knows it.
QStringView strip_whitespace(QStringView text);

} // namespace analysis
