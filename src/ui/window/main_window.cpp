/*
 * Builds the main window's widgets, joins their signals and shows their state in the title and the
 * status line. The constructor makes the panes, places them in nested splitters and then starts
 * the autosave timer; after that, work is driven by signals. Tabs report document changes, which
 * flow into the explorer's error counts and the title, while the run session sends its text to the
 * output view and gets typed input back from it. Several steps depend on order, because restoring
 * the last project can open files while later panes do not exist yet. Closing comes in two forms,
 * one that asks the user and can be cancelled, and one that asks nothing.
 */
#include "ui/window/main_window.h"

#include "app/debug_session.h"
#include "app/dialogs.h"
#include "app/document_session.h"
#include "app/project_session.h"
#include "app/run_session.h"
#include "app/source_links.h"
#include "core/error_pattern.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/glyph_button.h"
#include "ui/output/inline_output.h"
#include "ui/output/shell_panel.h"
#include "ui/output/terminal.h"
#include "ui/window/document_tabs.h"
#include "ui/window/find_bar.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

// A const array at namespace scope is private to its source file by default; the extern
// declaration in the included header is what lets other files link to this one. Setting add-line
// and sub-line to zero size takes the arrow buttons off the scroll bars.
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

const QString UNTITLED = QStringLiteral("Untitled");
// Between the title text and the application name: space, em dash, space.
const QString TITLE_SEPARATOR = QStringLiteral(" \u2014 ");
const QString ISSUE_COUNT_GAP = QStringLiteral("    ");

// The size set first in the constructor; _restore_geometry() runs later and so has the last word.
const int WINDOW_WIDTH = 1200;
const int WINDOW_HEIGHT = 800;
// Ten seconds between two calls of autosave().
const int AUTOSAVE_INTERVAL_MS = 10'000;
const int WELCOME_SPACING = 8;
const int WELCOME_GAP = 24;

// Both members point to string literals, so nothing has to be freed. The style is read only when
// there is a text.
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

// The order matters. The font size is read first because _build_widgets() can already open
// editors, and the editor_added handler applies the font to each of them. Widgets must exist
// before _build_layout() places them.
MainWindow::MainWindow() : QMainWindow(nullptr)
{
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    _font_size = _remembered_font_size();
    _build_widgets();
    _build_layout();
    _build_menus();
    _build_debugger();
    _build_status_widgets();
    // Every pane is in its place now, so the style sheet has set the fonts the zoom replaces.
    _apply_zoom();
    // Editors are left out here; each gets its wheel watch from the editor_added handler, so tabs
    // opened later are covered too.
    for (QWidget *pane : _zoomed_panes())
        _watch_wheel(pane);

    _autosave_timer = new QTimer(this);
    _autosave_timer->setInterval(AUTOSAVE_INTERVAL_MS);
    connect(_autosave_timer, &QTimer::timeout, this, &MainWindow::autosave);
    _autosave_timer->start();

    // Runs before the window is on screen, so its questions come first.
    check_startup_recovery();
    _restore_geometry();

    statusBar()->showMessage("Ready");
    _update_title();
}

// Disconnecting from this also cuts the lambdas that were connected with this as their context.
// Links between two panes, such as the run session feeding the output view, stay until Qt drops
// them with either end.
MainWindow::~MainWindow()
{
    // The panes outlive this object's own part while Qt deletes the children; a signal they send
    // then (a program ending, a document going away) must not reach a half-destroyed window.
    for (QObject *pane : std::initializer_list<QObject *> {_tabs, _explorer, _output_view,
                                                           _terminal, _run, _project})
        pane->disconnect(this);
    // The debug session sends signals of its own, so disconnecting _run above does not cover it.
    _run->debug_session()->disconnect(this);
}

// Most widgets are made without a parent and get one when _build_layout() puts them in a layout,
// tab or splitter. The two session objects are never placed in one, so they take the window as
// parent at once. The tab signals and the project wiring must be connected before
// _load_recent_project(), or files opened by the restore would go unnoticed.
void MainWindow::_build_widgets()
{
    _tabs = new DocumentTabs;
    connect(_tabs, &DocumentTabs::session_changed, this, &MainWindow::_on_session_changed);
    connect(_tabs, &DocumentTabs::current_changed, this, [this] { _update_title(); });
    connect(_tabs, &DocumentTabs::close_requested, this, &MainWindow::close_tab);
    connect(_tabs, &DocumentTabs::find_requested, this, &MainWindow::open_search);
    connect(_tabs, &DocumentTabs::issue_list_requested, this, &MainWindow::show_issue_list);
    connect(_tabs, &DocumentTabs::editor_added, this, [this](CodeEditor *editor) {
        _apply_font(editor);
        _watch_wheel(editor);
    });

    _editor_stack = new QStackedWidget;
    _welcome_widget = new QWidget;
    auto *welcome_layout = new QVBoxLayout(_welcome_widget);
    welcome_layout->setAlignment(Qt::AlignCenter);
    welcome_layout->setSpacing(WELCOME_SPACING);
    for (const WelcomeLine &line : WELCOME_LINES) {
        // Must come before the label is made: a gap has neither text nor style to give it.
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
    _editor_stack->addWidget(_tabs);
    _editor_stack->setCurrentWidget(_welcome_widget);

    _explorer = new FileExplorer;
    _explorer->set_root_folder(QString());

    _project = new ProjectSession(this);
    _wire_project();

    // Only the editor page and the explorer exist yet: the restore may open files, but the
    // terminal made below still starts in the home folder until the project is applied to it.
    _load_recent_project();

    connect(_explorer, &FileExplorer::file_double_clicked, this,
            &MainWindow::_open_file_from_explorer);
    connect(_explorer, &FileExplorer::entry_renamed, this, &MainWindow::_on_entry_renamed);
    connect(_explorer, &FileExplorer::entry_deleted, this, &MainWindow::_on_entry_deleted);

    _output_view = new InlineInputOutput;
    _output_view->set_link_forms(TRACEBACK_FRAME);
    _run = new RunSession(this);
    connect(_output_view, &InlineInputOutput::link_activated, this,
            [this](const QString &path, int line) {
                // The working folder is read at the moment of the click, so a relative path is
                // resolved against the folder the run session has then, not the one it had when
                // the text was printed.
                open_source_link(link_target(path, _run->working_folder()), line);
            });
    connect(_output_view, &InlineInputOutput::input_submitted, _run, &RunSession::send_input);
    connect(_run, &RunSession::cleared, this, [this] {
        _output_view->clear();
        _output_view->stop_input();
        _output_view->moveCursor(QTextCursor::Start);
    });
    // Two ways into the view: text_ready carries a colour with its text, while the output signal
    // below is passed on marked as coming from the program.
    connect(_run, &RunSession::text_ready, this, &MainWindow::_append_output);
    connect(_run, &RunSession::output, this, [this](const QString &text) {
        _output_view->append_output(text, OutputSource::Program);
    });
    connect(_output_view, &InlineInputOutput::end_of_input_requested, _run,
            &RunSession::close_input);
    // While a program runs, a click or a key in the view opens the answer area even without a
    // recognised prompt.
    connect(_run, &RunSession::running_changed, _output_view,
            &InlineInputOutput::set_input_on_demand);
    connect(_run, &RunSession::input_opened, _output_view, &InlineInputOutput::start_input);
    connect(_run, &RunSession::input_closed, _output_view, &InlineInputOutput::stop_input);
    connect(_run, &RunSession::running_changed, this, &MainWindow::_set_running_controls);
    connect(_run, &RunSession::status_changed, this,
            [this](const QString &status) { statusBar()->showMessage(status); });

    _terminal = new TerminalPanel;
    // The restore above ran while _terminal was still null, so a folder it opened is handed over
    // here. Without a project the optional is empty and must not be dereferenced.
    if (project_folder())
        _terminal->set_working_directory(*project_folder());
    connect(_terminal, &TerminalPanel::minimize_requested, this,
            &MainWindow::minimize_bottom_panel);
    connect(_terminal, &TerminalPanel::source_link_activated, this, &MainWindow::open_source_link);
    _shell = new ShellPanel;
    connect(_shell, &ShellPanel::minimize_requested, this, &MainWindow::minimize_bottom_panel);
    connect(_shell, &ShellPanel::maximize_requested, this, [this] { maximize_pane(PANE_SHELL); });
    connect(_terminal, &TerminalPanel::maximize_requested, this,
            [this] { maximize_pane(PANE_TERMINAL); });

    connect(_explorer, &FileExplorer::minimize_requested, this, &MainWindow::minimize_explorer);
    connect(_explorer, &FileExplorer::maximize_requested, this,
            [this] { maximize_pane(PANE_EXPLORER); });
}

// The result is a horizontal splitter with the explorer on the left and, on the right, a vertical
// splitter with the editor stack above the bottom tabs. Needs the widgets from _build_widgets(),
// and passes their ownership to the containers.
void MainWindow::_build_layout()
{
    _output_container = new QWidget;
    auto *output_layout = new QVBoxLayout(_output_container);
    output_layout->setContentsMargins(4, 4, 4, 4);

    const PaneTitleBar title_bar = make_pane_title_bar("Output", "Minimize output and terminal",
                                                       "Maximize or restore output");
    connect(title_bar.minimize, &QPushButton::clicked, this, &MainWindow::minimize_bottom_panel);
    connect(title_bar.maximize, &QPushButton::clicked, this,
            [this] { maximize_pane(PANE_OUTPUT); });

    _stop_running_button = make_glyph_button("⏹", "Stop the running Python program");
    _stop_running_button->setEnabled(false);
    connect(_stop_running_button, &QPushButton::clicked, this, &MainWindow::stop_running);
    // Inserting at the index of the minimize button puts the stop button directly before it; the
    // orientation button further down is appended and so ends up last.
    title_bar.layout->insertWidget(title_bar.layout->indexOf(title_bar.minimize),
                                   _stop_running_button);

    _output_orientation_button = make_fixed_glyph_button("⇨", "Move output to the right");
    connect(_output_orientation_button, &QPushButton::clicked, this,
            &MainWindow::toggle_output_orientation);
    title_bar.layout->addWidget(_output_orientation_button);

    output_layout->addWidget(title_bar.widget);
    output_layout->addWidget(_output_view);

    _bottom_tabs = new QTabWidget;
    _bottom_tabs->addTab(_output_container, "Output");
    _bottom_tabs->addTab(_terminal, "Terminal");
    _bottom_tabs->addTab(_shell, "Shell");
    // The interpreter starts the first time its tab is shown.
    connect(_bottom_tabs, &QTabWidget::currentChanged, this, [this] {
        // currentChanged also fires when code switches the tab, so the shell starts whichever way
        // its page comes to the front.
        if (_bottom_tabs->currentWidget() == _shell)
            _start_shell_if_new();
    });
    // A click on the Terminal or Shell tab means to type there: the keys must not go on into
    // the editor, where a command typed would land in the code.
    // The click comes before the tab is shown, and a hidden page takes no focus: after it then.
    connect(_bottom_tabs, &QTabWidget::tabBarClicked, this, [this](int index) {
        // A click on the bar beside the tabs reports index -1, for which widget() returns null;
        // the comparisons below then match nothing and the focus stays where it is.
        QWidget *page = _bottom_tabs->widget(index);
        QMetaObject::invokeMethod(
            this,
            [this, page] {
                // By the time the queued call runs another page may be in front, so visibility is
                // tested again before the focus moves.
                if (page == _terminal && _terminal->isVisible())
                    _terminal->focus_input();
                else if (page == _shell && _shell->isVisible())
                    _shell->focus_input();
            },
            Qt::QueuedConnection);
    });
    _bottom_tabs->setCurrentWidget(_output_container);

    _editor_and_output = new QSplitter(Qt::Vertical);
    _editor_and_output->addWidget(_editor_stack);
    _editor_and_output->addWidget(_bottom_tabs);
    // When the window grows or shrinks, both parts follow, with the editor weighted more heavily
    // than the bottom tabs.
    _editor_and_output->setStretchFactor(0, 3);
    _editor_and_output->setStretchFactor(1, 1);

    _main_splitter = new QSplitter(Qt::Horizontal);
    _main_splitter->addWidget(_explorer);
    _main_splitter->addWidget(_editor_and_output);
    // A factor of 0 beside 1 lets the explorer keep its width while the window is resized; the
    // editor side takes up the difference.
    _main_splitter->setStretchFactor(0, 0);
    _main_splitter->setStretchFactor(1, 1);

    setCentralWidget(_main_splitter);

    // The welcome page stays in front unless the restore opened files.
    _apply_pane_layout(_tabs->count() > 0);
}

CodeEditor *MainWindow::current_editor() const
{
    return _tabs->current_editor();
}

// Can be null; _update_title() then shows the untitled name without star or counts.
DocumentSession *MainWindow::current_session() const
{
    return _tabs->current_session();
}

FindBar *MainWindow::find_bar() const
{
    return _tabs->find_bar();
}

QWidget *MainWindow::editor_page() const
{
    return _tabs;
}

// Asks the stack itself, so there is no separate flag to keep in step with _show_welcome() and
// _show_editor().
bool MainWindow::welcome_shown() const
{
    return _editor_stack->currentWidget() == _welcome_widget;
}

// Puts the title together from left to right. A modified a.py with issues gives "*a.py", four
// spaces, the count text, the dash and the application name; an unmodified one without a count
// text gives just "a.py", the dash and the application name.
void MainWindow::_update_title()
{
    const DocumentSession *session = current_session();
    const QString name = session ? session->display_name() : UNTITLED;
    const QString star = session && session->is_modified() ? QStringLiteral("*") : QString();
    // An untitled text shows no count; the counts are those of the check just published.
    const QString counts = session ? session->count_text() : QString();

    QString title = star + name;
    if (!counts.isEmpty())
        title += ISSUE_COUNT_GAP + counts;
    setWindowTitle(title + TITLE_SEPARATOR + APP_NAME);
}

// Runs for background tabs as well: their error count reaches the explorer, but only the current
// session may change the title. A session without a path has no explorer entry to update.
void MainWindow::_on_session_changed(DocumentSession *session)
{
    if (session->path())
        _explorer->set_error_count(*session->path(), session->issue_count());
    if (session == current_session())
        _update_title();
}

void MainWindow::_show_welcome()
{
    _editor_stack->setCurrentWidget(_welcome_widget);
}

// With no tab open this does nothing, so an empty tab page does not replace the welcome page.
void MainWindow::_show_editor()
{
    if (_tabs->count() > 0)
        _editor_stack->setCurrentWidget(_tabs);
}

void MainWindow::_append_output(const QString &text, const QString &color)
{
    _output_view->append_text(text, QColor(color));
}

// Returning true marks the event as handled, which keeps it from QMainWindow and its status bar. A
// tip with text still goes through and is shown.
bool MainWindow::event(QEvent *event)
{
    // A menu entry under the mouse sends its status tip, which is empty for every entry here;
    // shown, it would wipe the outcome of the last action from the status line.
    if (event->type() == QEvent::StatusTip
        && static_cast<QStatusTipEvent *>(event)->tip().isEmpty())
        return true;
    return QMainWindow::event(event);
}

// autosave() comes first, so modified texts are in the store before the sessions are asked to drop
// the snapshots of saved ones. The project is remembered while the tabs are still open, since the
// open files are part of what it keeps.
void MainWindow::end_without_questions()
{
    autosave();
    for (DocumentSession *session : _tabs->sessions())
        session->drop_snapshots_if_saved();
    if (_run->is_running())
        _run->stop();
    _project->remember();
    _save_geometry();
}

// Both questions come before the cleanup. Cancelling either one ignores the event and returns
// early: the window stays, a running program goes on, and neither snapshots, project nor geometry
// are touched here.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!_confirm_close_all()) {
        event->ignore();
        return;
    }
    if (_run->is_running()) {
        const auto answer = Dialogs::instance().question(
            this, APP_NAME, RunSession::RUNNING_PROGRAM_QUESTION,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        // Anything other than Yes counts as a refusal, not just an explicit No.
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        _run->stop();
    }
    for (DocumentSession *session : _tabs->sessions())
        session->drop_snapshots_if_saved();
    _project->remember();
    _save_geometry();
    event->accept();
}
