/*
 * Searches and replaces in the editor handed over by set_editor. Typed text and the toggles lead
 * to _search, which starts DocumentMatches; its counts arrive by signal, update the label and
 * select the first match when one is awaited. _show_matches highlights just an area around the
 * view, and _follow_view draws it again once the view leaves that area. _current is the match last
 * selected, from which move steps on, and the label gives its number while the editor's selection
 * still equals it. After an edit, the work that makes cursors waits for the _remark timer, so it
 * runs outside the edit.
 */
#include "ui/window/find_bar.h"

#include "ui/editor/editor.h"
#include "ui/window/document_matches.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const int SEARCH_BUTTON_WIDTH = 28;
const int ROW_SPACING = 4;
const char SEARCH_BUTTON_STYLE[] = "border: none;";
const char TOGGLE_STYLE[] = "QPushButton { border: none; }"
                            "QPushButton:checked { background-color: #3c5a80; }";
const char ERROR_STYLE[] = "color: #f44747;";
const QColor SEARCH_HIGHLIGHT_BACKGROUND("#44475a");
const QString PLACEHOLDER = QStringLiteral("Find in file (Ctrl+F)");
const QString REPLACE_PLACEHOLDER = QStringLiteral("Replace with");
const QString REPLACE_TEXT = QStringLiteral("Replace");
const QString REPLACE_ALL_TEXT = QStringLiteral("Replace All");
const QString COUNT_OF = QStringLiteral("%1 of %2");
const QString REPLACED_ONE = QStringLiteral("Replaced 1 occurrence");
const QString REPLACED_MANY = QStringLiteral("Replaced %1 occurrences");
const QString NOTHING_REPLACED = QStringLiteral("No match to replace");
// While lines are still being counted the total is what was found so far.
const QString COUNTING = QStringLiteral("%1+");
// A keystroke in the field counts for this long before the bar answers; the rest of a long
// text is counted in slices afterwards.
const int FIRST_ANSWER_BUDGET_MS = 40;
// The least marked around the view, in lines and pixels, for an editor not yet shown.
const int LEAST_MARKED_LINES = 100;
const int LEAST_MARKED_WIDTH = 800;
// No character is taken to be narrower than half a space.
const int NARROWEST_CHARACTER_DIVISOR = 2;

struct Toggle
{
    const char *glyph;
    const char *tooltip;
};
const Toggle MATCH_CASE = {"Aa", "Match Case"};
const Toggle WHOLE_WORDS = {"W", "Whole Word"};
const Toggle REGULAR_EXPRESSION = {".*", "Regular Expression"};

// The buttons are for the mouse (the keys are Return, Shift+Return and Escape), so Tab goes
// from the search field straight to the replacement.
QPushButton *make_search_button(const QString &glyph)
{
    auto *button = new QPushButton(glyph);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(SEARCH_BUTTON_WIDTH);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(SEARCH_BUTTON_STYLE);
    return button;
}

QPushButton *make_toggle(const Toggle &toggle)
{
    auto *button = new QPushButton(QString::fromUtf8(toggle.glyph));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(true);
    button->setFixedWidth(SEARCH_BUTTON_WIDTH);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(TOGGLE_STYLE);
    button->setToolTip(QString::fromUtf8(toggle.tooltip));
    return button;
}

QLabel *make_error_label()
{
    auto *label = new QLabel;
    label->setStyleSheet(ERROR_STYLE);
    label->hide();
    return label;
}

// An empty error hides the label, so the same call reports and clears. _update_count also reads
// the text of _error to tell whether the pattern failed.
void show_error(QLabel *label, const QString &error)
{
    label->setText(error);
    label->setVisible(!error.isEmpty());
}

} // namespace

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(ROW_SPACING);

    auto *find_row = new QHBoxLayout;
    find_row->setContentsMargins(0, 0, 0, 0);
    _input = new QLineEdit;
    _input->setPlaceholderText(PLACEHOLDER);
    _error = make_error_label();
    _match_case = make_toggle(MATCH_CASE);
    _whole_words = make_toggle(WHOLE_WORDS);
    _regular_expression = make_toggle(REGULAR_EXPRESSION);
    _previous = make_search_button("▲");
    _next = make_search_button("▼");
    _count = new QLabel;
    _close = make_search_button("✕");
    for (QWidget *widget :
         std::initializer_list<QWidget *> {_input, _error, _match_case, _whole_words,
                                           _regular_expression, _previous, _next, _count, _close})
        find_row->addWidget(widget);
    layout->addLayout(find_row);

    _replace_row = new QWidget;
    auto *replace_row = new QHBoxLayout(_replace_row);
    replace_row->setContentsMargins(0, 0, 0, 0);
    _replace_input = new QLineEdit;
    _replace_input->setPlaceholderText(REPLACE_PLACEHOLDER);
    _replace_error = make_error_label();
    _replace = new QPushButton(REPLACE_TEXT);
    _replace_all = new QPushButton(REPLACE_ALL_TEXT);
    _replace->setFocusPolicy(Qt::NoFocus);
    _replace_all->setFocusPolicy(Qt::NoFocus);
    for (QWidget *widget :
         std::initializer_list<QWidget *> {_replace_input, _replace_error, _replace, _replace_all})
        replace_row->addWidget(widget);
    _replace_row->hide();
    layout->addWidget(_replace_row);
    hide();

    _matches = new DocumentMatches(this);
    _remark = new QTimer(this);
    _remark->setSingleShot(true);
    // With no interval, the timer fires when control returns to the event loop, so several edits
    // made in one go lead to a single redraw.
    _remark->setInterval(0);
    connect(_matches, &DocumentMatches::counts_changed, this, &FindBar::_on_counts_changed);
    // With nothing marked and no first match awaited there is nothing to redo, and the timer stays
    // off.
    connect(_matches, &DocumentMatches::lines_changed, this, [this] {
        if (_marked_first >= 0 || _first_pending)
            _remark->start();
    });
    // A single-shot timer is already inactive when it fires, so _on_counts_changed may select the
    // awaited first match here. That can redraw the marks or scroll the view, and the marks are
    // then drawn for the final place.
    connect(_remark, &QTimer::timeout, this, [this] {
        _on_counts_changed();
        if (_marked_first >= 0)
            _show_matches();
    });

    _input->installEventFilter(this);
    _replace_input->installEventFilter(this);
    connect(_input, &QLineEdit::textChanged, this, &FindBar::find_all);
    for (QPushButton *toggle : {_match_case, _whole_words, _regular_expression})
        connect(toggle, &QPushButton::toggled, this, [this] { _search(_input->text(), true); });
    connect(_previous, &QPushButton::clicked, this, [this] { move(-1); });
    connect(_next, &QPushButton::clicked, this, [this] { move(+1); });
    connect(_close, &QPushButton::clicked, this, &FindBar::close_bar);
    connect(_replace, &QPushButton::clicked, this, &FindBar::replace_current);
    connect(_replace_all, &QPushButton::clicked, this, &FindBar::replace_all_matches);
    // An error about the old replacement text no longer applies once it is edited.
    connect(_replace_input, &QLineEdit::textChanged, this,
            [this] { show_error(_replace_error, QString()); });
}

FindOptions FindBar::options() const
{
    return {_match_case->isChecked(), _whole_words->isChecked(), _regular_expression->isChecked()};
}

bool FindBar::replace_shown() const
{
    // isHidden asks about the row's own state; isVisible would also be false whenever the whole
    // bar is hidden.
    return !_replace_row->isHidden();
}

QList<QTextCursor> FindBar::matches() const
{
    if (!_matches->is_active())
        return {};
    // This makes a cursor for each match, so its cost grows with the matches, unlike match_count,
    // which reads a kept total.
    return find_matches(_matches->document(), _matches->search());
}

qsizetype FindBar::match_count() const
{
    return _matches->total();
}

bool FindBar::is_counting() const
{
    return _matches->is_active() && _matches->is_counting();
}

void FindBar::finish_counting()
{
    _matches->finish();
}

int FindBar::current_index() const
{
    if (_current.isNull())
        return -1;
    // With true, lines before the match that are not yet counted are counted now, so this call can
    // take time. _update_count passes false to avoid that.
    const std::optional<qsizetype> index
        = _matches->index_of({_current.selectionStart(), _current.selectionEnd()}, true);
    return index ? int(*index) : -1;
}

void FindBar::set_editor(CodeEditor *editor)
{
    // Being given the same editor again must not restart the search or lose the current match.
    if (_editor == editor)
        return;
    // Highlights, connections and the event filter are removed while _editor still points to the
    // old editor.
    _clear_highlights();
    for (const QMetaObject::Connection &connection : std::as_const(_editor_watch))
        disconnect(connection);
    _editor_watch.clear();
    if (_editor)
        _editor->viewport()->removeEventFilter(this);
    _editor = editor;
    _matches->clear();
    _current = QTextCursor();
    _first_pending = false;
    if (_editor) {
        _editor_watch = {
            connect(_editor, &QPlainTextEdit::cursorPositionChanged, this, &FindBar::_update_count),
            connect(_editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    &FindBar::_follow_view),
            connect(_editor->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                    &FindBar::_follow_view),
        };
        _editor->viewport()->installEventFilter(this);
    }
    // A visible bar with text repeats its search in the new document and asks for the first match
    // there, which moves that editor's cursor.
    if (isVisible() && !_input->text().isEmpty())
        find_all(_input->text());
    else
        _update_count();
}

void FindBar::open()
{
    _replace_row->hide();
    _take_selection_as_pattern();
    show();
    _input->setFocus();
    _input->selectAll();
}

void FindBar::open_replace()
{
    _replace_row->show();
    _take_selection_as_pattern();
    show();
    // With something to find, the replacement is what is left to type.
    QLineEdit *field = _input->text().isEmpty() ? _input : _replace_input;
    field->setFocus();
    field->selectAll();
}

void FindBar::_take_selection_as_pattern()
{
    if (!_editor)
        return;
    const QTextCursor selection = _editor->textCursor();
    if (!selection.hasSelection())
        return;
    const QTextDocument *document = _editor->document();
    const QTextBlock block = document->findBlock(selection.selectionStart());
    // Matches lie within one line, so a selection across lines could not be found and leaves the
    // field as it is.
    if (block != document->findBlock(selection.selectionEnd()))
        return;
    const QString text = selection.selectedText();
    // For the same text the running search and its current match are kept.
    if (text == _input->text())
        return;
    // The selection stays the current match instead of the search jumping to the first one.
    const QSignalBlocker quiet(_input);
    _input->setText(text);
    _search(text, false);
    const DocumentMatches::Range selected {selection.selectionStart(), selection.selectionEnd()};
    // The selection becomes current only when it is a match under the present options. With whole
    // words on, "cat" selected inside "catalog" is not one; _current then stays null and move
    // starts from the text cursor.
    for (const DocumentMatches::Range &match : _matches->in_block(block)) {
        if (match == selected)
            _current = selection;
    }
    _update_count();
}

void FindBar::close_bar()
{
    hide();
    // Clearing runs find_all through textChanged, but not when the field is already empty, so the
    // highlights are also cleared directly.
    _input->clear();
    _clear_highlights();
    if (_editor)
        _editor->setFocus();
}

// An emptied field only clears what is shown: ▲ and ▼ still step through the last matches.
void FindBar::find_all(const QString &pattern)
{
    _search(pattern, true);
}

void FindBar::_search(const QString &pattern, bool select_first)
{
    _clear_highlights();
    // An empty _pattern keeps the label, the highlights and both replace commands idle, even while
    // _matches still holds the previous search.
    _pattern = pattern;
    const TextSearch search(pattern, options());
    show_error(_error, search.error());
    if (search.is_empty()) {
        _count->setText(QString());
        return;
    }
    _current = QTextCursor();
    // Set before start, so that counts_changed sent from inside it already selects the first
    // match.
    _first_pending = select_first;
    if (_editor && search.is_usable())
        _matches->start(_editor->document(), search, FIRST_ANSWER_BUDGET_MS);
    else
        _matches->clear();
    _show_matches();
    _update_count();
}

void FindBar::_on_counts_changed()
{
    // In the middle of an edit no cursor is made; the remark after it comes back here.
    if (_first_pending && !_remark->isActive()) {
        // Lines are counted from the top, so as soon as the total is above zero the document's
        // first match is known and need not wait for the rest. With counting over and nothing
        // found, the wait ends.
        if (_matches->total() > 0)
            select_index(0);
        else if (!is_counting())
            _first_pending = false;
    }
    _update_count();
}

void FindBar::_show_matches()
{
    _clear_highlights();
    if (!_editor || _pattern.isEmpty() || !_matches->is_active())
        return;
    QTextDocument *document = _editor->document();
    const QScrollBar *vertical = _editor->verticalScrollBar();
    // Without wrapping every block is one line, so the scroll bar counts blocks.
    const int page = std::max(vertical->pageStep(), LEAST_MARKED_LINES);
    const int top = vertical->value();
    _marked_first = std::max(0, top - page);
    _marked_last = std::min(document->blockCount() - 1, top + 2 * page);

    const int left = _editor->horizontalScrollBar()->value();
    const int width = std::max(_editor->viewport()->width(), LEAST_MARKED_WIDTH);
    _marked_left = left - width;
    _marked_right = left + 2 * width;
    _marked_clipped = false;
    // A line with fewer characters than would fill the marked width is marked whole: its
    // matches are few whatever part of it is in view.
    const int advance = std::max(1, _editor->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    // For a view 800 pixels wide and a space of 8, the marked span is 2400 pixels and the
    // narrowest character counts as 4, so lines of up to 600 characters are taken whole.
    const qsizetype short_line
        = qsizetype(_marked_right - _marked_left) * NARROWEST_CHARACTER_DIVISOR / advance;

    QList<QTextEdit::ExtraSelection> highlights;
    QTextBlock block = document->findBlockByNumber(_marked_first);
    for (int line = _marked_first; line <= _marked_last && block.isValid();
         ++line, block = block.next()) {
        qsizetype from = 0;
        qsizetype to = std::numeric_limits<qsizetype>::max();
        // A block's length includes its separator, hence the minus 1.
        if (block.length() - 1 > short_line) {
            // Once one line is cut to columns, sideways scrolling can also bring unmarked matches
            // into view; this flag makes _follow_view check for that.
            _marked_clipped = true;
            // The columns under the marked pixels, tabs and wide characters counted.
            from = _editor->column_at(block, std::max(0, _marked_left));
            to = _editor->column_at(block, _marked_right);
        }
        for (const DocumentMatches::Range &match : _matches->in_block(block, from, to)) {
            QTextEdit::ExtraSelection highlight;
            highlight.cursor = QTextCursor(document);
            highlight.cursor.setPosition(match.start);
            highlight.cursor.setPosition(match.end, QTextCursor::KeepAnchor);
            highlight.format.setBackground(SEARCH_HIGHLIGHT_BACKGROUND);
            highlights.append(highlight);
        }
    }
    _editor->set_selections(CodeEditor::SelectionKind::SearchMatches, highlights);
}

void FindBar::_follow_view()
{
    // A waiting _remark will redraw the marks anyway, and until it fires an edit may still be in
    // progress.
    if (!_editor || _marked_first < 0 || _remark->isActive())
        return;
    const QScrollBar *vertical = _editor->verticalScrollBar();
    const int top = vertical->value();
    // Capped at the last line, or a short document would look as if the view ran past the marks:
    // with 10 lines and a page step of 40, bottom is 9, not 40.
    const int bottom = std::min(top + vertical->pageStep(), _editor->document()->blockCount() - 1);
    bool inside = top >= _marked_first && bottom <= _marked_last;
    if (inside && _marked_clipped) {
        const int left = _editor->horizontalScrollBar()->value();
        inside = left >= _marked_left && left + _editor->viewport()->width() <= _marked_right;
    }
    if (!inside)
        _show_matches();
}

void FindBar::_update_count()
{
    if (_pattern.isEmpty() || !_error->text().isEmpty() || !_matches->is_active()) {
        _count->setText(QString());
        return;
    }
    QString total = QString::number(_matches->total());
    if (_matches->is_counting())
        total = COUNTING.arg(total);
    std::optional<qsizetype> index;
    // Without forced counting the index can be missing while earlier lines are uncounted; the
    // label then shows the total alone.
    if (_selection_is_match())
        index = _matches->index_of({_current.selectionStart(), _current.selectionEnd()}, false);
    // Index 2 with 12 matches found so far reads "3 of 12+" while counting goes on, then "3 of"
    // the final total.
    _count->setText(index ? COUNT_OF.arg(*index + 1).arg(total) : total);
}

bool FindBar::_selection_is_match() const
{
    if (!_editor || _current.isNull())
        return false;
    // The user may have moved the cursor since. _current is kept in that case, so move still steps
    // from it, but the label drops the number and a replace first selects a match.
    const QTextCursor selection = _editor->textCursor();
    return selection.selectionStart() == _current.selectionStart()
        && selection.selectionEnd() == _current.selectionEnd();
}

void FindBar::_select(int start, int end)
{
    // Callers have checked _editor. Any selection made here also ends the wait for the first
    // match, which would otherwise jump away from it later.
    _first_pending = false;
    _current = QTextCursor(_editor->document());
    _current.setPosition(start);
    _current.setPosition(end, QTextCursor::KeepAnchor);
    // _current is complete before this call, because setting the cursor can run _update_count at
    // once, and that compares the two.
    _editor->setTextCursor(_current);
    _editor->centerCursor();
    _follow_view();
    _update_count();
}

void FindBar::select_index(int index)
{
    if (!_editor || !_matches->is_active())
        return;
    std::optional<DocumentMatches::Range> match;
    // An index in range is tried directly, which does not force the whole document to be counted.
    if (index >= 0)
        match = _matches->at(index);
    if (!match) {
        // Wrapping needs the whole count.
        _matches->finish();
        const qsizetype count = _matches->total();
        if (count == 0)
            return;
        // Brings any index into range: with 5 matches, -1 becomes 4 and 7 becomes 2.
        match = _matches->at((index % count + count) % count);
    }
    if (match)
        _select(match->start, match->end);
}

void FindBar::move(int delta)
{
    if (!_editor || !_matches->is_active() || delta == 0)
        return;
    std::optional<DocumentMatches::Range> match;
    if (!_current.isNull() && _current.document() == _editor->document()) {
        match = DocumentMatches::Range {_current.selectionStart(), _current.selectionEnd()};
    } else {
        // No match was selected yet: from the text cursor.
        const QTextCursor cursor = _editor->textCursor();
        // Forward looks from the start of the selection and backward from its end, so selected
        // text that is itself a match is found in both directions.
        match = delta > 0 ? _matches->first_from(cursor.selectionStart())
                          : _matches->last_before(cursor.selectionEnd());
        // Landing on that match is already one step, so a delta of +1 or -1 leaves nothing for the
        // loops below.
        delta -= delta > 0 ? 1 : -1;
    }
    for (; match && delta > 0; --delta)
        match = _matches->next(*match);
    for (; match && delta < 0; ++delta)
        match = _matches->previous(*match);
    if (match)
        _select(match->start, match->end);
}

void FindBar::replace_current()
{
    if (!_editor || _editor->isReadOnly() || _pattern.isEmpty() || !_matches->is_active())
        return;
    // The first press selects a match and changes nothing; the next one replaces it, so the user
    // sees what will be replaced.
    if (!_selection_is_match()) {
        move(+1);
        return;
    }
    // The match read again from its line, for the groups a replacement may name.
    const TextSearch &search = _matches->search();
    const int start = _current.selectionStart();
    const int end = _current.selectionEnd();
    const QTextBlock block = _editor->document()->findBlock(start);
    std::optional<TextSearch::Match> found;
    for (const TextSearch::Match &candidate : search.find_in_line(block.text())) {
        // find_in_line gives columns and the cursor holds document positions: in a line that
        // begins at 100, columns 4 to 7 are positions 104 to 107.
        if (block.position() + candidate.start == start && block.position() + candidate.end == end)
            found = candidate;
    }
    if (!found) {
        move(+1);
        return;
    }
    QString error;
    const std::optional<QString> text = search.replacement(_replace_input->text(), *found, &error);
    show_error(_replace_error, error);
    // Without a replacement text the document is untouched and the match stays selected, with the
    // error on show.
    if (!text)
        return;

    QTextCursor edit(_editor->document());
    edit.setPosition(start);
    edit.setPosition(end, QTextCursor::KeepAnchor);
    edit.beginEditBlock();
    // The selected match is replaced, and the cursor ends up behind the new text. The search goes
    // on from there, so replacing "a" with "aa" does not find its own output next.
    edit.insertText(*text);
    edit.endEditBlock();
    // The next match after the replaced text, wrapping to the first.
    if (const std::optional<DocumentMatches::Range> next = _matches->first_from(edit.position())) {
        _select(next->start, next->end);
    } else {
        // No match is left, so the old range must not be used for stepping or counting.
        _current = QTextCursor();
        _update_count();
    }
}

void FindBar::replace_all_matches()
{
    if (!_editor || _editor->isReadOnly() || _pattern.isEmpty() || !_matches->is_active())
        return;
    // Every highlight is a cursor the document would move at each of the edits.
    _clear_highlights();
    _current = QTextCursor();
    _first_pending = false;
    QString error;
    const std::optional<int> replaced
        = replace_all(_editor->document(), _matches->search(), _replace_input->text(), &error);
    show_error(_replace_error, error);
    // With the marks cleared and no first match awaited, the edits do not start _remark, so the
    // marks are drawn again here. This also restores them when the replacement was refused.
    _show_matches();
    _update_count();
    if (!replaced)
        return;
    emit status_message(*replaced == 0       ? NOTHING_REPLACED
                            : *replaced == 1 ? REPLACED_ONE
                                             : REPLACED_MANY.arg(*replaced));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (_editor && watched == _editor->viewport()) {
        // A larger view may reach beyond the marked area. The event is passed on in every case, as
        // the editor needs it too.
        if (event->type() == QEvent::Resize)
            _follow_view();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        close_bar();
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Return in the replacement field replaces, whatever the modifiers; in the search field it
    // steps forward, or back with Shift.
    if (watched == _replace_input)
        replace_current();
    else
        move(key->modifiers().testFlag(Qt::ShiftModifier) ? -1 : +1);
    return true;
}

void FindBar::_clear_highlights()
{
    // -1 stands for "nothing marked": scrolling and edits then leave the highlights alone until
    // _show_matches sets a new area.
    _marked_first = -1;
    if (_editor && !_editor->selections(CodeEditor::SelectionKind::SearchMatches).isEmpty())
        _editor->set_selections(CodeEditor::SelectionKind::SearchMatches, {});
}
