#include "ui/editor/editor.h"

#include "analysis/word_lists.h"
#include "python/closest_match.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

const char POPUP_STYLE[] = "border: 1px solid #6e6e6e;";
const int MAX_VISIBLE_ENTRIES = 10;
// Room beside the longest entry for the frame and the text margins.
const int POPUP_WIDTH_MARGIN = 16;

// The text a key inserted counts as typing a name when it is one letter, digit or underscore,
// or (an input method's commit) several letters or several digits.
bool continues_a_name(const QString &typed)
{
    if (typed == QLatin1String("_"))
        return true;
    const QList<uint> code_points = typed.toUcs4();
    if (code_points.isEmpty())
        return false;
    const auto all = [&code_points](bool (*test)(char32_t)) {
        return std::all_of(code_points.begin(), code_points.end(), test);
    };
    return all(QChar::isLetter) || all(QChar::isDigit);
}

// Keys like Backspace, Delete or the arrows carry no text or only a control character.
bool inserts_text(const QString &typed)
{
    return std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
}

bool is_name_character(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark();
}

// The name around `position` in the block's text: [start, end) within the line.
std::pair<int, int> name_bounds(const QString &line, int column)
{
    int start = column;
    while (start > 0 && is_name_character(line.at(start - 1)))
        --start;
    int end = column;
    while (end < line.size() && is_name_character(line.at(end)))
        ++end;
    return {start, end};
}

} // namespace

QString CodeEditor::_word_under_cursor() const
{
    const QTextCursor cursor = textCursor();
    const QString line = cursor.block().text();
    const auto [start, end] = name_bounds(line, cursor.positionInBlock());
    return line.mid(start, end - start);
}

void CodeEditor::_set_up_completion_popup()
{
    _completer->setMaxVisibleItems(MAX_VISIBLE_ENTRIES);
    _completer->popup()->setStyleSheet(POPUP_STYLE);
    // A click on an entry; the keys that choose one are taken in the key handler first.
    connect(_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &CodeEditor::insert_completion);
    // The completer swallows the editor's focus-out while its list is shown, so the list
    // watches where the focus goes instead.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now != this && now != _completer->popup())
            close_completion();
    });
}

void CodeEditor::insert_completion(const QString &entry)
{
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const auto [start, end] = name_bounds(block.text(), cursor.positionInBlock());
    cursor.setPosition(block.position() + start);
    cursor.setPosition(block.position() + end, QTextCursor::KeepAnchor);
    cursor.insertText(entry);
    setTextCursor(cursor);
    close_completion();
}

void CodeEditor::close_completion()
{
    _completer->popup()->hide();
}

bool CodeEditor::_completion_key(QKeyEvent *event)
{
    QAbstractItemView *popup = _completer->popup();
    if (!popup->isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        close_completion();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: {
        const QModelIndex current = popup->currentIndex();
        const QString entry = current.isValid() ? current.data().toString() : QString();
        // An entry that only repeats the typed name completes nothing: the key keeps its own
        // meaning (a new line, spaces).
        if (!entry.isEmpty() && entry != _word_under_cursor()) {
            insert_completion(entry);
            return true;
        }
        close_completion();
        return false;
    }
    case Qt::Key_Backtab:
        close_completion();
        return false;
    default:
        return false;
    }
}

const QStringList *CodeEditor::_members_before_cursor() const
{
    const QTextCursor cursor = textCursor();
    const QString line = cursor.block().text();
    const int start = name_bounds(line, cursor.positionInBlock()).first;
    if (start == 0 || line.at(start - 1) != QLatin1Char('.'))
        return nullptr;
    const int module_start = name_bounds(line, start - 1).first;
    return module_members(line.mid(module_start, start - 1 - module_start));
}

void CodeEditor::_fill_completion_model()
{
    QStringList wanted;
    if (const QStringList *members = _members_before_cursor()) {
        wanted = *members;
        std::sort(wanted.begin(), wanted.end(),
                  [](const QString &a, const QString &b) { return code_point_less(a, b); });
    } else {
        wanted = _suggestions;
    }
    if (_completion_model->stringList() != wanted)
        _completion_model->setStringList(wanted);
}

void CodeEditor::_show_completion(const QString &prefix)
{
    _fill_completion_model();
    _completer->setCompletionPrefix(prefix);
    QAbstractItemView *popup = _completer->popup();
    if (_completer->completionCount() == 0) {
        close_completion();
        return;
    }

    // Below the cursor's line from where the name starts, as wide as the longest entry.
    QTextCursor name_start = textCursor();
    const int column = name_start.positionInBlock();
    name_start.setPosition(name_start.block().position()
                           + name_bounds(name_start.block().text(), column).first);
    QRect line = cursorRect(name_start);
    line.translate(viewport()->pos());
    line.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width()
                  + POPUP_WIDTH_MARGIN);
    _completer->complete(line);

    // The entry that is the typed name itself, or else the first, is the one Return takes.
    const QAbstractItemModel *shown = _completer->completionModel();
    QModelIndex chosen = shown->index(0, 0);
    for (int row = 0; row < shown->rowCount(); ++row) {
        if (shown->index(row, 0).data().toString() == prefix) {
            chosen = shown->index(row, 0);
            break;
        }
    }
    popup->setCurrentIndex(chosen);

    // Near the editor's bottom edge the list goes above the line instead.
    const QRect editor_area(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size());
    const QRect line_area(mapToGlobal(line.topLeft()), line.size());
    QRect placed = popup->geometry();
    const int room_below = editor_area.bottom() - line_area.bottom();
    const int room_above = line_area.top() - editor_area.top();
    if (placed.bottom() > editor_area.bottom() && room_above > room_below) {
        placed.moveBottom(line_area.top() - 1);
        popup->setGeometry(placed);
    }
}

void CodeEditor::_complete_on_request()
{
    try {
        _show_completion(_word_under_cursor());
    } catch (...) { }
}

void CodeEditor::_complete_module_members()
{
    try {
        if (_members_before_cursor())
            _show_completion(QString());
        else
            close_completion();
    } catch (...) { }
}

void CodeEditor::_complete_while_typing(const QString &typed)
{
    try {
        if (!inserts_text(typed)) {
            // Backspace, Delete, the arrows: an open list follows the name the cursor is in.
            if (!_completer->popup()->isVisible())
                return;
            const QString prefix = _word_under_cursor();
            if (prefix.isEmpty())
                close_completion();
            else
                _show_completion(prefix);
            return;
        }
        const QString prefix = _word_under_cursor();
        if (!continues_a_name(typed) || prefix.isEmpty()) {
            close_completion();
            return;
        }
        _show_completion(prefix);
    } catch (...) { }
}
