#include "ui/window/find_bar.h"

#include "ui/editor/editor.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

namespace {

const int SEARCH_BUTTON_WIDTH = 28;
const char SEARCH_BUTTON_STYLE[] = "border: none;";
const QColor SEARCH_HIGHLIGHT_BACKGROUND("#44475a");
const QString PLACEHOLDER = QStringLiteral("Find in file (Ctrl+F)");

QPushButton *make_search_button(const QString &glyph)
{
    auto *button = new QPushButton(glyph);
    button->setFixedWidth(SEARCH_BUTTON_WIDTH);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(SEARCH_BUTTON_STYLE);
    return button;
}

} // namespace

// Each line's text is read once; a find call per match copies the line again for every match.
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

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    _input = new QLineEdit;
    _input->setPlaceholderText(PLACEHOLDER);
    _previous = make_search_button("▲");
    _next = make_search_button("▼");
    _count = new QLabel;
    _close = make_search_button("✕");
    layout->addWidget(_input);
    layout->addWidget(_previous);
    layout->addWidget(_next);
    layout->addWidget(_count);
    layout->addWidget(_close);
    hide();

    connect(_input, &QLineEdit::textChanged, this, &FindBar::find_all);
    connect(_previous, &QPushButton::clicked, this, [this] { move(-1); });
    connect(_next, &QPushButton::clicked, this, [this] { move(+1); });
    connect(_close, &QPushButton::clicked, this, &FindBar::close_bar);
}

void FindBar::set_editor(CodeEditor *editor)
{
    if (_editor == editor)
        return;
    _clear_highlights();
    _editor = editor;
    _matches.clear();
    _index = -1;
    if (isVisible() && !_input->text().isEmpty())
        find_all(_input->text());
}

void FindBar::open()
{
    show();
    _input->setFocus();
}

void FindBar::close_bar()
{
    hide();
    _input->clear();
    _clear_highlights();
}

// An emptied field only clears what is shown: ▲ and ▼ still step through the last matches.
void FindBar::find_all(const QString &pattern)
{
    _clear_highlights();
    if (pattern.isEmpty()) {
        _count->setText(QString());
        return;
    }
    if (!_editor) {
        _matches.clear();
        _index = -1;
        _count->setText(QStringLiteral("0"));
        return;
    }
    _matches = find_matches(_editor->document(), pattern);
    _index = _matches.isEmpty() ? -1 : 0;
    _count->setText(QString::number(_matches.size()));
    if (_matches.isEmpty())
        return;

    QList<QTextEdit::ExtraSelection> highlights;
    highlights.reserve(_matches.size());
    for (const QTextCursor &match : std::as_const(_matches)) {
        QTextEdit::ExtraSelection highlight;
        highlight.cursor = match;
        highlight.format.setBackground(SEARCH_HIGHLIGHT_BACKGROUND);
        highlights.append(highlight);
    }
    _editor->set_selections(CodeEditor::SelectionKind::SearchMatches, highlights);
    select_index(0);
}

void FindBar::select_index(int index)
{
    if (_matches.isEmpty() || !_editor)
        return;
    const int count = int(_matches.size());
    _index = (index % count + count) % count;
    _editor->setTextCursor(_matches.at(_index));
    _editor->centerCursor();
}

void FindBar::move(int delta)
{
    if (_matches.isEmpty())
        return;
    select_index(_index + delta);
}

void FindBar::_clear_highlights()
{
    if (_editor)
        _editor->set_selections(CodeEditor::SelectionKind::SearchMatches, {});
}
