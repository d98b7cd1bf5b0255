#include "ui/output/inline_output.h"

#include "app/source_links.h"
#include "core/error_pattern.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace {

const char CUT_ENTRY[] = "Cu&t";
const char COPY_ENTRY[] = "&Copy";
const char PASTE_ENTRY[] = "&Paste";
const char DELETE_ENTRY[] = "Delete";
const char SELECT_ALL_ENTRY[] = "Select All";

// The characters QTextCursor::insertText turns into a block break; CR LF makes one break.
bool is_block_break(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0)
        || c == QChar(0xfdd1);
}

bool is_modifier_key(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

QTextCharFormat foreground(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(color);
    return format;
}

} // namespace

InlineInputOutput::InlineInputOutput(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // The owners append output through the text cursor; with an undo history Ctrl+Z in the
    // answer area would take that output back, prompt and all, and the history would keep every
    // chunk ever shown.
    setUndoRedoEnabled(false);
    connect(document(), &QTextDocument::contentsChange, this,
            &InlineInputOutput::_on_contents_change);
}

void InlineInputOutput::start_input()
{
    moveCursor(QTextCursor::End);
    _input_start = textCursor().position();
    setReadOnly(false);
    setFocus(Qt::OtherFocusReason);
}

void InlineInputOutput::stop_input()
{
    moveCursor(QTextCursor::End);
    if (_input_start)
        textCursor().insertText(QStringLiteral("\n"));
    _input_start.reset();
    setReadOnly(true);
}

void InlineInputOutput::set_interrupt_enabled(bool enabled)
{
    _interrupt_enabled = enabled;
}

void InlineInputOutput::set_input_on_demand(bool enabled)
{
    _input_on_demand = enabled;
}

void InlineInputOutput::set_link_forms(int forms)
{
    _link_forms = forms;
    // Hovering needs move events without a button held.
    viewport()->setMouseTracking(forms != 0);
    if (!forms)
        _set_hovered_link(std::nullopt);
}

std::optional<InlineInputOutput::LinkPlace> InlineInputOutput::_link_at(QPoint point) const
{
    if (!_link_forms)
        return std::nullopt;
    const QTextCursor hit = cursorForPosition(point);
    const QTextBlock block = hit.block();
    const QRectF area = blockBoundingGeometry(block).translated(contentOffset());
    if (!area.contains(point))
        return std::nullopt;
    // The character under the point, not the gap nearest to it: past the end of a short line the
    // hit position is the line's end, which is no character.
    const QTextLayout *layout = block.layout();
    const QTextLine row = layout->lineForTextPosition(hit.positionInBlock());
    if (!row.isValid())
        return std::nullopt;
    const QPointF at = point - area.topLeft() - layout->position();
    int character = row.xToCursor(at.x(), QTextLine::CursorOnCharacter);
    if (at.x() > row.cursorToX(row.textStart() + row.textLength()))
        return std::nullopt;
    if (character >= row.textStart() + row.textLength() && character > row.textStart())
        --character;
    // A block may hold several lines of output, and a long line several blocks.
    const int position = block.position() + character;
    const auto [line_start, line_end] = _output_line_range(position);
    const QString line = _text_between(line_start, line_end);
    const std::optional<SourceLink> link = find_source_link(line, _link_forms);
    if (!link)
        return std::nullopt;
    const int start = line_start + int(link->start);
    const int end = start + int(link->length);
    // Past a long line's first block break, offsets in the line are no document positions.
    if (_text_between(start, end) != QStringView(line).mid(link->start, link->length))
        return std::nullopt;
    if (position < start || position >= end)
        return std::nullopt;
    return LinkPlace {start, end, link->path, link->line};
}

void InlineInputOutput::_set_hovered_link(const std::optional<LinkPlace> &link)
{
    const bool same = link && _hovered_link && link->start == _hovered_link->start
        && link->end == _hovered_link->end;
    if (same || (!link && !_hovered_link))
        return;
    _hovered_link = link;
    QList<QTextEdit::ExtraSelection> underline;
    if (link) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(link->start);
        selection.cursor.setPosition(link->end, QTextCursor::KeepAnchor);
        selection.format.setFontUnderline(true);
        underline.append(selection);
    }
    setExtraSelections(underline);
    viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void InlineInputOutput::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    _set_hovered_link(event->buttons() == Qt::NoButton ? _link_at(event->position().toPoint())
                                                       : std::nullopt);
}

void InlineInputOutput::leaveEvent(QEvent *event)
{
    QPlainTextEdit::leaveEvent(event);
    _set_hovered_link(std::nullopt);
}

void InlineInputOutput::append_text(const QString &text, const QColor &color)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    _insert_at_end(cursor, text, color);
    setTextCursor(cursor);
}

void InlineInputOutput::append_output(const QString &chunk, OutputSource source)
{
    const QColor error(QString::fromLatin1(ERROR_OUTPUT_COLOR));
    const QColor normal(QString::fromLatin1(NORMAL_OUTPUT_COLOR));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    for (const OutputRun &run : judge_output_lines(chunk, source))
        _insert_at_end(cursor, QStringView(chunk).mid(run.start, run.length),
                       run.error ? error : normal);
    // Once for the whole chunk: making the cursor visible lays out the lines around it.
    setTextCursor(cursor);
}

void InlineInputOutput::_insert_at_end(QTextCursor &cursor, QStringView text, const QColor &color)
{
    // The text goes in with one insertion, every break written as the separator the document
    // stores, so each character of `pieces` is one position of the document and the separators
    // that are not the program's own can be recorded where they land.
    const int base = cursor.position();
    qsizetype block_length = cursor.block().length() - 1;
    QString pieces;
    pieces.reserve(text.size() + text.size() / MAX_BLOCK_LENGTH + 1);
    std::vector<int> soft_added;
    std::vector<int> literal_added;
    bool packed = false;
    const auto add_line_part = [&](qsizetype from, qsizetype length) {
        const QStringView part = text.mid(from, length);
        for (qsizetype at = part.indexOf(QChar::LineSeparator); at >= 0;
             at = part.indexOf(QChar::LineSeparator, at + 1))
            literal_added.push_back(base + int(pieces.size() + at));
        pieces += part;
        block_length += length;
    };
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        qsizetype line_end = at;
        while (line_end < size && !is_block_break(text[line_end]))
            ++line_end;
        // The line's characters, cut where the block would grow too long, never between the two
        // halves of a surrogate pair.
        while (line_end - at > MAX_BLOCK_LENGTH - block_length) {
            qsizetype take = std::max<qsizetype>(0, MAX_BLOCK_LENGTH - block_length);
            if (take > 0 && text[at + take].isLowSurrogate())
                --take;
            add_line_part(at, take);
            soft_added.push_back(base + int(pieces.size()));
            pieces += QChar::ParagraphSeparator;
            at += take;
            block_length = 0;
        }
        add_line_part(at, line_end - at);
        at = line_end;
        if (at == size)
            break;
        if (text[at] == u'\r' && at + 1 < size && text[at + 1] == u'\n')
            ++at;
        ++at;
        // A line break that ends the text ends its block too, so the end of the text is at a
        // block's start exactly when the text ends with a line break.
        if (at == size || block_length >= PACKED_BLOCK_LENGTH) {
            pieces += QChar::ParagraphSeparator;
            block_length = 0;
        } else {
            pieces += QChar::LineSeparator;
            ++block_length;
            packed = true;
        }
    }
    const int first_new_block = cursor.blockNumber();
    _appending = true;
    cursor.insertText(pieces, foreground(color));
    _appending = false;
    _soft_breaks.insert(_soft_breaks.end(), soft_added.begin(), soft_added.end());
    _literal_separators.insert(_literal_separators.end(), literal_added.begin(),
                               literal_added.end());
    if (packed)
        _count_packed_lines(first_new_block);
}

void InlineInputOutput::_count_packed_lines(int first_block)
{
    // Each block remembers how many lines it holds, in its user state, since the view forgets the
    // line counts of blocks that are not shown whenever it lays its text out anew.
    for (QTextBlock block = document()->findBlockByNumber(first_block); block.isValid();
         block = block.next())
        block.setUserState(int(block.text().count(QChar::LineSeparator)) + 1);
    _apply_line_counts(first_block);
}

void InlineInputOutput::_apply_line_counts(int first_block)
{
    // A block is laid out only once it is shown; until then the view counts it as one line, so
    // the scroll bar would measure a flood of packed lines in blocks and a turn of the wheel would
    // jump a block at a time. A block not laid out counts the lines it holds instead, exact unless
    // a line wraps.
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document()->documentLayout());
    if (!layout)
        return;
    bool changed = false;
    for (QTextBlock block = document()->findBlockByNumber(first_block); block.isValid();
         block = block.next()) {
        const int lines = block.userState();
        if (lines <= 1 || block.lineCount() == lines || block.layout()->lineCount() > 0)
            continue;
        block.setLineCount(lines);
        changed = true;
    }
    // The view measures its scroll bar when the document's size changes.
    if (changed)
        emit layout->documentSizeChanged(layout->documentSize());
}

void InlineInputOutput::resizeEvent(QResizeEvent *event)
{
    // A new width (also the scroll bar's coming or going) lays everything out anew.
    QPlainTextEdit::resizeEvent(event);
    _apply_line_counts(0);
}

void InlineInputOutput::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _apply_line_counts(0);
}

QString InlineInputOutput::output_text() const
{
    return _text_between(0, _input_end());
}

QString InlineInputOutput::output_line_at(int position) const
{
    const auto [start, end] = _output_line_range(position);
    return _text_between(start, end);
}

std::pair<int, int> InlineInputOutput::_output_line_range(int position) const
{
    const auto is_soft = [this](int at) {
        return std::binary_search(_soft_breaks.begin(), _soft_breaks.end(), at);
    };
    const auto is_literal = [this](int at) {
        return std::binary_search(_literal_separators.begin(), _literal_separators.end(), at);
    };
    const int clamped = std::clamp(position, 0, _input_end());
    // Backwards to the line break before the position: a packed separator in the block, or the
    // block's start unless a long line continues there from the block before.
    QTextBlock block = document()->findBlock(clamped);
    int start = block.position();
    for (int offset = clamped - block.position();;) {
        const QString text = block.text();
        qsizetype at = offset - 1;
        while (at >= 0
               && (text[at] != QChar::LineSeparator || is_literal(block.position() + int(at))))
            --at;
        if (at >= 0) {
            start = block.position() + int(at) + 1;
            break;
        }
        start = block.position();
        if (!block.previous().isValid() || !is_soft(block.position() - 1))
            break;
        block = block.previous();
        offset = block.length() - 1;
    }
    // Forwards to the line break after it, the same way.
    block = document()->findBlock(clamped);
    int end = clamped;
    for (int offset = clamped - block.position();;) {
        const QString text = block.text();
        qsizetype at = offset;
        while (at < text.size()
               && (text[at] != QChar::LineSeparator || is_literal(block.position() + int(at))))
            ++at;
        end = block.position() + int(at);
        const int separator = block.position() + block.length() - 1;
        if (at < text.size() || !block.next().isValid() || !is_soft(separator))
            break;
        block = block.next();
        offset = 0;
    }
    return {start, end};
}

QString InlineInputOutput::_text_between(int from, int to) const
{
    if (to <= from)
        return {};
    QTextCursor range(document());
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    const QString selected = range.selectedText();
    QString text;
    text.reserve(selected.size());
    auto soft = std::lower_bound(_soft_breaks.begin(), _soft_breaks.end(), from);
    auto literal = std::lower_bound(_literal_separators.begin(), _literal_separators.end(), from);
    for (qsizetype i = 0; i < selected.size(); ++i) {
        const QChar c = selected[i];
        if (c == QChar::ParagraphSeparator) {
            const int position = from + int(i);
            soft = std::lower_bound(soft, _soft_breaks.end(), position);
            if (soft == _soft_breaks.end() || *soft != position)
                text += u'\n';
        } else if (c == QChar::LineSeparator) {
            const int position = from + int(i);
            literal = std::lower_bound(literal, _literal_separators.end(), position);
            text += literal != _literal_separators.end() && *literal == position ? c : QChar(u'\n');
        } else {
            text += c;
        }
    }
    return text;
}

void InlineInputOutput::_on_contents_change(int position, int removed, int added)
{
    // Text changed under the link the mouse is on (the view cleared for a new run, say).
    if (_hovered_link && position < _hovered_link->end)
        _set_hovered_link(std::nullopt);
    if (_pressed_link && position < _pressed_link->end)
        _pressed_link.reset();
    // A change that keeps the length (a format laid over a range, a character typed over one)
    // moves no separator.
    if (removed != added)
        _move_separators(position, removed, added);

    // The answer's start follows what changes before it: an owner clearing or replacing the text,
    // whatever slipped past the rules below.
    if (_input_start && position < *_input_start) {
        if (position + removed <= *_input_start)
            *_input_start += added - removed;
        else
            *_input_start = position + added;
    }
}

void InlineInputOutput::_move_separators(int position, int removed, int added)
{
    // Separators inside a removed range are gone; those after it move with the text.
    const auto shift = [&](std::vector<int> &positions) {
        auto first = std::lower_bound(positions.begin(), positions.end(), position);
        auto last = std::lower_bound(first, positions.end(), position + removed);
        first = positions.erase(first, last);
        for (auto it = first; it != positions.end(); ++it)
            *it += added - removed;
        return first;
    };
    shift(_soft_breaks);
    const auto after = shift(_literal_separators);
    // Line separators that arrive other than through the append path (typed, pasted, inserted by
    // an owner) are text, not packed line breaks.
    if (!_appending && added > 0) {
        QTextCursor range(document());
        range.setPosition(position);
        range.setPosition(std::min(position + added, _input_end()), QTextCursor::KeepAnchor);
        const QString inserted = range.selectedText();
        std::vector<int> found;
        for (qsizetype at = inserted.indexOf(QChar::LineSeparator); at >= 0;
             at = inserted.indexOf(QChar::LineSeparator, at + 1))
            found.push_back(position + int(at));
        _literal_separators.insert(after, found.begin(), found.end());
    }
}

bool InlineInputOutput::event(QEvent *event)
{
    // The window's Edit shortcuts act on the code editor. A read-only text view does not claim
    // them, so without this Ctrl+C would copy in the editor instead of stopping a command, and
    // Ctrl+V or Ctrl+Z would change the editor's text while the user looks at this view.
    if (event->type() == QEvent::ShortcutOverride
        && _is_own_shortcut(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

bool InlineInputOutput::_is_own_shortcut(const QKeyEvent *event) const
{
    if (event->key() == Qt::Key_C && event->modifiers().testFlag(Qt::ControlModifier))
        return true;
    if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier)
        return true;
    // Redo is also Ctrl+Y in the window, whatever the platform's own redo key is.
    if (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)
        return true;
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Copy,
          QKeySequence::Paste, QKeySequence::SelectAll}) {
        if (event->matches(key))
            return true;
    }
    return false;
}

bool InlineInputOutput::_opens_on_demand(const QKeyEvent *event) const
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->matches(QKeySequence::Paste))
        return true;
    // A shortcut (Ctrl+C to copy, say) types nothing, whatever text the key carries.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\t');
}

void InlineInputOutput::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const bool end_of_input_key = key == Qt::Key_D && event->modifiers() == Qt::ControlModifier;

    if (key == Qt::Key_C && control && _interrupt_enabled) {
        emit interrupt_requested();
        event->accept();
        return;
    }
    if (!_input_start && _input_on_demand) {
        // A program that asked without a recognisable prompt: Ctrl+D answers with end of input
        // as in an empty answer area, and typing opens the area the text goes into.
        if (end_of_input_key) {
            emit end_of_input_requested();
            event->accept();
            return;
        }
        if (_opens_on_demand(event))
            start_input();
    }
    // A modifier pressed on its own edits nothing; the selection it is about to extend or the key
    // it begins must find the cursor where it was.
    if (!_input_start || is_modifier_key(key)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }

    const int start = _clamped_input_start();
    const QTextCursor cursor = textCursor();
    const bool cursor_at_or_before_start = cursor.position() <= start;
    const bool selection_reaches_output = cursor.selectionStart() < start;

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit input_submitted(_input_text());
        event->accept();
        return;
    }
    if (end_of_input_key && _input_end() == start) {
        emit end_of_input_requested();
        event->accept();
        return;
    }
    if (key == Qt::Key_A && control) {
        QTextCursor answer = textCursor();
        answer.setPosition(start);
        answer.setPosition(_input_end(), QTextCursor::KeepAnchor);
        setTextCursor(answer);
        event->accept();
        return;
    }
    // Keys that would edit the fixed output, or walk into it, are swallowed.
    const bool swallowed = (key == Qt::Key_Backspace && cursor_at_or_before_start)
        || (key == Qt::Key_Delete && selection_reaches_output)
        || (key == Qt::Key_Left && cursor_at_or_before_start);
    if (swallowed) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Home) {
        QTextCursor home = textCursor();
        home.setPosition(start);
        setTextCursor(home);
        event->accept();
        return;
    }
    if (_delete_within_answer(event)) {
        event->accept();
        return;
    }
    if (selection_reaches_output)
        _move_to_input_end();
    QPlainTextEdit::keyPressEvent(event);
}

bool InlineInputOutput::_delete_within_answer(const QKeyEvent *event)
{
    // The word and line deletions measure from the cursor; a word that begins in the prompt (the
    // blanks after "Answer: ", say) must not take the prompt with it.
    QTextCursor::MoveOperation reach = QTextCursor::NoMove;
    if (event->matches(QKeySequence::DeleteStartOfWord))
        reach = QTextCursor::PreviousWord;
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        reach = QTextCursor::NextWord;
    else if (event->matches(QKeySequence::DeleteEndOfLine))
        reach = QTextCursor::EndOfBlock;
    else if (event->matches(QKeySequence::DeleteCompleteLine))
        reach = QTextCursor::StartOfBlock;
    else
        return false;

    const int start = _clamped_input_start();
    QTextCursor cursor = textCursor();
    if (cursor.position() < start && !cursor.hasSelection())
        cursor.setPosition(_input_end());
    if (!cursor.hasSelection()) {
        if (reach == QTextCursor::StartOfBlock) {
            cursor.movePosition(QTextCursor::StartOfBlock);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        } else if (reach == QTextCursor::EndOfBlock && cursor.atBlockEnd()) {
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        } else {
            cursor.movePosition(reach, QTextCursor::KeepAnchor);
        }
    }
    setTextCursor(cursor);
    const auto [from, to] = _selection_in_answer();
    _remove_range(from, to);
    return true;
}

std::pair<int, int> InlineInputOutput::_selection_in_answer()
{
    const int start = _clamped_input_start();
    const QTextCursor cursor = textCursor();
    return {std::max(cursor.selectionStart(), start), std::max(cursor.selectionEnd(), start)};
}

void InlineInputOutput::_remove_range(int from, int to)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(from);
    cursor.setPosition(std::max(from, to), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void InlineInputOutput::mousePressEvent(QMouseEvent *event)
{
    _pressed_link.reset();
    if (_is_triple_click(event)) {
        _select_line_at(event->position().toPoint());
        event->accept();
    } else {
        if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier)
            _pressed_link = _link_at(event->position().toPoint());
        QPlainTextEdit::mousePressEvent(event);
    }
    if (_input_start && textCursor().position() < _clamped_input_start())
        _move_to_input_end();
}

void InlineInputOutput::mouseDoubleClickEvent(QMouseEvent *event)
{
    _last_double_click.start();
    _double_click_point = event->position().toPoint();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

bool InlineInputOutput::_is_triple_click(const QMouseEvent *event) const
{
    return event->button() == Qt::LeftButton && _last_double_click.isValid()
        && _last_double_click.elapsed() < QApplication::doubleClickInterval()
        && (event->position().toPoint() - _double_click_point).manhattanLength()
        < QApplication::startDragDistance();
}

void InlineInputOutput::_select_line_at(const QPoint &point)
{
    // The text view would select the block, which holds many packed lines or a piece of a long
    // one; a triple click selects the line of output, with its line break.
    _last_double_click.invalidate();
    const auto [start, end] = _output_line_range(cursorForPosition(point).position());
    QTextCursor line = textCursor();
    line.setPosition(start);
    line.setPosition(std::min(end + 1, _input_end()), QTextCursor::KeepAnchor);
    setTextCursor(line);
}

void InlineInputOutput::mouseReleaseEvent(QMouseEvent *event)
{
    // A click on a link follows it; a drag that started on one selects as anywhere else.
    std::optional<LinkPlace> pressed;
    std::swap(pressed, _pressed_link);
    if (pressed && event->button() == Qt::LeftButton && !textCursor().hasSelection()) {
        const std::optional<LinkPlace> released = _link_at(event->position().toPoint());
        if (released && released->start == pressed->start) {
            QPlainTextEdit::mouseReleaseEvent(event);
            emit link_activated(pressed->path, pressed->line);
            return;
        }
    }
    // A click (not the end of a selection made to copy output) opens the answer area, as does a
    // middle-click, whose paste then goes into it.
    if (!_input_start && _input_on_demand
        && (event->button() == Qt::MiddleButton
            || (event->button() == Qt::LeftButton && !textCursor().hasSelection())))
        start_input();
    QPlainTextEdit::mouseReleaseEvent(event);
    if (_input_start && !textCursor().hasSelection()
        && textCursor().position() < _clamped_input_start())
        _move_to_input_end();
}

void InlineInputOutput::dropEvent(QDropEvent *event)
{
    // Dragging a selection that reaches into the fixed output and dropping it here would move,
    // and so delete, that output: it is copied instead. Where a drop lands in the fixed output,
    // insertFromMimeData puts it at the end of the answer.
    const bool own_drag = event->source() == this || event->source() == viewport();
    if (_input_start && own_drag && event->dropAction() == Qt::MoveAction
        && textCursor().selectionStart() < _clamped_input_start())
        event->setDropAction(Qt::CopyAction);
    QPlainTextEdit::dropEvent(event);
}

void InlineInputOutput::insertFromMimeData(const QMimeData *source)
{
    // Every paste comes here: the Paste key and menu entry, a middle-click (placed at the click)
    // and a drop (placed where it lands).
    if (!_input_start) {
        if (!_input_on_demand)
            return;
        start_input();
    }
    if (textCursor().selectionStart() < _clamped_input_start())
        _move_to_input_end();
    QPlainTextEdit::insertFromMimeData(source);
}

QMimeData *InlineInputOutput::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *mime = new QMimeData;
    mime->setText(_text_between(cursor.selectionStart(), cursor.selectionEnd()));
    return mime;
}

void InlineInputOutput::inputMethodEvent(QInputMethodEvent *event)
{
    if (!_input_start && _input_on_demand && !event->commitString().isEmpty())
        start_input();
    if (!_input_start) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const int start = _clamped_input_start();
    if (textCursor().selectionStart() < start)
        _move_to_input_end();
    // An input method may replace text before the cursor; never before the answer's start.
    const int replaced_from = textCursor().position() + event->replacementStart();
    if (event->replacementLength() > 0 && replaced_from < start) {
        const int cut = start - replaced_from;
        QInputMethodEvent clamped(event->preeditString(), event->attributes());
        clamped.setCommitString(event->commitString(), event->replacementStart() + cut,
                                std::max(0, event->replacementLength() - cut));
        QPlainTextEdit::inputMethodEvent(&clamped);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void InlineInputOutput::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = create_context_menu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu *InlineInputOutput::create_context_menu()
{
    auto *menu = new QMenu(this);
    const bool answering = _input_start.has_value();
    const bool has_selection = textCursor().hasSelection();
    const auto [from, to] = answering ? _selection_in_answer() : std::pair<int, int> {0, 0};
    const bool answer_selected = to > from;

    if (answering) {
        QAction *cut = menu->addAction(QString::fromLatin1(CUT_ENTRY), this, [this, from, to] {
            QApplication::clipboard()->setText(_text_between(from, to));
            _remove_range(from, to);
        });
        cut->setShortcut(QKeySequence::Cut);
        cut->setEnabled(answer_selected);
    }
    QAction *copy = menu->addAction(QString::fromLatin1(COPY_ENTRY), this, &QPlainTextEdit::copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(has_selection);
    if (answering) {
        QAction *paste
            = menu->addAction(QString::fromLatin1(PASTE_ENTRY), this, &QPlainTextEdit::paste);
        paste->setShortcut(QKeySequence::Paste);
        paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
        QAction *remove = menu->addAction(QString::fromLatin1(DELETE_ENTRY), this,
                                          [this, from, to] { _remove_range(from, to); });
        remove->setEnabled(answer_selected);
    }
    menu->addSeparator();
    QAction *select_all = menu->addAction(QString::fromLatin1(SELECT_ALL_ENTRY), this, [this] {
        if (!_input_start) {
            selectAll();
            return;
        }
        QTextCursor answer = textCursor();
        answer.setPosition(_clamped_input_start());
        answer.setPosition(_input_end(), QTextCursor::KeepAnchor);
        setTextCursor(answer);
    });
    select_all->setShortcut(QKeySequence::SelectAll);
    return menu;
}

int InlineInputOutput::_input_end() const
{
    return document()->characterCount() - 1;
}

void InlineInputOutput::_move_to_input_end()
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(_input_end());
    setTextCursor(cursor);
}

QString InlineInputOutput::_input_text() const
{
    if (!_input_start)
        return {};
    return _text_between(std::min(*_input_start, _input_end()), _input_end());
}

int InlineInputOutput::_clamped_input_start()
{
    // An owner that empties the text without closing the area first must not leave the start
    // beyond the end; the area then begins at the new end.
    if (_input_start && *_input_start > _input_end())
        _input_start = _input_end();
    return _input_start.value_or(0);
}
