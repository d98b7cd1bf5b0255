#include "ui/editor/long_line_layout.h"

#include "ui/editor/line_colouring.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// A long line's advances are summed at every this many characters, so a place is found by a
// look-up and a walk over fewer characters than this.
const int STEP = 256;
// Measures kept at once: the line being typed in and a few shown beside it.
const size_t MEASURES_KEPT = 4;

} // namespace

LongLineLayout::LongLineLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document), _block_count(document->blockCount())
{ }

bool LongLineLayout::is_long(const QTextBlock &block)
{
    return LineColouring::is_long(block);
}

void LongLineLayout::_check_font() const
{
    const QTextDocument *doc = document();
    const qreal tab_distance = doc->defaultTextOption().tabStopDistance();
    if (_line_height >= 0 && doc->defaultFont() == _font && tab_distance == _tab_distance)
        return;
    _font = doc->defaultFont();
    _tab_distance = tab_distance;
    _measures.clear();
    _advances.clear();
    const QFontMetricsF metrics(_font);
    for (int c = 0; c < 128; ++c)
        _ascii_advances[c] = metrics.horizontalAdvance(QChar(c));
    // The toolkit's height of a one-line block in this font, as its own layout gives it.
    QTextLayout sample(QStringLiteral("x"), _font);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    sample.endLayout();
    _line_height = sample.boundingRect().height();
}

qreal LongLineLayout::_advance_after(const QString &text, qsizetype i, qreal x) const
{
    const char16_t c = text.at(i).unicode();
    if (c == u'\t') {
        if (_tab_distance <= 0)
            return x;
        return (std::floor(x / _tab_distance) + 1) * _tab_distance;
    }
    if (c < 128)
        return x + _ascii_advances[c];
    char32_t code = c;
    QString glyph(text.at(i));
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
        glyph += text.at(i + 1);
    } else if (QChar::isLowSurrogate(c) && i > 0 && text.at(i - 1).isHighSurrogate()) {
        // The pair's advance went with its first half.
        return x;
    }
    auto known = _advances.constFind(code);
    if (known == _advances.constEnd())
        known = _advances.insert(code, QFontMetricsF(_font).horizontalAdvance(glyph));
    return x + *known;
}

const LongLineLayout::Measure &LongLineLayout::_measure(const QTextBlock &block) const
{
    _check_font();
    const int number = block.blockNumber();
    for (const Measure &measure : _measures) {
        if (measure.block_number == number)
            return measure;
    }
    if (_measures.size() >= MEASURES_KEPT)
        _measures.erase(_measures.begin());
    Measure measure;
    measure.block_number = number;
    measure.text = block.text();
    const QString &text = measure.text;
    measure.sums.reserve(size_t(text.size() / STEP + 1));
    // A step of printable ASCII, the whole of most lines, is a sum of table entries.
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    qreal x = 0;
    for (qsizetype from = 0; from < text.size(); from += STEP) {
        measure.sums.push_back(x);
        const qsizetype to = std::min<qsizetype>(text.size(), from + STEP);
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = units[i];
            if (c < 128 && c != u'\t')
                x += _ascii_advances[c];
            else
                x = _advance_after(text, i, x);
        }
    }
    // The end of the text is a place too; it needs a sum of its own only on a step.
    if (text.size() % STEP == 0)
        measure.sums.push_back(x);
    _measures.push_back(std::move(measure));
    return _measures.back();
}

qreal LongLineLayout::x_of(const QTextBlock &block, int position) const
{
    const Measure &measure = _measure(block);
    const qsizetype end = std::clamp<qsizetype>(position, 0, measure.text.size());
    const qsizetype from = end / STEP * STEP;
    qreal x = measure.sums[size_t(from / STEP)];
    for (qsizetype i = from; i < end; ++i)
        x = _advance_after(measure.text, i, x);
    return x;
}

int LongLineLayout::position_at(const QTextBlock &block, qreal x) const
{
    const Measure &measure = _measure(block);
    const QString &text = measure.text;
    if (text.isEmpty() || x <= 0)
        return 0;
    // The last summed step that starts at or before x.
    auto after = std::upper_bound(measure.sums.begin(), measure.sums.end(), x);
    const size_t step = size_t(std::max<qsizetype>(0, after - measure.sums.begin() - 1));
    qreal at = measure.sums[step];
    for (qsizetype i = qsizetype(step) * STEP; i < text.size(); ++i) {
        const bool inside_pair
            = text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate();
        const qreal next = _advance_after(text, i, at);
        if (!inside_pair && x < (at + next) / 2)
            return int(i);
        at = next;
    }
    return int(text.size());
}

qreal LongLineLayout::line_height() const
{
    _check_font();
    return _line_height;
}

QRectF LongLineLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || !is_long(block))
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isVisible())
        return QRectF();
    if (block.layout()->lineCount() > 0 || (_layout_wanted && _layout_wanted(block)))
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    if (block.lineCount() != 1)
        QTextBlock(block).setLineCount(1);
    const qreal margin = document()->documentMargin();
    const qreal width = x_of(block, block.length() - 1) + 2 * margin;
    // Like the toolkit's, the document's width counts the lines once they were asked about.
    const auto known = _long_widths.constFind(block.blockNumber());
    if (known == _long_widths.constEnd() || *known != width) {
        const qreal widest = _widest_long_line();
        _long_widths.insert(block.blockNumber(), width);
        if (_widest_long_line() != widest)
            emit const_cast<LongLineLayout *>(this)->documentSizeChanged(documentSize());
    }
    QRectF rect(0, 0, width, line_height());
    if (!block.next().isValid())
        rect.adjust(0, 0, 0, margin);
    return rect;
}

QSizeF LongLineLayout::documentSize() const
{
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    size.setWidth(std::max(size.width(), _widest_long_line()));
    return size;
}

qreal LongLineLayout::_widest_long_line() const
{
    qreal widest = 0;
    for (const qreal width : _long_widths)
        widest = std::max(widest, width);
    return widest;
}

void LongLineLayout::documentChanged(int from, int removed, int added)
{
    QTextDocument *doc = document();
    _measures.clear();
    const int count = doc->blockCount();
    const int shift = count - _block_count;
    _block_count = count;
    // The blocks the change may have touched, as the toolkit's layout reckons them.
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + removed + added - 1));
    const int first_number = first.isValid() ? first.blockNumber() : 0;
    const int last_number = last.isValid() ? last.blockNumber() : count - 1;

    const qreal widest_before = _widest_long_line();
    QMap<int, qreal> widths;
    for (auto it = _long_widths.cbegin(); it != _long_widths.cend(); ++it) {
        if (it.key() < first_number)
            widths.insert(it.key(), it.value());
        else if (it.key() > last_number - shift)
            widths.insert(it.key() + shift, it.value());
    }
    const bool typed_in_long_line
        = first == last && shift == 0 && first.isValid() && is_long(first) && first.isVisible();
    // The other lines changed are measured when they are next asked about.
    if (typed_in_long_line)
        widths.insert(first_number, x_of(first, first.length() - 1) + 2 * doc->documentMargin());
    _long_widths = std::move(widths);
    const bool wider = _widest_long_line() != widest_before;

    if (typed_in_long_line) {
        // What the toolkit would do here, but for the layout of the line: it stays one line of
        // the font's height, so only its width can change.
        QTextBlock block = first;
        block.clearLayout();
        block.setLineCount(1);
        if (wider)
            emit documentSizeChanged(documentSize());
        emit updateBlock(block);
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
    if (wider)
        emit documentSizeChanged(documentSize());
}
