#include "ui/editor/editor.h"

#include "app/document_session.h"

void CodeEditor::_check_errors()
{
    _session->set_cursor_line(textCursor().blockNumber() + 1);
    // A new result also reaches show_check_result through check_changed; for an unchanged text
    // this only puts back lists a caller may have changed.
    show_check_result(_session->check());
}

void CodeEditor::show_check_result(const analysis::CheckResult &result)
{
    const bool same_spans = _syntax_errors == result.syntax_errors
        && _keyword_errors == result.keyword_errors && _name_errors == result.name_errors
        && _warnings == result.warnings;
    _syntax_errors = result.syntax_errors;
    _keyword_errors = result.keyword_errors;
    _name_errors = result.name_errors;
    _warnings = result.warnings;
    if (!same_spans)
        _underline_issues();
    // A text that does not parse keeps the suggestions and the announced total it had.
    if (!result.parsed)
        return;
    if (result.suggestions) {
        _suggestions = *result.suggestions;
        _fill_completion_model();
    }

    try {
        const int total = result.total();
        if (total != _last_diag_count) {
            _last_diag_count = total;
            emit diagnostics_changed(total);
        }
    } catch (...) {
        // Announcing is cosmetic; a failing listener must not break the check.
    }
}

QStringList CodeEditor::get_error_messages()
{
    _check_errors();
    return _session->check_result().messages;
}

QSet<int> CodeEditor::_error_line_numbers() const
{
    QSet<int> lines;
    for (const QList<IssueSpan> *list : {&_syntax_errors, &_keyword_errors, &_name_errors}) {
        for (const IssueSpan &span : *list)
            lines.insert(span.line);
    }
    return lines;
}
