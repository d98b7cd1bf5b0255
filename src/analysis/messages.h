#pragma once

#include "analysis/issue_span.h"

#include <QList>
#include <QString>
#include <QStringList>

// The readable problem list: one sentence per span, quoting the line or the word it marks.

namespace analysis {

// All syntax spans in list order, then the keyword spans, then the name spans, one message each
// (two spans on one line give two messages). `text` is the checked text; its lines are the
// editor's blocks.
QStringList error_messages(const QList<IssueSpan> &syntax_errors,
                           const QList<IssueSpan> &keyword_errors,
                           const QList<IssueSpan> &name_errors, const QString &text);

// `text` without the whitespace at either end, whitespace as Python's str.strip() knows it.
QStringView strip_whitespace(QStringView text);

} // namespace analysis
