/*
 * Attaches a syntax highlighter to the text document passed to it.
 */
#include "ui/highlighter.h"

PythonHighlighter::PythonHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void PythonHighlighter::highlightBlock(const QString &) { }
