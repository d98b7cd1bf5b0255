#include "ui/window/find_bar.h"

#include "ui/editor/editor.h"

#include <QColor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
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
const QString NO_SUCH_GROUP = QStringLiteral("There is no group %1 in the expression");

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

void show_error(QLabel *label, const QString &error)
{
    label->setText(error);
    label->setVisible(!error.isEmpty());
}

bool is_word_character(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark();
}

bool stands_alone(const QString &line, qsizetype start, qsizetype end)
{
    return (start == 0 || !is_word_character(line.at(start - 1)))
        && (end >= line.size() || !is_word_character(line.at(end)));
}

QString searched_text(const QString &line)
{
    QString text = line;
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

} // namespace

TextSearch::TextSearch(const QString &pattern, FindOptions options)
    : _pattern(pattern), _options(options)
{
    if (!options.regular_expression || pattern.isEmpty())
        return;
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.match_case)
        flags |= QRegularExpression::CaseInsensitiveOption;
    _expression = QRegularExpression(pattern, flags);
    if (!_expression.isValid())
        _error = _expression.errorString();
}

std::vector<TextSearch::Match> TextSearch::find_in_line(const QString &line) const
{
    std::vector<Match> found;
    if (_pattern.isEmpty() || !_error.isEmpty())
        return found;
    if (_options.regular_expression) {
        const QString text = searched_text(line);
        for (auto it = _expression.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const qsizetype start = match.capturedStart(0);
            const qsizetype end = match.capturedEnd(0);
            if (!_options.whole_words || stands_alone(text, start, end))
                found.push_back({start, end, match.capturedTexts()});
        }
        return found;
    }
    const qsizetype length = _pattern.size();
    if (line.size() < length)
        return found;
    const QString text = searched_text(line);
    const Qt::CaseSensitivity sensitivity
        = _options.match_case ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype at = text.indexOf(_pattern, 0, sensitivity);
    while (at >= 0) {
        // A match inside a longer word is passed over one character at a time: "aa" may still
        // stand alone one place further on.
        if (_options.whole_words && !stands_alone(text, at, at + length)) {
            at = text.indexOf(_pattern, at + 1, sensitivity);
            continue;
        }
        found.push_back({at, at + length, {}});
        at = text.indexOf(_pattern, at + length, sensitivity);
    }
    return found;
}

std::optional<QString> TextSearch::replacement(const QString &replacement, const Match &match,
                                               QString *error) const
{
    if (!_options.regular_expression)
        return replacement;
    const QStringList names = _expression.namedCaptureGroups();
    const auto group = [&](const QString &reference) -> std::optional<QString> {
        bool number = false;
        const int index = reference.toInt(&number);
        const qsizetype at = number ? index : names.indexOf(reference);
        if (at < 0 || at > _expression.captureCount() || (at == 0 && !number)) {
            if (error)
                *error = NO_SUCH_GROUP.arg(reference);
            return std::nullopt;
        }
        return match.groups.value(at);
    };

    QString result;
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement.at(i);
        if (c != QLatin1Char('\\') || i + 1 == n) {
            result += c;
            continue;
        }
        const QChar next = replacement.at(++i);
        if (next.isDigit()) {
            // One or two digits, as Python reads them.
            qsizetype digits = 1;
            if (i + 1 < n && replacement.at(i + 1).isDigit())
                digits = 2;
            const std::optional<QString> text = group(replacement.mid(i, digits));
            if (!text)
                return std::nullopt;
            result += *text;
            i += digits - 1;
        } else if (next == QLatin1Char('g') && i + 1 < n
                   && replacement.at(i + 1) == QLatin1Char('<')
                   && replacement.indexOf(QLatin1Char('>'), i + 2) > 0) {
            const qsizetype close = replacement.indexOf(QLatin1Char('>'), i + 2);
            const std::optional<QString> text = group(replacement.mid(i + 2, close - i - 2));
            if (!text)
                return std::nullopt;
            result += *text;
            i = close;
        } else if (next == QLatin1Char('n')) {
            result += QLatin1Char('\n');
        } else if (next == QLatin1Char('t')) {
            result += QLatin1Char('\t');
        } else if (next == QLatin1Char('\\')) {
            result += QLatin1Char('\\');
        } else {
            result += c;
            result += next;
        }
    }
    return result;
}

QList<QTextCursor> find_matches(QTextDocument *document, const QString &pattern,
                                FindOptions options)
{
    QList<QTextCursor> matches;
    const TextSearch search(pattern, options);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int block_start = block.position();
        for (const TextSearch::Match &found : search.find_in_line(block.text())) {
            QTextCursor match(document);
            match.setPosition(block_start + int(found.start));
            match.setPosition(block_start + int(found.end), QTextCursor::KeepAnchor);
            matches.append(match);
        }
    }
    return matches;
}

std::optional<int> replace_all(QTextDocument *document, const TextSearch &search,
                               const QString &replacement, QString *error)
{
    struct Edit
    {
        int start;
        int end;
        QString text;
    };
    std::vector<Edit> edits;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int block_start = block.position();
        for (const TextSearch::Match &found : search.find_in_line(block.text())) {
            const std::optional<QString> text = search.replacement(replacement, found, error);
            if (!text)
                return std::nullopt;
            edits.push_back({block_start + int(found.start), block_start + int(found.end), *text});
        }
    }
    if (edits.empty())
        return 0;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        cursor.setPosition(edit->start);
        cursor.setPosition(edit->end, QTextCursor::KeepAnchor);
        cursor.insertText(edit->text);
    }
    cursor.endEditBlock();
    return int(edits.size());
}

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
    connect(_replace_input, &QLineEdit::textChanged, this,
            [this] { show_error(_replace_error, QString()); });
}

FindOptions FindBar::options() const
{
    return {_match_case->isChecked(), _whole_words->isChecked(), _regular_expression->isChecked()};
}

bool FindBar::replace_shown() const
{
    return !_replace_row->isHidden();
}

void FindBar::set_editor(CodeEditor *editor)
{
    if (_editor == editor)
        return;
    _clear_highlights();
    disconnect(_cursor_watch);
    _editor = editor;
    _matches.clear();
    _index = -1;
    if (_editor)
        _cursor_watch = connect(_editor, &QPlainTextEdit::cursorPositionChanged, this,
                                &FindBar::_update_count);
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
    if (document->findBlock(selection.selectionStart())
        != document->findBlock(selection.selectionEnd()))
        return;
    const QString text = selection.selectedText();
    if (text == _input->text())
        return;
    // The selection stays the current match instead of the search jumping to the first one.
    const QSignalBlocker quiet(_input);
    _input->setText(text);
    _search(text, false);
    for (int i = 0; i < _matches.size(); ++i) {
        if (_selection_is_match(i))
            _index = i;
    }
    _update_count();
}

void FindBar::close_bar()
{
    hide();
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
    _pattern = pattern;
    const TextSearch search(pattern, options());
    show_error(_error, search.error());
    if (search.is_empty()) {
        _count->setText(QString());
        return;
    }
    _matches = _editor && search.error().isEmpty()
        ? find_matches(_editor->document(), pattern, options())
        : QList<QTextCursor>();
    _index = _matches.isEmpty() ? -1 : 0;
    _show_matches();
    if (select_first && !_matches.isEmpty())
        select_index(0);
    _update_count();
}

void FindBar::_show_matches()
{
    if (!_editor || _matches.isEmpty())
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
}

void FindBar::_update_count()
{
    if (_pattern.isEmpty() || !_error->text().isEmpty()) {
        _count->setText(QString());
        return;
    }
    const QString total = QString::number(_matches.size());
    _count->setText(_selection_is_match(_index) ? COUNT_OF.arg(_index + 1).arg(total) : total);
}

bool FindBar::_selection_is_match(int index) const
{
    if (!_editor || index < 0 || index >= _matches.size())
        return false;
    const QTextCursor selection = _editor->textCursor();
    const QTextCursor &match = _matches.at(index);
    return selection.selectionStart() == match.selectionStart()
        && selection.selectionEnd() == match.selectionEnd();
}

void FindBar::select_index(int index)
{
    if (_matches.isEmpty() || !_editor)
        return;
    const int count = int(_matches.size());
    _index = (index % count + count) % count;
    _editor->setTextCursor(_matches.at(_index));
    _editor->centerCursor();
    _update_count();
}

void FindBar::move(int delta)
{
    if (_matches.isEmpty())
        return;
    select_index(_index + delta);
}

void FindBar::replace_current()
{
    if (!_editor || _pattern.isEmpty())
        return;
    const TextSearch search(_pattern, options());
    if (!search.error().isEmpty())
        return;
    if (!_selection_is_match(_index)) {
        move(+1);
        return;
    }
    // The match read again from its line, for the groups a replacement may name.
    const QTextCursor match = _matches.at(_index);
    const QTextBlock block = _editor->document()->findBlock(match.selectionStart());
    const int column = match.selectionStart() - block.position();
    std::optional<TextSearch::Match> found;
    for (const TextSearch::Match &candidate : search.find_in_line(block.text())) {
        if (candidate.start == column)
            found = candidate;
    }
    if (!found)
        return;
    QString error;
    const std::optional<QString> text = search.replacement(_replace_input->text(), *found, &error);
    show_error(_replace_error, error);
    if (!text)
        return;

    QTextCursor edit = match;
    edit.beginEditBlock();
    edit.insertText(*text);
    edit.endEditBlock();
    const int after = edit.position();
    _search(_pattern, false);
    // The next match after the replaced text, wrapping to the first.
    int next = 0;
    while (next < _matches.size() && _matches.at(next).selectionStart() < after)
        ++next;
    if (!_matches.isEmpty())
        select_index(next == _matches.size() ? 0 : next);
}

void FindBar::replace_all_matches()
{
    if (!_editor || _pattern.isEmpty())
        return;
    const TextSearch search(_pattern, options());
    if (!search.error().isEmpty())
        return;
    // Thousands of live cursors would each follow every edit; they are found afresh after.
    _clear_highlights();
    _matches.clear();
    _index = -1;
    QString error;
    const std::optional<int> replaced
        = replace_all(_editor->document(), search, _replace_input->text(), &error);
    show_error(_replace_error, error);
    _search(_pattern, false);
    if (!replaced)
        return;
    emit status_message(*replaced == 0       ? NOTHING_REPLACED
                            : *replaced == 1 ? REPLACED_ONE
                                             : REPLACED_MANY.arg(*replaced));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        close_bar();
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (watched == _replace_input)
        replace_current();
    else
        move(key->modifiers().testFlag(Qt::ShiftModifier) ? -1 : +1);
    return true;
}

void FindBar::_clear_highlights()
{
    if (_editor)
        _editor->set_selections(CodeEditor::SelectionKind::SearchMatches, {});
}
