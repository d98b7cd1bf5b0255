/*
 * Builds the find bar and connects its controls. _build_search_bar creates the widgets and returns
 * the bar hidden; _connect_search_bar must run after it, because it connects to those widgets.
 * Changes of the text go to _on_search_text_changed, and both arrow buttons share _search_move.
 */
#include "ui/main_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace {
const int SEARCH_BUTTON_WIDTH = 28;
const char SEARCH_BUTTON_STYLE[] = "border: none;";

QPushButton *make_search_button(const QString &glyph)
{
    // Made without a parent; adding it to the bar's layout gives it one.
    auto *button = new QPushButton(glyph);
    button->setFixedWidth(SEARCH_BUTTON_WIDTH);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(SEARCH_BUTTON_STYLE);
    return button;
}
} // namespace

QWidget *MainWindow::_build_search_bar()
{
    // Has no parent yet, so it belongs to the caller until it is placed in another widget.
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
    // The sign is the direction: -1 for ▲, +1 for ▼.
    connect(_search_prev, &QPushButton::clicked, this, [this] { _search_move(-1); });
    connect(_search_next, &QPushButton::clicked, this, [this] { _search_move(+1); });
    connect(_search_close, &QPushButton::clicked, this, &MainWindow::_close_search);
    // Parented to the window, the shortcut by default answers whenever the window is active, not
    // just when the bar has the focus.
    auto *find = new QShortcut(QKeySequence("Ctrl+F"), this);
    connect(find, &QShortcut::activated, this, &MainWindow::_open_search);
}

// Searching is not built yet: until then the bar stays hidden and its buttons do nothing.

void MainWindow::_open_search() { }

void MainWindow::_close_search() { }

void MainWindow::_on_search_text_changed(const QString &) { }

void MainWindow::_find_all_in_editor(const QString &) { }

void MainWindow::_highlight_range(int, int) { }

void MainWindow::_clear_search_highlights() { }

void MainWindow::_select_search_index(int) { }

void MainWindow::_search_move(int) { }
