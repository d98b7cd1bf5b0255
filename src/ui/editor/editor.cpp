#include "ui/editor/editor.h"

#include "app/document_session.h"
#include "ui/editor/bracket_match.h"
#include "ui/editor/highlighter.h"
#include "ui/editor/line_colouring.h"
#include "ui/editor/long_line_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTimer>

namespace {

const char FONT_FAMILY[] = "Consolas";
const int FONT_POINT_SIZE = 11;
const int INDENT_WIDTH = 4;
const QString INDENT_UNIT = QStringLiteral("    ");
const int GUTTER_PADDING = 12;
const int GUTTER_NUMBER_GAP = 6;
const QColor GUTTER_BACKGROUND("#1e1e1e");
const QColor GUTTER_NUMBER_COLOUR("#858585");
const QColor ISSUE_COLOUR("#f44747");
const QColor WARNING_COLOUR("#e5c07b");
const QColor CURRENT_LINE_BACKGROUND("#2a2d2e");
const QColor BRACKET_PAIR_BACKGROUND("#3e4f66");
// Up to this many spans every one is underlined. Beyond, only those on the lines in view and a
// few pages around them, again as the view scrolls: each underline is a cursor that every edit
// moves, and a file with a hundred thousand of them turned Replace All into minutes.
const int UNDERLINE_ALL_LIMIT = 200;
const int UNDERLINE_PAGES_AROUND = 2;
// How far from the cursor a bracket's partner is looked for in a big document.
const int BRACKET_SEARCH_REACH = 50'000;
const QColor FAILING_LINE_BACKGROUND("#5a1d1d");
// The failing line's mark sits in the gutter's free strip left of the numbers.
const int FAILING_MARK_MARGIN = 2;
// Characters painted beyond each edge of the view on a long line, so that a glyph cut by the
// edge is drawn whole.
const int LONG_LINE_SLICE_MARGIN = 8;

bool is_blank(QStringView text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// The text a bracket at `position` is paired within, and the document position it starts at. A
// big document is read only around the position, from a line that begins a statement at the
// margin (no bracket or one-line string is open there): copying and scanning a whole text of
// millions of characters on every cursor move beside a bracket would stall typing, and partners
// farther apart than the reach are rare in a program.
std::pair<QString, int> bracket_search_text(const QTextDocument *document, int position)
{
    if (document->characterCount() <= 2 * BRACKET_SEARCH_REACH)
        return {document->toRawText(), 0};
    const QTextBlock at = document->findBlock(position);
    QTextBlock first = document->findBlock(std::max(0, position - BRACKET_SEARCH_REACH));
    for (QTextBlock block = first; block.isValid() && block.blockNumber() < at.blockNumber();
         block = block.next()) {
        const QString text = block.text();
        if (!text.isEmpty()
            && (text.at(0).isLetter() || text.at(0) == u'_' || text.at(0) == u'@')) {
            first = block;
            break;
        }
    }
    const QTextBlock last = document->findBlock(position + BRACKET_SEARCH_REACH);
    QString text;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        text += block.text();
        if (block == last)
            break;
        text += QChar::ParagraphSeparator;
    }
    return {text, first.position()};
}

QString leading_whitespace(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n).isSpace())
        ++n;
    return text.left(n);
}

QString trimmed_end(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

int decimal_digits(int value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

CodeEditor::CodeEditor(DocumentSession *session)
    : QPlainTextEdit(nullptr), _session(session ? session : new DocumentSession(this))
{
    // The session's document carries the text, the undo history and the modified flag. Its
    // layout is swapped for one that never lays a long line out; the swap tells the document's
    // listeners of no edit, since the text stays as it is.
    QTextDocument *doc = _session->document();
    auto *long_layout = qobject_cast<LongLineLayout *>(doc->documentLayout());
    if (!long_layout) {
        const QSignalBlocker quiet(doc);
        long_layout = new LongLineLayout(doc);
        doc->setDocumentLayout(long_layout);
    }
    long_layout->set_layout_wanted(
        this, [this](const QTextBlock &block) { return _long_line_layout_wanted(block); });
    setDocument(doc);
    // The toolkit repaints the cursor where its layout puts it, at a long line's start.
    for (QObject *child : children()) {
        if (child->inherits("QWidgetTextControl"))
            connect(child, SIGNAL(updateRequest(QRectF)), this, SLOT(_repaint_long_line_cursor()));
    }
    // A long file's text comes in slice by slice; it takes edits once it is whole, and can be
    // moved through and selected from meanwhile.
    const auto follow_loading = [this](bool loading) {
        setReadOnly(loading);
        if (loading)
            setTextInteractionFlags(textInteractionFlags() | Qt::TextSelectableByKeyboard);
    };
    follow_loading(_session->is_loading());
    connect(_session, &DocumentSession::loading_changed, this, follow_loading);

    QFont font(FONT_FAMILY, FONT_POINT_SIZE);
    // Where the family is missing, the hint picks a monospace stand-in.
    font.setStyleHint(QFont::Monospace);
    setFont(font);

    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStopDistance(INDENT_WIDTH * fontMetrics().horizontalAdvance(QLatin1Char(' ')));

    _line_number_area = new LineNumberArea(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            &CodeEditor::_update_line_number_area_width);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::_update_line_number_area);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CodeEditor::_follow_view_with_underlines);
    // The scroll area lays its children out again after every change of a scroll bar's range,
    // and that raises both scroll bars, which repaints them whole. Typing at the end of the
    // widest line changes the horizontal range at every key; only a bar that has to appear or
    // go away needs the layout.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
        connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int minimum, int maximum) {
            if ((minimum < maximum) != bar->isVisibleTo(this))
                QMetaObject::invokeMethod(this, "_q_showOrHideScrollBars", Qt::QueuedConnection);
        });
    }
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::_on_cursor_moved);
    // An edit that leaves the cursor where it was can still take a bracket's partner away.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (_may_touch_cursors())
            _mark_brackets();
    });
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (!(removed || added) || !_failing_line)
            return;
        _failing_line.reset();
        if (_may_touch_cursors())
            _paint_failing_line();
        else
            QTimer::singleShot(0, this, [this] {
                if (!_failing_line)
                    _paint_failing_line();
            });
    });
    _update_line_number_area_width(0);
    {
        // Nothing is clearing the new document yet.
        const QScopedValueRollback<bool> settled(_settled, true);
        _highlight_current_line();
    }

    // Attached to no document: the lines are coloured as they are shown.
    _highlighter = new PythonHighlighter(static_cast<QObject *>(this));
    _line_colouring = new LineColouring(document(), _highlighter, this);
    _last_diag_count = -1;

    _completion_model = new QStringListModel(this);
    _completer = new QCompleter(_completion_model, this);
    _completer->setWidget(this);
    _completer->setCompletionMode(QCompleter::PopupCompletion);
    _completer->setCaseSensitivity(Qt::CaseInsensitive);
    _set_up_completion_popup();

    connect(_session, &DocumentSession::check_changed, this, &CodeEditor::show_check_result);
    connect(_session, &DocumentSession::reloading, this, &CodeEditor::_remember_place);
    connect(_session, &DocumentSession::reloaded, this, &CodeEditor::_restore_place);
    _connect_breakpoints();
    // A session that was checked before (a file opened before its tab) shows its result at once;
    // the first announcement still waits for the editor's own first check.
    const analysis::CheckResult &known = _session->check_result();
    _syntax_errors = known.syntax_errors;
    _keyword_errors = known.keyword_errors;
    _name_errors = known.name_errors;
    _warnings = known.warnings;
    if (known.suggestions) {
        _suggestions = *known.suggestions;
        _completion_model->setStringList(_suggestions);
    }
    const QScopedValueRollback<bool> settled(_settled, true);
    _underline_issues();
}

CodeEditor::~CodeEditor()
{
    auto *long_layout = _long_line_layout();
    if (long_layout && long_layout->layout_wanted_owner() == this)
        long_layout->set_layout_wanted(nullptr, nullptr);
}

QString CodeEditor::exact_text() const
{
    return _session->exact_text();
}

void CodeEditor::set_exact_text(const QString &text)
{
    {
        const QScopedValueRollback<bool> replacing(_replacing_text, true);
        _session->set_exact_text(text);
    }
    _highlight_current_line();
}

void CodeEditor::setPlainText(const QString &text)
{
    {
        const QScopedValueRollback<bool> replacing(_replacing_text, true);
        QPlainTextEdit::setPlainText(text);
    }
    _highlight_current_line();
    _underline_issues();
}

void CodeEditor::set_selections(SelectionKind kind,
                                const QList<QTextEdit::ExtraSelection> &selections)
{
    _selections[size_t(kind)] = selections;
    // The gutter's arrows follow these two; it repaints nothing for the others.
    if (kind == SelectionKind::ExecutionLine || kind == SelectionKind::FrameLine)
        _line_number_area->update();
    _apply_selections();
}

const QList<QTextEdit::ExtraSelection> &CodeEditor::selections(SelectionKind kind) const
{
    return _selections[size_t(kind)];
}

void CodeEditor::_apply_selections()
{
    if (_replacing_text || _session->is_replacing_text())
        return;
    qsizetype total = 0;
    for (const auto &kind : _selections)
        total += kind.size();
    QList<QTextEdit::ExtraSelection> merged;
    merged.reserve(total);
    for (const auto &kind : _selections)
        merged.append(kind);
    setExtraSelections(merged);
}

bool CodeEditor::_may_touch_cursors()
{
    if (_replacing_text || _session->is_replacing_text())
        return false;
    if (!document()->isEmpty() || _settled)
        return true;
    if (!_rebuild_pending) {
        _rebuild_pending = true;
        QTimer::singleShot(0, this, [this] {
            _rebuild_pending = false;
            const QScopedValueRollback<bool> settled(_settled, true);
            _highlight_current_line();
        });
    }
    return false;
}

void CodeEditor::_on_cursor_moved()
{
    if (!_may_touch_cursors())
        return;
    // A new line ranks the suggestions again; the session does nothing for the same line.
    _session->set_cursor_line(textCursor().blockNumber() + 1);
    _session->rerank();
    // Only the current line moves; the underlines stay as they are.
    QTextEdit::ExtraSelection current;
    current.format.setBackground(CURRENT_LINE_BACKGROUND);
    current.format.setProperty(QTextFormat::FullWidthSelection, true);
    current.cursor = textCursor();
    current.cursor.clearSelection();
    _selections[size_t(SelectionKind::CurrentLine)] = {current};
    _mark_brackets();
}

void CodeEditor::_mark_brackets()
{
    QList<QTextEdit::ExtraSelection> marks;
    const QTextCursor cursor = textCursor();
    const int position = cursor.position();
    // The bracket just typed or passed comes first, then the one the cursor stands on.
    std::optional<BracketPair> pair;
    const bool beside_bracket = is_bracket(document()->characterAt(position - 1))
        || is_bracket(document()->characterAt(position));
    if (beside_bracket) {
        const auto [text, offset] = bracket_search_text(document(), position);
        pair = bracket_partner(text, position - 1 - offset);
        if (!pair)
            pair = bracket_partner(text, position - offset);
        if (pair) {
            pair->bracket += offset;
            if (pair->partner)
                *pair->partner += offset;
        }
    }
    if (!pair && _selections[size_t(SelectionKind::Brackets)].isEmpty()) {
        _apply_selections();
        return;
    }
    if (pair) {
        const auto mark = [&](qsizetype at, const QTextCharFormat &format) {
            QTextEdit::ExtraSelection selection;
            selection.format = format;
            selection.cursor = QTextCursor(document());
            selection.cursor.setPosition(int(at));
            selection.cursor.setPosition(int(at) + 1, QTextCursor::KeepAnchor);
            marks.append(selection);
        };
        QTextCharFormat format;
        if (pair->partner) {
            format.setBackground(BRACKET_PAIR_BACKGROUND);
            mark(pair->bracket, format);
            mark(*pair->partner, format);
        } else {
            format.setForeground(ISSUE_COLOUR);
            format.setFontWeight(QFont::Bold);
            mark(pair->bracket, format);
        }
    }
    _selections[size_t(SelectionKind::Brackets)] = marks;
    _apply_selections();
}

void CodeEditor::mark_failing_line(int line)
{
    _failing_line = line;
    _paint_failing_line();
}

void CodeEditor::clear_failing_line()
{
    _failing_line.reset();
    _paint_failing_line();
}

void CodeEditor::_paint_failing_line()
{
    QList<QTextEdit::ExtraSelection> marks;
    const QTextBlock block
        = _failing_line ? document()->findBlockByNumber(*_failing_line - 1) : QTextBlock();
    if (block.isValid()) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(FAILING_LINE_BACKGROUND);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = QTextCursor(block);
        marks.append(selection);
    }
    _selections[size_t(SelectionKind::FailingLine)] = marks;
    _line_number_area->update();
    if (_may_touch_cursors())
        _apply_selections();
}

void CodeEditor::_remember_place()
{
    const QTextCursor cursor = textCursor();
    _kept_line = cursor.blockNumber();
    _kept_column = cursor.positionInBlock();
    _kept_vertical_scroll = verticalScrollBar()->value();
    _kept_horizontal_scroll = horizontalScrollBar()->value();
}

void CodeEditor::_restore_place()
{
    // As far as the line and the column still exist in the new text.
    const QTextBlock block
        = document()->findBlockByNumber(std::min(_kept_line, document()->blockCount() - 1));
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + std::min(_kept_column, int(block.text().size())));
    setTextCursor(cursor);
    verticalScrollBar()->setValue(_kept_vertical_scroll);
    horizontalScrollBar()->setValue(_kept_horizontal_scroll);
}

int CodeEditor::line_number_area_width() const
{
    const int digits = decimal_digits(std::max(1, blockCount()));
    return breakpoint_margin_width() + GUTTER_PADDING
        + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CodeEditor::_update_line_number_area_width(int)
{
    const int width = line_number_area_width();
    // Setting the margins lays the scroll area's children out anew and repaints the whole
    // frame, scroll bars included; the toolkit asks for this on every scroll, and typing at the
    // end of the widest line scrolls at every key.
    if (viewportMargins().left() == width)
        return;
    setViewportMargins(width, 0, 0, 0);
}

void CodeEditor::_update_line_number_area(const QRect &rect, int dy)
{
    const bool whole_view = rect.contains(viewport()->rect());
    // A scroll sideways asks for the whole view as well, and comes at every key typed at the
    // end of the widest line; the numbers beside it stay as they are.
    const int horizontal = horizontalScrollBar()->value();
    const bool sideways = whole_view && dy == 0 && horizontal != _gutter_horizontal_value;
    _gutter_horizontal_value = horizontal;
    if (dy != 0)
        _line_number_area->scroll(0, dy);
    else if (!sideways)
        _line_number_area->update(0, rect.y(), _line_number_area->width(), rect.height());
    if (whole_view)
        _update_line_number_area_width(0);
}

void CodeEditor::resizeEvent(QResizeEvent *event)
{
    if (lineWrapMode() == QPlainTextEdit::NoWrap) {
        // The toolkit lays every line out again when the width changes, though without wrapping
        // no line depends on it; for a long file that gives each line a layout of its own.
        QAbstractScrollArea::resizeEvent(event);
        QMetaObject::invokeMethod(this, "_q_adjustScrollbars", Qt::DirectConnection);
    } else {
        QPlainTextEdit::resizeEvent(event);
    }
    _place_line_number_area();
    _follow_view_with_underlines();
}

void CodeEditor::_place_line_number_area()
{
    // Beside the viewport and no lower: the horizontal scroll bar runs beneath the gutter too,
    // and a gutter over it would repaint part of it at every repaint of the gutter.
    if (!_line_number_area)
        return;
    const QRect cr = contentsRect();
    _line_number_area->setGeometry(
        QRect(cr.left(), cr.top(), line_number_area_width(), viewport()->height()));
}

void CodeEditor::paintEvent(QPaintEvent *event)
{
    const QRect view = viewport()->rect();
    qreal top = contentOffset().y();
    bool long_line_shown = false;
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= view.bottom();
         block = block.next()) {
        if (!block.isVisible())
            continue;
        _line_colouring->colour(block);
        long_line_shown = long_line_shown || LineColouring::is_long(block);
        top += blockBoundingRect(block).height();
    }
    if (long_line_shown)
        _paint_lines(event);
    else
        QPlainTextEdit::paintEvent(event);
}

void CodeEditor::_paint_lines(QPaintEvent *event)
{
    QPainter painter(viewport());
    QPointF offset = contentOffset();
    const QRect clip = event->rect();
    painter.setClipRect(clip);
    // Where the wave of an underline starts.
    painter.setBrushOrigin(offset);
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    painter.setPen(context.palette.text().color());
    const bool shows_cursor
        = !isReadOnly() || textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);

    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF rect = blockBoundingRect(block).translated(offset);
        if (rect.top() > clip.bottom())
            break;
        offset.ry() += rect.height();
        if (!block.isVisible() || rect.bottom() < clip.top())
            continue;
        if (LineColouring::is_long(block)) {
            _paint_long_line(painter, block, rect, clip);
            continue;
        }
        QTextLayout *layout = block.layout();
        const int start = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> ranges;
        for (const QAbstractTextDocumentLayout::Selection &selection : context.selections) {
            const int from = selection.cursor.selectionStart() - start;
            const int to = selection.cursor.selectionEnd() - start;
            if (from < length && to > 0 && to > from) {
                ranges.append({from, to - from, selection.format});
            } else if (!selection.cursor.hasSelection()
                       && selection.format.hasProperty(QTextFormat::FullWidthSelection)
                       && block.contains(selection.cursor.position())) {
                const QTextLine line
                    = layout->lineForTextPosition(selection.cursor.position() - start);
                int line_length = line.textLength();
                // The line break belongs to the line, so the band reaches the right edge.
                if (line.textStart() + line_length == length - 1)
                    ++line_length;
                ranges.append({line.textStart(), line_length, selection.format});
            }
        }
        layout->draw(&painter, rect.topLeft(), ranges, clip);
        if (shows_cursor && context.cursorPosition >= start
            && context.cursorPosition < start + length)
            layout->drawCursor(&painter, rect.topLeft(), context.cursorPosition - start,
                               cursorWidth());
    }
}

void CodeEditor::_paint_long_line(QPainter &painter, const QTextBlock &block, const QRectF &rect,
                                  const QRect &clip)
{
    const LongLineLayout *long_layout = _long_line_layout();
    const QString text = block.text();
    const int size = int(text.size());
    // The columns at the edges of the painted strip, measured by the advances of the characters,
    // so that no part of the line is shaped but the slice.
    const qreal left = rect.left() + document()->documentMargin();
    int from
        = std::max(0, long_layout->position_at(block, clip.left() - left) - LONG_LINE_SLICE_MARGIN);
    int to = std::min(
        size, long_layout->position_at(block, clip.right() - left) + LONG_LINE_SLICE_MARGIN);
    if (from > 0 && text.at(from).isLowSurrogate())
        --from;
    if (to < size && text.at(to).isLowSurrogate())
        ++to;
    const qreal from_x = long_layout->x_of(block, from);
    const QPointF origin(left + from_x, rect.top());

    QTextLayout slice(text.mid(from, to - from), document()->defaultFont(), viewport());
    QTextOption option = document()->defaultTextOption();
    // Tab stops count from the line's start, not from the slice's.
    const qreal tab = option.tabStopDistance();
    if (tab > 0 && QStringView(text).mid(from, to - from).contains(u'\t')) {
        QList<QTextOption::Tab> stops;
        const qreal first = tab - std::fmod(from_x, tab);
        for (qreal x = first; x <= first + long_layout->x_of(block, to) - from_x; x += tab)
            stops.append(QTextOption::Tab(x, QTextOption::LeftTab));
        option.setTabs(stops);
    }
    slice.setTextOption(option);
    slice.setFormats(_line_colouring->long_line_formats(block, from, to));
    slice.beginLayout();
    QTextLine slice_line = slice.createLine();
    slice_line.setLeadingIncluded(true);
    slice_line.setPosition(QPointF(0, 0));
    slice.endLayout();

    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    const int start = block.position();
    QList<QTextLayout::FormatRange> ranges;
    for (const QAbstractTextDocumentLayout::Selection &selection : context.selections) {
        const int selected_from = std::max(from, selection.cursor.selectionStart() - start);
        const int selected_to = std::min(to, selection.cursor.selectionEnd() - start);
        if (selected_from < selected_to) {
            ranges.append({selected_from - from, selected_to - selected_from, selection.format});
        } else if (!selection.cursor.hasSelection()
                   && selection.format.hasProperty(QTextFormat::FullWidthSelection)
                   && block.contains(selection.cursor.position())) {
            // The band spans the whole view, whatever part of the line the slice holds.
            painter.fillRect(QRectF(clip.left(), rect.top(), clip.width(), rect.height()),
                             selection.format.background());
        }
    }
    slice.draw(&painter, origin, ranges, clip);
    const int cursor = context.cursorPosition - start;
    if (context.cursorPosition >= start && cursor >= from && cursor <= to)
        slice.drawCursor(&painter, origin, cursor - from, cursorWidth());
}

void CodeEditor::paint_line_numbers(QPaintEvent *event)
{
    QPainter painter(_line_number_area);
    painter.fillRect(event->rect(), GUTTER_BACKGROUND);
    // The editor's font, so the numbers grow with a zoom (a style sheet would keep the gutter's
    // own font as it was).
    painter.setFont(font());

    const QSet<int> &issue_lines = _gutter_issue_lines;
    const int number_width = line_number_area_width() - GUTTER_NUMBER_GAP;
    const int line_height = fontMetrics().height();

    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    qreal bottom = top + blockBoundingRect(block).height();

    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            const int line = number + 1;
            painter.setPen(issue_lines.contains(line) ? ISSUE_COLOUR : GUTTER_NUMBER_COLOUR);
            painter.drawText(0, static_cast<int>(top), number_width, line_height, Qt::AlignRight,
                             QString::number(line));
            _paint_line_marks(painter, line, static_cast<int>(top), line_height);
            if (_failing_line == line) {
                const int size = std::min(GUTTER_PADDING - GUTTER_NUMBER_GAP - FAILING_MARK_MARGIN,
                                          line_height / 2);
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(ISSUE_COLOUR);
                painter.drawEllipse(QRectF(FAILING_MARK_MARGIN,
                                           static_cast<int>(top) + (line_height - size) / 2.0, size,
                                           size));
                painter.restore();
            }
        }
        block = block.next();
        top = bottom;
        bottom = top + blockBoundingRect(block).height();
        ++number;
    }
}

void CodeEditor::_highlight_current_line()
{
    if (_replacing_text || _session->is_replacing_text())
        return;
    _on_cursor_moved();
    _underline_issues();
}

void CodeEditor::_underline_issues()
{
    // The gutter's red numbers: repainted when the lines with issues changed, not at every
    // check of a text whose issues only moved within their lines.
    QSet<int> issue_lines = _error_line_numbers();
    if (issue_lines != _gutter_issue_lines) {
        _gutter_issue_lines = std::move(issue_lines);
        _line_number_area->update();
    }
    if (!_may_touch_cursors())
        return;
    const qsizetype span_count
        = _syntax_errors.size() + _keyword_errors.size() + _name_errors.size() + _warnings.size();
    // 1-based lines whose spans are underlined.
    int first_line = 1;
    int last_line = INT_MAX;
    _underlined_lines.reset();
    if (span_count > UNDERLINE_ALL_LIMIT) {
        const int page = std::max(1, viewport()->height() / std::max(1, fontMetrics().height()));
        const int top = firstVisibleBlock().blockNumber() + 1;
        first_line = std::max(1, top - UNDERLINE_PAGES_AROUND * page);
        last_line = top + (UNDERLINE_PAGES_AROUND + 1) * page;
        _underlined_lines = std::pair(first_line, last_line);
    }
    const auto in_view
        = [&](const IssueSpan &span) { return span.line >= first_line && span.line <= last_line; };

    QTextDocument *doc = document();
    // A span may reach past the document's end (a syntax error after the last character); it
    // then stops at the end instead of leaving the cursor unmoved.
    const int last_position = doc->characterCount() - 1;
    const auto selection_of
        = [&](const QTextCharFormat &format, const QTextBlock &block, int from, int to) {
              QTextEdit::ExtraSelection selection;
              selection.format = format;
              selection.cursor = QTextCursor(doc);
              selection.cursor.setPosition(std::clamp(block.position() + from, 0, last_position));
              selection.cursor.setPosition(std::clamp(block.position() + to, 0, last_position),
                                           QTextCursor::KeepAnchor);
              return selection;
          };

    QTextCharFormat underline;
    underline.setUnderlineColor(ISSUE_COLOUR);
    underline.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    QList<QTextEdit::ExtraSelection> selections;
    // Syntax spans are 1-based with an end one past the last character, or no end at all.
    for (const IssueSpan &span : std::as_const(_syntax_errors)) {
        const QTextBlock block = doc->findBlockByNumber(span.line - 1);
        if (!block.isValid() || !in_view(span))
            continue;
        const int s = std::max(0, span.start - 1);
        const int e
            = span.end ? std::max(s + 1, *span.end - 1) : std::min<int>(s + 1, block.text().size());
        selections.append(selection_of(underline, block, s, e));
    }
    // Keyword and name spans are 0-based and used as they are.
    for (const QList<IssueSpan> *list : {&_keyword_errors, &_name_errors}) {
        for (const IssueSpan &span : *list) {
            const QTextBlock block = doc->findBlockByNumber(span.line - 1);
            if (!block.isValid() || !in_view(span))
                continue;
            selections.append(
                selection_of(underline, block, span.start, span.end.value_or(span.start)));
        }
    }
    _selections[size_t(SelectionKind::Issues)] = selections;

    QTextCharFormat amber;
    amber.setUnderlineColor(WARNING_COLOUR);
    amber.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    QList<QTextEdit::ExtraSelection> warned;
    for (const IssueSpan &span : std::as_const(_warnings)) {
        const QTextBlock block = doc->findBlockByNumber(span.line - 1);
        if (!block.isValid() || !in_view(span))
            continue;
        warned.append(selection_of(amber, block, span.start, span.end.value_or(span.start)));
    }
    _selections[size_t(SelectionKind::Warnings)] = warned;
    _apply_selections();
}

void CodeEditor::_follow_view_with_underlines()
{
    if (!_underlined_lines)
        return;
    // Within the inner page of the underlined lines nothing needs doing.
    const int page = std::max(1, viewport()->height() / std::max(1, fontMetrics().height()));
    const int top = firstVisibleBlock().blockNumber() + 1;
    const auto [first, last] = *_underlined_lines;
    if ((top - page >= first || first == 1) && top + 2 * page <= last)
        return;
    _underline_issues();
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    const int position = textCursor().position();
    const int anchor = textCursor().anchor();
    const int revision = document()->revision();
    const int scroll = horizontalScrollBar()->value();
    _handle_key(event);
    const QTextCursor cursor = textCursor();
    if (cursor.position() != position || cursor.anchor() != anchor
        || document()->revision() != revision)
        _show_long_line_cursor(scroll);
}

void CodeEditor::_handle_key(QKeyEvent *event)
{
    if (_completion_key(event))
        return;
    // A text that may not be edited (a long file still loading) takes only the moving and
    // selecting keys.
    if (isReadOnly()) {
        if (event->key() != Qt::Key_Delete && _long_line_key(event))
            return;
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (_long_line_key(event))
        return;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        _handle_auto_indent();
        return;
    }
    if (key == Qt::Key_Backspace && _handle_backspace())
        return;
    // Shift+Tab arrives as Backtab; handled here, it never moves the focus on to another pane.
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && modifiers == Qt::ShiftModifier)) {
        dedent_lines();
        return;
    }
    if (key == Qt::Key_Home && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        _smart_home(modifiers == Qt::ShiftModifier);
        return;
    }
    if (key == Qt::Key_Tab) {
        QTextCursor cursor = textCursor();
        const bool over_lines = cursor.hasSelection()
            && document()->findBlock(cursor.selectionStart())
                != document()->findBlock(cursor.selectionEnd());
        if (over_lines) {
            indent_lines();
            return;
        }
        if (cursor.hasSelection()) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        const int spaces = INDENT_WIDTH - cursor.positionInBlock() % INDENT_WIDTH;
        cursor.insertText(QString(spaces, QLatin1Char(' ')));
        setTextCursor(cursor);
        return;
    }
    if (key == Qt::Key_Space && event->modifiers().testFlag(Qt::ControlModifier)) {
        _complete_on_request();
        return;
    }
    if (event->text() == QLatin1String(".")) {
        QPlainTextEdit::keyPressEvent(event);
        _complete_module_members();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    _complete_while_typing(event->text());
}

void CodeEditor::_handle_auto_indent()
{
    QTextCursor cursor = textCursor();
    QTextBlock block = cursor.block();

    // A blank line takes its indentation from the nearest line above that has code.
    QString base = block.text();
    if (is_blank(base)) {
        base.clear();
        for (QTextBlock above = block.previous(); above.isValid(); above = above.previous()) {
            if (!is_blank(above.text())) {
                base = above.text();
                break;
            }
        }
    }

    QString insertion = QStringLiteral("\n") + leading_whitespace(base);
    if (trimmed_end(base).endsWith(QLatin1Char(':')))
        insertion += INDENT_UNIT;
    cursor.insertText(insertion);
    setTextCursor(cursor);
}

bool CodeEditor::_handle_backspace()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    const int p = cursor.positionInBlock();
    if (p == 0)
        return false;
    const QString before = cursor.block().text().left(p);
    if (!is_blank(before))
        return false;

    // Back to the previous multiple of four, but never into a tab or past the spaces.
    const int k = p % INDENT_WIDTH == 0 ? INDENT_WIDTH : p % INDENT_WIDTH;
    int t = 0;
    while (t < before.size() && before.at(before.size() - 1 - t) == QLatin1Char(' '))
        ++t;
    if (t == 0)
        return false;

    for (int i = 0; i < std::min(k, t); ++i)
        cursor.deletePreviousChar();
    setTextCursor(cursor);
    return true;
}

void CodeEditor::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // The constructor sets the first font before the gutter exists.
    if (event->type() != QEvent::FontChange || !_line_number_area)
        return;
    // Tab stops and the gutter are measured in the font.
    setTabStopDistance(INDENT_WIDTH * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    _update_line_number_area_width(0);
    _place_line_number_area();
}

void CodeEditor::focusInEvent(QFocusEvent *event)
{
    const bool held = _hold_frame_updates(event);
    QPlainTextEdit::focusInEvent(event);
    if (held)
        setAttribute(Qt::WA_UpdatesDisabled, false);
}

void CodeEditor::focusOutEvent(QFocusEvent *event)
{
    const bool held = _hold_frame_updates(event);
    QPlainTextEdit::focusOutEvent(event);
    if (held)
        setAttribute(Qt::WA_UpdatesDisabled, false);
}

bool CodeEditor::_hold_frame_updates(const QFocusEvent *event)
{
    // The completion list sends these as it opens and closes, while the focus stays with the
    // editor; the toolkit answers each with a repaint of the whole frame, every visible line and
    // both scroll bars, at nearly every key typed. Nothing of the frame depends on them: only
    // the text cursor hides or shows, and the text control repaints that by itself.
    if (event->reason() != Qt::PopupFocusReason || testAttribute(Qt::WA_UpdatesDisabled))
        return false;
    setAttribute(Qt::WA_UpdatesDisabled, true);
    return true;
}

void CodeEditor::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu;
    menu.addAction("Undo", this, &QPlainTextEdit::undo);
    menu.addAction("Redo", this, &QPlainTextEdit::redo);
    menu.addSeparator();
    menu.addAction("Cut", this, &QPlainTextEdit::cut);
    menu.addAction("Copy", this, &QPlainTextEdit::copy);
    menu.addAction("Paste", this, &QPlainTextEdit::paste);
    menu.addSeparator();
    menu.addAction("Select All", this, &QPlainTextEdit::selectAll);
    menu.addAction("Find", this, &CodeEditor::find_requested);
    menu.exec(event->globalPos());
}

LineNumberArea::LineNumberArea(CodeEditor *editor) : QWidget(editor), _editor(editor)
{
    // The painting fills the whole area, so nothing beneath it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize LineNumberArea::sizeHint() const
{
    return QSize(_editor->line_number_area_width(), 0);
}

void LineNumberArea::paintEvent(QPaintEvent *event)
{
    _editor->paint_line_numbers(event);
}

void LineNumberArea::mousePressEvent(QMouseEvent *event)
{
    _editor->_gutter_pressed(event);
}
