#pragma once

#include <QFont>
#include <QHash>
#include <QMap>
#include <QPlainTextDocumentLayout>
#include <QString>

#include <functional>
#include <vector>

// The editor's document layout: the toolkit's plain text layout, except that a long line
// (LineColouring::is_long) is never laid out by the toolkit.
//
// Laying a line out shapes every character of it, and so does anything that asks the line's
// layout for a cursor's place: for a data list of millions of characters on one line that is
// hundreds of milliseconds, at every key. A long line is never wrapped and the editor's font is
// monospaced, so its place and size follow from its characters' advances: a long line keeps no
// lines in its text layout, counts as one line of the font's height, and the editor asks this
// layout, not the text layout, for x positions and the characters under them. The editor paints
// the visible slice of such a line itself and handles what the toolkit would do with its layout
// (the cursor's place, clicks, the arrow keys).
class LongLineLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT
public:
    explicit LongLineLayout(QTextDocument *document);

    static bool is_long(const QTextBlock &block);

    // The x of the place before character `position` of a long line, from the start of its text
    // (the document margin left out): the advances of the characters before it, tabs expanded.
    qreal x_of(const QTextBlock &block, int position) const;
    // The place between characters of a long line nearest to `x` (as x_of counts it), never
    // between the halves of a surrogate pair.
    int position_at(const QTextBlock &block, qreal x) const;
    // The height of a long line: the height of a line of the document's font.
    qreal line_height() const;
    // Asked before a long line's size is given: true when the toolkit will need the line's own
    // layout next, which it is then given (at the toolkit's cost), as a short line always is.
    // `owner` (the editor showing the document) takes the question back before it goes.
    void set_layout_wanted(const QObject *owner, std::function<bool(const QTextBlock &)> wanted)
    {
        _layout_wanted_owner = owner;
        _layout_wanted = std::move(wanted);
    }
    const QObject *layout_wanted_owner() const { return _layout_wanted_owner; }

    QRectF blockBoundingRect(const QTextBlock &block) const override;
    QSizeF documentSize() const override;

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    // The advances of one long line, summed at every STEP-th character.
    struct Measure
    {
        int block_number = -1;
        QString text;
        std::vector<qreal> sums;
    };
    const Measure &_measure(const QTextBlock &block) const;
    // The advance of the character (or surrogate pair) at `i`, and the x after it.
    qreal _advance_after(const QString &text, qsizetype i, qreal x) const;
    void _check_font() const;
    qreal _widest_long_line() const;

    // The last lines measured; every edit of the document drops them.
    mutable std::vector<Measure> _measures;
    mutable QFont _font;
    mutable qreal _tab_distance = 0;
    mutable qreal _line_height = -1;
    mutable qreal _ascii_advances[128] = {};
    mutable QHash<char32_t, qreal> _advances;
    // The width of every long line asked about (document margins included) by block number.
    mutable QMap<int, qreal> _long_widths;
    std::function<bool(const QTextBlock &)> _layout_wanted;
    const QObject *_layout_wanted_owner = nullptr;
    int _block_count = 0;
};
