#include "ui/editor/editor.h"

#include "analysis/word_lists.h"
#include "app/document_session.h"
#include "python/closest_match.h"

#include <QCompleter>
#include <QStringListModel>
#include <QTextCursor>

#include <algorithm>

namespace {

// The text a key inserted counts as typing a name when it is one letter, digit or underscore,
// or (an input method's commit) several letters or several digits.
bool continues_a_name(const QString &typed)
{
    if (typed == QLatin1String("_"))
        return true;
    const QList<uint> code_points = typed.toUcs4();
    if (code_points.isEmpty())
        return false;
    const auto all = [&code_points](bool (*test)(char32_t)) {
        return std::all_of(code_points.begin(), code_points.end(), test);
    };
    return all(QChar::isLetter) || all(QChar::isDigit);
}

} // namespace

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
    if (result.suggestions && _completion_model->stringList() != *result.suggestions)
        _completion_model->setStringList(*result.suggestions);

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

QString CodeEditor::_word_under_cursor() const
{
    QTextCursor cursor = textCursor();
    cursor.select(QTextCursor::WordUnderCursor);
    return cursor.selectedText();
}

void CodeEditor::_complete_on_request()
{
    try {
        _completer->setCompletionPrefix(_word_under_cursor());
        _completer->complete();
    } catch (...) { }
}

void CodeEditor::_complete_module_members()
{
    try {
        QTextCursor cursor = textCursor();
        cursor.movePosition(QTextCursor::Left);
        cursor.select(QTextCursor::WordUnderCursor);
        const QStringList *members = module_members(cursor.selectedText());
        if (!members)
            return;
        QStringList shown = *members;
        std::sort(shown.begin(), shown.end(),
                  [](const QString &a, const QString &b) { return code_point_less(a, b); });
        _completion_model->setStringList(shown);
        _completer->setCompletionPrefix(QString());
        _completer->complete();
    } catch (...) { }
}

void CodeEditor::_complete_while_typing(const QString &typed)
{
    if (!continues_a_name(typed))
        return;
    try {
        const QString prefix = _word_under_cursor();
        if (prefix.isEmpty())
            return;
        _completer->setCompletionPrefix(prefix);
        _completer->complete();
    } catch (...) { }
}
