#include "ui/window/main_window.h"

#include "ui/editor/editor.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {
const int SEARCH_BUTTON_WIDTH = 28;
const char SEARCH_BUTTON_STYLE[] = "border: none;";
const QColor SEARCH_HIGHLIGHT_BACKGROUND("#44475a");

// Every occurrence of the pattern in document order, never overlapping, compared the way the
// toolkit's default find compares: line by line, ignoring case, a no-break space read as a space.
// Each line's text is read once; a find call per match copies the line again for every match.
// Placing each cursor still makes the toolkit lay out the match's line once and measure the
// match's column, which is most of the time a first search over a freshly opened file takes.
QList<QTextCursor> find_matches(QTextDocument *document, const QString &pattern)
{
    QList<QTextCursor> matches;
    const qsizetype length = pattern.size();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        if (text.size() < length)
            continue;
        text.replace(QChar::Nbsp, QLatin1Char(' '));
        const int block_start = block.position();
        for (qsizetype at = text.indexOf(pattern, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(pattern, at + length, Qt::CaseInsensitive)) {
            QTextCursor match(document);
            match.setPosition(block_start + int(at));
            match.setPosition(block_start + int(at + length), QTextCursor::KeepAnchor);
            matches.append(match);
        }
    }
    return matches;
}

QTextEdit::ExtraSelection search_highlight(const QTextCursor &editor_cursor, int start, int end)
{
    QTextEdit::ExtraSelection highlight;
    highlight.cursor = editor_cursor;
    highlight.cursor.setPosition(start);
    highlight.cursor.setPosition(end, QTextCursor::KeepAnchor);
    highlight.format.setBackground(SEARCH_HIGHLIGHT_BACKGROUND);
    return highlight;
}

QPushButton *make_search_button(const QString &glyph)
{
    auto *button = new QPushButton(glyph);
    button->setFixedWidth(SEARCH_BUTTON_WIDTH);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(SEARCH_BUTTON_STYLE);
    return button;
}
} // namespace

QWidget *MainWindow::_build_search_bar()
{
    _search_bar = new QWidget;
    auto *layout = new QHBoxLayout(_search_bar);
    layout->setContentsMargins(6, 4, 6, 4);
    _search_input = new QLineEdit;
    _search_input->setPlaceholderText("Find in file (Ctrl+F)");
    _search_prev = make_search_button("▲");
    _search_next = make_search_button("▼");
    _search_count = new QLabel;
    _search_close = make_search_button("✕");
    layout->addWidget(_search_input);
    layout->addWidget(_search_prev);
    layout->addWidget(_search_next);
    layout->addWidget(_search_count);
    layout->addWidget(_search_close);
    _search_bar->hide();
    return _search_bar;
}

void MainWindow::_connect_search_bar()
{
    connect(_search_input, &QLineEdit::textChanged, this, &MainWindow::_on_search_text_changed);
    connect(_search_prev, &QPushButton::clicked, this, [this] { _search_move(-1); });
    connect(_search_next, &QPushButton::clicked, this, [this] { _search_move(+1); });
    connect(_search_close, &QPushButton::clicked, this, &MainWindow::_close_search);
    auto *find = new QShortcut(QKeySequence("Ctrl+F"), this);
    connect(find, &QShortcut::activated, this, &MainWindow::_open_search);
}

// Opening never searches: the field, the count and the matches stay as the last search left them.
void MainWindow::_open_search()
{
    _search_bar->show();
    _search_input->setFocus();
}

void MainWindow::_close_search()
{
    _search_bar->hide();
    _search_input->clear();
    _clear_search_highlights();
}

void MainWindow::_on_search_text_changed(const QString &text)
{
    _find_all_in_editor(text);
}

// An emptied field only clears what is shown: ▲ and ▼ still step through the last matches.
void MainWindow::_find_all_in_editor(const QString &pattern)
{
    _clear_search_highlights();
    if (pattern.isEmpty()) {
        _search_count->setText(QString());
        return;
    }

    _search_matches = find_matches(editor->document(), pattern);
    _search_index = _search_matches.isEmpty() ? -1 : 0;
    _search_count->setText(QString::number(_search_matches.size()));

    if (_search_matches.isEmpty())
        return;

    // Selecting the first match moves the editor's cursor unless it already stands at the end of
    // that match, and every cursor move makes the editor rebuild its own extra selections over
    // the highlights. The editor measures every highlight it is handed and every one it drops, so
    // highlights that would be replaced at once are not handed over at all; what shows is the same.
    const QTextCursor editor_cursor = editor->textCursor();
    if (editor_cursor.position() == _search_matches.first().selectionEnd()) {
        // The list _highlight_range would build one match at a time, handed over once.
        QList<QTextEdit::ExtraSelection> selections = editor->extraSelections();
        selections.reserve(selections.size() + _search_matches.size());
        for (const QTextCursor &match : std::as_const(_search_matches))
            selections.append(
                search_highlight(editor_cursor, match.selectionStart(), match.selectionEnd()));
        editor->setExtraSelections(selections);
    }
    _select_search_index(0);
}

void MainWindow::_highlight_range(int start, int end)
{
    QList<QTextEdit::ExtraSelection> selections = editor->extraSelections();
    selections.append(search_highlight(editor->textCursor(), start, end));
    editor->setExtraSelections(selections);
}

// Also takes away the editor's current-line highlight and underlines until its next rebuild.
void MainWindow::_clear_search_highlights()
{
    editor->setExtraSelections({});
}

void MainWindow::_select_search_index(int idx)
{
    if (_search_matches.isEmpty())
        return;
    const int count = int(_search_matches.size());
    _search_index = (idx % count + count) % count;
    // Moving the editor's cursor makes it rebuild its own extra selections, which replaces the
    // match highlights; the chosen match stays marked as the ordinary selection.
    editor->setTextCursor(_search_matches.at(_search_index));
    editor->centerCursor();
}

void MainWindow::_search_move(int delta)
{
    if (_search_matches.isEmpty())
        return;
    _select_search_index(_search_index + delta);
}
