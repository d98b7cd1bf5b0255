#include "ui/editor.h"

#include <QTextCursor>

// The live check and the completion pop-up are not built yet. Until then the issue lists keep
// whatever was last put into them, each span gets the short message of its kind, and no key
// opens the pop-up.

void CodeEditor::_check_errors() { }

QStringList CodeEditor::get_error_messages()
{
    _check_errors();
    QStringList messages;
    for (const IssueSpan &span : std::as_const(_syntax_errors))
        messages.append(QStringLiteral("Line %1: Syntax error.").arg(span.line));
    for (const IssueSpan &span : std::as_const(_keyword_errors))
        messages.append(QStringLiteral("Line %1: Possible keyword typo.").arg(span.line));
    for (const IssueSpan &span : std::as_const(_name_errors))
        messages.append(QStringLiteral("Line %1: Name error.").arg(span.line));
    return messages;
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

void CodeEditor::_complete_on_request() { }

void CodeEditor::_complete_module_members() { }

void CodeEditor::_complete_while_typing(const QString &) { }
