/*
 * Colours single lines on request and remembers on each block that this was done. colour()
 * attaches a ColouredLine as the block's user data; its presence is the mark that is_coloured()
 * tests, and an edit of the text removes it from the blocks touched. Short lines get format ranges
 * in their layout, while long ones keep layer numbers that long_line_formats() turns into ranges
 * for one slice.
 */
#include "ui/editor/line_colouring.h"

#include "ui/editor/highlighter.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Marks a block as coloured for its present text; a long line holds its colours here as well,
// one layer number per character.
class ColouredLine : public QTextBlockUserData
{
public:
    explicit ColouredLine(QByteArray colours = {}) : layers(std::move(colours)) { }
    const QByteArray layers;
};

} // namespace

bool LineColouring::is_long(const QTextBlock &block)
{
    // A block's length counts its closing separator, so a line of exactly 10,000 characters is
    // still short.
    return block.length() - 1 > LONG_LINE_LENGTH;
}

LineColouring::LineColouring(QTextDocument *document, const PythonHighlighter *highlighter,
                             QObject *parent)
    : QObject(parent), _document(document), _highlighter(highlighter)
{
    connect(document, &QTextDocument::contentsChange, this, &LineColouring::_on_contents_change);
    _on_contents_change(0, 0, document->characterCount());
}

bool LineColouring::is_coloured(const QTextBlock &block) const
{
    return dynamic_cast<ColouredLine *>(block.userData()) != nullptr;
}

void LineColouring::colour(const QTextBlock &block)
{
    if (!block.isValid() || is_coloured(block))
        return;
    QTextBlock target = block;
    const QString text = block.text();
    if (is_long(block)) {
        // Nothing changes in the layout, so the toolkit lays the line out no second time.
        target.setUserData(new ColouredLine(_highlighter->line_layers(text)));
        return;
    }
    const QList<QTextLayout::FormatRange> ranges = _highlighter->line_formats(text);
    // Marked before the comparison, so a line whose ranges already match is not worked out again.
    target.setUserData(new ColouredLine);
    if (ranges == block.layout()->formats())
        return;
    // Marking the contents dirty reports a change; without the flag _on_contents_change would drop
    // the mark just set.
    const QScopedValueRollback<bool> colouring(_colouring, true);
    block.layout()->setFormats(ranges);
    _document->markContentsDirty(block.position(), block.length());
}

QList<QTextLayout::FormatRange> LineColouring::long_line_formats(const QTextBlock &block, int from,
                                                                 int to) const
{
    QList<QTextLayout::FormatRange> ranges;
    const auto *line = dynamic_cast<ColouredLine *>(block.userData());
    if (!line)
        return ranges;
    const QByteArray &layers = line->layers;
    to = std::min<int>(to, layers.size());
    int start = std::max(0, from);
    while (start < to) {
        // Layers 0 0 3 3 3 1 asked for [1, 6) give {1, 3} for layer 3 and {4, 1} for layer 1;
        // layer 0 adds no range.
        int end = start + 1;
        while (end < to && layers[end] == layers[start])
            ++end;
        const auto layer = static_cast<unsigned char>(layers[start]);
        if (layer != 0)
            ranges.append({start - from, end - start, _highlighter->layer_format(layer)});
        start = end;
    }
    return ranges;
}

void LineColouring::_on_contents_change(int from, int, int added)
{
    // Applying a colouring is no change of the text.
    if (_colouring)
        return;
    // Past the document's end this block is invalid and matches none below, so the loop runs to
    // the last block.
    const QTextBlock last = _document->findBlock(std::max(0, from + added));
    for (QTextBlock block = _document->findBlock(from); block.isValid(); block = block.next()) {
        if (block.userData())
            block.setUserData(nullptr);
        if (block == last)
            break;
    }
}
