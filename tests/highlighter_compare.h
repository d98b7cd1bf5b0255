#pragma once

// Colours text in a document with the fast highlighter and with the literal rule table, and
// describes the first line on which the two disagree.

#include "ui/editor/highlighter.h"
#include "ui/editor/highlighter_reference.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

// One letter per colour a user can see, so a line's colouring reads as a string laid under it.
struct ColourLetter
{
    const char *colour;
    bool bold;
    char letter;
};

inline constexpr ColourLetter COLOUR_LETTERS[] = {
    {"#c586c0", true, 'K'}, // keyword
    {"#4ec9b0", false, 'B'}, // built-in name
    {"#dcdcaa", false, 'F'}, // function name
    {"#4ec9b0", true, 'C'}, // class name
    {"#b5cea8", false, 'N'}, // number
    {"#ce9178", false, 'S'}, // string
    {"#9cdcfe", false, 'V'}, // name in braces
    {"#6a9955", false, '#'}, // comment
};

inline constexpr char UNCOLOURED = '.';
inline constexpr char UNKNOWN_FORMAT = '?';

// A format counts only when it sets the colour, the weight for bold, and nothing else.
inline char colour_letter(const QTextCharFormat &format)
{
    for (const ColourLetter &entry : COLOUR_LETTERS) {
        const int expected_properties = entry.bold ? 2 : 1;
        if (format.properties().size() == expected_properties
            && format.foreground().style() == Qt::SolidPattern
            && format.foreground().color() == QColor(entry.colour)
            && format.hasProperty(QTextFormat::FontWeight) == entry.bold
            && (!entry.bold || format.fontWeight() == QFont::Bold))
            return entry.letter;
    }
    return UNKNOWN_FORMAT;
}

inline QString colour_mask(const QTextBlock &block)
{
    QString mask(block.length() - 1, QChar(UNCOLOURED));
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        for (int i = range.start; i < range.start + range.length && i < mask.size(); ++i)
            mask[i] = QChar(colour_letter(range.format));
    }
    return mask;
}

template<typename Highlighter> struct ColouredDocument
{
    explicit ColouredDocument(const QString &text)
    {
        document.setPlainText(text);
        highlighter = std::make_unique<Highlighter>(&document);
        highlighter->rehighlight();
    }

    // The masks of all lines, one per line.
    QString masks() const
    {
        QStringList lines;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            lines << colour_mask(block);
        return lines.join('\n');
    }

    QTextDocument document;
    std::unique_ptr<Highlighter> highlighter;
};

// Empty when both colour every line of the text identically, else the first line that differs.
inline QString first_difference(const QString &text)
{
    const ColouredDocument<PythonHighlighter> ours(text);
    const ColouredDocument<ReferencePythonHighlighter> table(text);
    if (ours.document.blockCount() != table.document.blockCount())
        return "the documents differ in their number of lines";
    QTextBlock theirs = table.document.begin();
    for (QTextBlock block = ours.document.begin(); block.isValid();
         block = block.next(), theirs = theirs.next()) {
        if (block.layout()->formats() != theirs.layout()->formats()) {
            return QString("line %1: %2\n  scanner: %3\n  table:   %4")
                .arg(block.blockNumber() + 1)
                .arg(block.text(), colour_mask(block), colour_mask(theirs));
        }
    }
    return {};
}
