#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextLayout>

#include <array>

class QColor;

// Colours Python source line by line: keywords, common built-ins, definition names, numbers,
// strings, names in braces and comments. No state passes between lines.
//
// The colouring is defined by the rule table in _rules: each rule's expression walked over the
// line in table order, a later format replacing an earlier one, then the comment pass. Walking
// 67 expressions over every line is slow, so highlightBlock computes the same result with one
// hand-written scanner and keeps the table for the lines the scanner does not model.
class PythonHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit PythonHighlighter(QTextDocument *document);
    // Attached to no document: the editor colours the lines it shows through line_formats().
    explicit PythonHighlighter(QObject *parent);

    // The colouring of one line as highlightBlock gives it: ranges in the order of the line,
    // none overlapping.
    QList<QTextLayout::FormatRange> line_formats(const QString &text) const;
    // The same as one colour number per character, for a line too long to hold its colouring as
    // format ranges; 0 is uncoloured, and layer_format() gives the format of the others.
    QByteArray line_layers(const QString &text) const;
    const QTextCharFormat &layer_format(unsigned char layer) const { return _layer_formats[layer]; }

    // Sets nothing but the text colour and, when bold, the weight, so the editor's font and
    // background show through.
    static QTextCharFormat make_format(const QColor &color, bool bold = false);

protected:
    void highlightBlock(const QString &text) override;

    // The rule table applied literally, one expression after another.
    void _apply_rules(const QString &text);

private:
    void _build_rules();
    void _fill_layers(const QString &text, unsigned char *layers) const;

    struct Rule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
        bool colours_first_group = false; // the definition names and the names in braces
        unsigned char layer = 0;
    };

    // One format per colour the scanner can give a character; index 0 is left uncoloured.
    static constexpr int LAYER_COUNT = 9;

    QList<Rule> _rules;
    QRegularExpression _comment_pattern;
    QTextCharFormat _comment_format;
    std::array<QTextCharFormat, LAYER_COUNT> _layer_formats;
};
