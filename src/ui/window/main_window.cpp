#include "ui/window/main_window.h"

#include "core/runner.h"
#include "app/dialogs.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/glyph_button.h"
#include "ui/output/inline_output.h"
#include "ui/output/terminal.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

const char DARK_STYLESHEET[] = R"(
QWidget { background-color: #1e1e1e; color: #d4d4d4; font-size: 13px }
QWidget:disabled { color: #6e6e6e; }
QPlainTextEdit, QLineEdit, QTreeView { background-color: #1e1e1e; color: #d4d4d4; border: 1px solid #3c3c3c; }
QMenuBar { background-color: #2d2d2d; }
QMenuBar::item:selected { background-color: #3c3c3c; }
QMenu { background-color: #2d2d2d; border: 1px solid #3c3c3c; }
QMenu::item:selected { background-color: #3c3c3c; }
QMenu::item:disabled { color: #6e6e6e; }
QTabWidget::pane { border: 1px solid #3c3c3c; }
QTabBar::tab { background-color: #2d2d2d; padding: 6px 12px; }
QTabBar::tab:selected { background-color: #1e1e1e; }
QStatusBar { background-color: #2d2d2d; }
QSplitter::handle { background-color: #3c3c3c; }
QScrollBar:vertical { background-color: #1e1e1e; width: 12px; margin: 0; }
QScrollBar:horizontal { background-color: #1e1e1e; height: 12px; margin: 0; }
QScrollBar::handle { background-color: #424242; }
QScrollBar::handle:hover { background-color: #4f4f4f; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QSizeGrip { background-color: #2d2d2d; }
)";

namespace {

const char RECENT_PROJECT_NAME[] = ".duvo_recent.json";
const QString UNTITLED = QStringLiteral("Untitled");
// Between the title text and the application name: space, em dash, space.
const QString TITLE_SEPARATOR = QStringLiteral(" \u2014 ");
const QString ISSUE_COUNT_GAP = QStringLiteral("    ");
const QString RUNNING_PROGRAM_QUESTION
    = QStringLiteral("A program is still running. Stop it and quit?");

const int WINDOW_WIDTH = 1200;
const int WINDOW_HEIGHT = 800;
const int AUTOSAVE_INTERVAL_MS = 10'000;
const int WELCOME_SPACING = 8;
const int WELCOME_GAP = 24;

const char FILE_LABEL_STYLE[] = "font-size: 12px; font-weight: bold; color: #d4d4d4;";
const char ERROR_BADGE_STYLE[] = "font-size: 11px; font-weight: bold; color: #ff6b6b;";

struct WelcomeLine
{
    const char *text;
    const char *style;
};
// The welcome page top to bottom; a null text stands for a gap.
const WelcomeLine WELCOME_LINES[] = {
    {"Welcome to Duvo", "font-size: 24px;font-weight: bold;"},
    {"A simple and lightweight Python Development Environment", "font-size: 12px;"},
    {nullptr, nullptr},
    {"Get Started with these commands", "font-size: 14px;font-weight: bold;"},
    {"Ctrl+N    |    New File", "font-size: 13px;"},
    {"Ctrl+O    |    Open File", "font-size: 13px;"},
    {"Ctrl+L    |    Open Folder", "font-size: 13px;"},
    {nullptr, nullptr},
    {"Enjoy using Duvo. Happy coding!", "font-size: 13px;"},
};

} // namespace

QString recent_project_file()
{
    return QDir(QDir::homePath()).filePath(RECENT_PROJECT_NAME);
}

MainWindow::MainWindow() : QMainWindow(nullptr)
{
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    _build_widgets();
    _build_layout();
    _build_menu_and_shortcuts();

    _autosave_timer = new QTimer(this);
    _autosave_timer->setInterval(AUTOSAVE_INTERVAL_MS);
    connect(_autosave_timer, &QTimer::timeout, this, &MainWindow::_maybe_autosave);
    _autosave_timer->start();

    // Runs before the window is on screen, so its questions come first.
    _check_startup_recovery();

    statusBar()->showMessage("Ready");
    _update_title();
}

MainWindow::~MainWindow()
{
    // The panes outlive this object's own part while Qt deletes the children; a signal they send
    // then (a program ending, a document going away) must not reach a half-destroyed window.
    for (QObject *pane : std::initializer_list<QObject *> {editor, editor->document(), explorer,
                                                           output_panel, terminal_panel, _runner})
        pane->disconnect(this);
}

void MainWindow::_build_widgets()
{
    editor = new CodeEditor;
    connect(editor->document(), &QTextDocument::modificationChanged, this,
            &MainWindow::_on_modification_changed);
    connect(editor, &CodeEditor::diagnostics_changed, this, &MainWindow::_on_diagnostics_changed);

    auto *header = new QWidget;
    auto *header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(10, 6, 10, 6);
    _file_label = new QLabel(UNTITLED);
    _file_label->setStyleSheet(FILE_LABEL_STYLE);
    _error_badge = new QLabel;
    _error_badge->setStyleSheet(ERROR_BADGE_STYLE);
    header_layout->addWidget(_file_label);
    header_layout->addStretch();
    header_layout->addWidget(_error_badge);

    QWidget *search_bar = _build_search_bar();

    _editor_container = new QWidget;
    auto *page_layout = new QVBoxLayout(_editor_container);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->setSpacing(0);
    page_layout->addWidget(header);
    page_layout->addWidget(search_bar);
    page_layout->addWidget(editor);

    _editor_stack = new QStackedWidget;
    _welcome_widget = new QWidget;
    auto *welcome_layout = new QVBoxLayout(_welcome_widget);
    welcome_layout->setAlignment(Qt::AlignCenter);
    welcome_layout->setSpacing(WELCOME_SPACING);
    for (const WelcomeLine &line : WELCOME_LINES) {
        if (!line.text) {
            welcome_layout->addSpacing(WELCOME_GAP);
            continue;
        }
        auto *label = new QLabel(QString::fromUtf8(line.text));
        label->setStyleSheet(line.style);
        label->setAlignment(Qt::AlignCenter);
        welcome_layout->addWidget(label, 0, Qt::AlignCenter);
    }
    _editor_stack->addWidget(_welcome_widget);
    _editor_stack->addWidget(_editor_container);
    _editor_stack->setCurrentWidget(_welcome_widget);

    explorer = new FileExplorer;
    explorer->set_root_folder(QString());

    _connect_search_bar();
    _search_matches.clear();
    _search_index = -1;

    // Only the editor, its page and the explorer exist yet: the restore may open a file, but the
    // terminal made below still starts in the home folder.
    load_recent_project();

    connect(explorer, &FileExplorer::file_double_clicked, this,
            &MainWindow::_open_file_from_explorer);

    output_panel = new InlineInputOutput;
    connect(output_panel, &InlineInputOutput::input_submitted, this, &MainWindow::send_input);
    _active_prompt.clear();
    _output_line_tail.clear();

    terminal_panel = new TerminalPanel;
    connect(terminal_panel, &TerminalPanel::minimize_requested, this,
            &MainWindow::_minimize_bottom_panel);
    connect(terminal_panel, &TerminalPanel::maximize_requested, this,
            [this] { _maximize_pane(PANE_TERMINAL); });

    connect(explorer, &FileExplorer::minimize_requested, this, &MainWindow::_minimize_explorer);
    connect(explorer, &FileExplorer::maximize_requested, this,
            [this] { _maximize_pane(PANE_EXPLORER); });

    _runner = new PythonRunner(this);
    connect(_runner, &PythonRunner::output_ready, this, &MainWindow::_append_output);
    connect(_runner, &PythonRunner::finished, this, &MainWindow::_on_run_finished);
    connect(_runner, &PythonRunner::start_failed, this, &MainWindow::_on_run_start_failed);
}

void MainWindow::_build_layout()
{
    _output_container = new QWidget;
    auto *output_layout = new QVBoxLayout(_output_container);
    output_layout->setContentsMargins(4, 4, 4, 4);

    auto *title_row = new QWidget;
    auto *title_layout = new QHBoxLayout(title_row);
    title_layout->setContentsMargins(0, 0, 0, 0);
    title_layout->addWidget(new QLabel("Output"));
    title_layout->addStretch();

    _stop_running_button = make_glyph_button("⏹", "Stop the running Python program");
    _stop_running_button->setEnabled(false);
    connect(_stop_running_button, &QPushButton::clicked, this, &MainWindow::stop_running);
    title_layout->addWidget(_stop_running_button);

    QPushButton *minimize = make_fixed_glyph_button("▁", "Minimize output and terminal");
    connect(minimize, &QPushButton::clicked, this, &MainWindow::_minimize_bottom_panel);
    title_layout->addWidget(minimize);

    QPushButton *maximize = make_fixed_glyph_button("▢", "Maximize or restore output");
    connect(maximize, &QPushButton::clicked, this, [this] { _maximize_pane(PANE_OUTPUT); });
    title_layout->addWidget(maximize);

    _output_orientation_button = make_fixed_glyph_button("⇨", "Move output to the right");
    connect(_output_orientation_button, &QPushButton::clicked, this,
            &MainWindow::_toggle_output_orientation);
    title_layout->addWidget(_output_orientation_button);

    output_layout->addWidget(title_row);
    output_layout->addWidget(output_panel);

    _bottom_tabs = new QTabWidget;
    _bottom_tabs->addTab(_output_container, "Output");
    _bottom_tabs->addTab(terminal_panel, "Terminal");
    _bottom_tabs->setCurrentWidget(_output_container);

    _editor_and_output = new QSplitter(Qt::Vertical);
    _editor_and_output->addWidget(_editor_stack);
    _editor_and_output->addWidget(_bottom_tabs);
    _editor_and_output->setStretchFactor(0, 3);
    _editor_and_output->setStretchFactor(1, 1);

    _main_splitter = new QSplitter(Qt::Horizontal);
    _main_splitter->addWidget(explorer);
    _main_splitter->addWidget(_editor_and_output);
    _main_splitter->setStretchFactor(0, 0);
    _main_splitter->setStretchFactor(1, 1);

    setCentralWidget(_main_splitter);

    // The welcome page stays in front: only later layout operations bring the editor page up.
    _apply_pane_layout(false);
}

void MainWindow::_update_title()
{
    const QString name = _current_file_path ? QFileInfo(*_current_file_path).fileName() : UNTITLED;
    const QString star = editor->document()->isModified() ? QStringLiteral("*") : QString();

    // An untitled buffer shows no count. The check may announce a new total, which re-enters
    // here once; that inner pass finds the total unchanged and the nesting ends.
    qsizetype count = 0;
    if (_current_file_path) {
        editor->_check_errors();
        count = editor->get_error_messages().size();
    }

    QString title = star + name;
    if (count > 0)
        title += ISSUE_COUNT_GAP + QString::number(count);

    _file_label->setText(name);
    _error_badge->setText(count > 0 ? QString::number(count) : QString());
    setWindowTitle(title + TITLE_SEPARATOR + APP_NAME);
}

void MainWindow::_on_modification_changed(bool)
{
    _update_title();
}

void MainWindow::_on_diagnostics_changed(int count)
{
    if (!_current_file_path)
        return;
    explorer->set_error_count(*_current_file_path, count);
    _update_title();
}

void MainWindow::_show_welcome()
{
    _editor_stack->setCurrentWidget(_welcome_widget);
}

void MainWindow::_show_editor()
{
    _editor_stack->setCurrentWidget(_editor_container);
}

bool MainWindow::event(QEvent *event)
{
    // A menu entry under the mouse sends its status tip, which is empty for every entry here;
    // shown, it would wipe the outcome of the last action from the status line.
    if (event->type() == QEvent::StatusTip
        && static_cast<QStatusTipEvent *>(event)->tip().isEmpty())
        return true;
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!_confirm_discard_changes()) {
        event->ignore();
        return;
    }
    if (_runner->is_running()) {
        const auto answer = Dialogs::instance().question(this, APP_NAME, RUNNING_PROGRAM_QUESTION,
                                                         QMessageBox::Yes | QMessageBox::No,
                                                         QMessageBox::NoButton);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        _runner->stop();
    }
    // The next start reopens the folder without a file.
    if (_current_folder)
        _write_recent_project(*_current_folder);
    event->accept();
}
