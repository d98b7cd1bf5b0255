#pragma once

#include <QList>
#include <QObject>
#include <QTextLayout>

class PythonHighlighter;
class QTextBlock;
class QTextDocument;

// Colours the lines of an editor's document when they are about to be shown, and only those.
//
// A highlighter attached to a document colours every line of every new text at once, and each
// coloured line keeps a laid-out block and its format ranges: a file of a million lines costs
// hundreds of megabytes before anything is painted. Lines carry no colouring state from one to
// the next, so a line can be coloured on its own at any time; a line whose text changes is
// coloured again the next time it is shown.
//
// A line longer than LONG_LINE_LENGTH keeps its colouring beside the block instead of inside
// its layout: format ranges split the toolkit's layout of the line into a piece per token, and
// laying out and drawing a line of millions of pieces takes seconds. The editor paints such a
// line itself, a visible slice at a time (long_line_formats).
class LineColouring : public QObject
{
    Q_OBJECT
public:
    // Lines up to this many characters are laid out and painted by the toolkit as usual.
    static constexpr int LONG_LINE_LENGTH = 10'000;
    static bool is_long(const QTextBlock &block);

    LineColouring(QTextDocument *document, const PythonHighlighter *highlighter, QObject *parent);

    // Colours `block` unless it holds the colouring of its present text already.
    void colour(const QTextBlock &block);
    bool is_coloured(const QTextBlock &block) const;
    // The colouring of characters [from, to) of a coloured long line, as ranges counted from
    // `from`.
    QList<QTextLayout::FormatRange> long_line_formats(const QTextBlock &block, int from,
                                                      int to) const;

private:
    void _on_contents_change(int from, int removed, int added);

    QTextDocument *_document;
    const PythonHighlighter *_highlighter;
    bool _colouring = false;
};
