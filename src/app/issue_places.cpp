#include "app/issue_places.h"

#include "analysis/check.h"

#include <QHash>

#include <algorithm>

namespace {

// One list of the check, how its columns count and where its messages are. A message list holds
// one message per span of the lists that share it, in their order, so each list's messages
// start where the previous list's ended.
struct SpanList
{
    const QList<IssueSpan> *spans;
    IssueKind kind;
    bool one_based;
    const QStringList *messages;
};

} // namespace

QList<IssuePlace> issue_places(const analysis::CheckResult &result)
{
    const SpanList lists[] = {
        {&result.syntax_errors, IssueKind::Syntax, true, &result.messages},
        {&result.keyword_errors, IssueKind::Keyword, false, &result.messages},
        {&result.name_errors, IssueKind::Name, false, &result.messages},
        {&result.warnings, IssueKind::Warning, false, &result.warning_messages},
    };
    QList<IssuePlace> places;
    QHash<const QStringList *, qsizetype> next_message;
    for (const SpanList &list : lists) {
        for (const IssueSpan &span : *list.spans) {
            IssuePlace place;
            place.line = span.line;
            place.kind = list.kind;
            // Syntax spans: 1-based start, end one past or missing (then one character).
            place.start = std::max(0, list.one_based ? span.start - 1 : span.start);
            const int end = span.end ? (list.one_based ? *span.end - 1 : *span.end) : 0;
            place.end = std::max(place.start + 1, end);
            place.message = list.messages->value(next_message[list.messages]++);
            places.append(place);
        }
    }
    std::stable_sort(places.begin(), places.end(), [](const IssuePlace &a, const IssuePlace &b) {
        return a.line != b.line ? a.line < b.line : a.start < b.start;
    });
    return places;
}
