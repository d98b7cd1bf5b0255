#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QTextCursor>

#include <optional>

class CodeEditor;
class FileExplorer;
class InlineInputOutput;
class PythonRunner;
class TerminalPanel;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;

// Title of every message box the window shows, and the suffix of the window title.
inline const QString APP_NAME = QStringLiteral("Duvo");

// The application-wide style sheet; main() applies it before the window is built.
extern const char DARK_STYLESHEET[];

// The recent-project file, ~/.duvo_recent.json. Looked up on every call, so a changed HOME (as
// in the tests) is honoured.
QString recent_project_file();

// The folder that holds the program's own files, in canonical form: where Update Duvo pulls.
QString application_folder();

// The names of the three panes, used by the layout operations and by callers that need a pane
// brought to the front.
inline const QString PANE_EXPLORER = QStringLiteral("explorer");
inline const QString PANE_OUTPUT = QStringLiteral("output");
inline const QString PANE_TERMINAL = QStringLiteral("terminal");

// The one top-level window. It owns every pane, wires their signals, and keeps the document, the
// project folder and the layout state. Its implementation is split by duty, one file per section
// below (main_window_<duty>.cpp), all sharing this header.
//
// The window is the program's composition root: its operations are what the menus, the panes and
// the tests drive, so they are public. Names that begin with an underscore are the window's own
// workings, read by tests but called only from within the window's files.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // ---------------------------------------------------------------------------------------
    // Frame and title — main_window.cpp
    // ---------------------------------------------------------------------------------------
    void _build_widgets();
    void _build_layout();
    // Re-runs the editor's check; rewrites the window title, _file_label and _error_badge.
    void _update_title();
    void _on_modification_changed(bool modified);
    void _on_diagnostics_changed(int count);
    void _show_welcome();
    void _show_editor();

    // ---------------------------------------------------------------------------------------
    // Menus — main_window_menus.cpp
    // ---------------------------------------------------------------------------------------
    void _build_menu_and_shortcuts();
    // "Show Commands List": folds or brings back the explorer's commands list.
    void _menu_toggle_commands();

    // ---------------------------------------------------------------------------------------
    // Documents — main_window_documents.cpp
    // Operations the user can cancel or that can fail return whether the caller may go on.
    // ---------------------------------------------------------------------------------------
    void new_file();
    void open_file_dialog();
    void open_file(const QString &path);
    bool save_file();
    bool save_file_as();
    // Asks about unsaved changes when the document is modified; false means stop.
    bool _confirm_discard_changes();

    // ---------------------------------------------------------------------------------------
    // Projects and the recent project — main_window_projects.cpp
    // ---------------------------------------------------------------------------------------
    // ~/Duvo_Projects, where New Folder creates projects.
    QString _project_root() const;
    bool _ensure_project_root();
    void new_folder();
    void open_folder_dialog();
    void close_project();
    void load_recent_project();
    // A double-click on a file in the explorer: asks about unsaved changes, then opens it.
    void _open_file_from_explorer(const QString &path);
    // Replaces the recent-project file with the folder and, when given, the file; best effort.
    void _write_recent_project(const QString &project,
                               const std::optional<QString> &file = std::nullopt);

    // ---------------------------------------------------------------------------------------
    // Autosave and start-up recovery — main_window_recovery.cpp
    // ---------------------------------------------------------------------------------------
    void _maybe_autosave();
    void _check_startup_recovery();

    // ---------------------------------------------------------------------------------------
    // Run workflow — main_window_run.cpp
    // ---------------------------------------------------------------------------------------
    void run_file();
    void stop_running();
    void send_input(const QString &text);
    void _append_output(const QString &text);
    void _append_error_output(const QString &text);
    void _on_run_finished(int exit_code);
    // The runner could not start the program: report it and return to the idle state.
    void _on_run_start_failed(const QString &message);
    // Enables or disables ⏹ and "Stop Running" together.
    void _set_running_controls(bool running);

    // ---------------------------------------------------------------------------------------
    // Find bar — main_window_search.cpp
    // ---------------------------------------------------------------------------------------
    // Builds _search_bar and its five widgets, hidden.
    QWidget *_build_search_bar();
    // Connects the bar's widgets and creates the Ctrl+F shortcut.
    void _connect_search_bar();
    void _close_search();
    void _on_search_text_changed(const QString &text);
    void _find_all_in_editor(const QString &pattern);
    void _highlight_range(int start, int end);
    void _clear_search_highlights();
    void _select_search_index(int idx);
    void _search_move(int delta);

public slots:
    // A slot so the editor's "Find" reaches it by name without knowing this class.
    void _open_search();

public:
    // ---------------------------------------------------------------------------------------
    // Pane layout — main_window_layout.cpp
    // ---------------------------------------------------------------------------------------
    void _restore_layout();
    // Everything _restore_layout does; the page switch to the editor page only when asked.
    // Construction applies the layout once without it.
    void _apply_pane_layout(bool show_editor_page);
    void _minimize_bottom_panel();
    void _minimize_explorer();
    void _maximize_pane(const QString &pane);
    void _show_explorer();
    void _show_bottom_panel(const QString &pane);
    void _focus_terminal();
    void _toggle_output_orientation();

    // ---------------------------------------------------------------------------------------
    // Git actions — main_window_git.cpp
    // ---------------------------------------------------------------------------------------
    void _git_push();
    void _update_duvo();
    // Where Update Duvo runs git; tests point it at a working copy of their own.
    QString _application_folder = application_folder();

    // ---------------------------------------------------------------------------------------
    // State, in the order the constructor creates it
    // ---------------------------------------------------------------------------------------
    std::optional<QString> _current_file_path;
    std::optional<QString> _current_folder;
    std::optional<QString> _maximized_pane;
    bool _explorer_minimized = false;
    bool _bottom_minimized = false;
    bool _project_root_permission_granted = false;
    // The folder the user chose after declining the project root, for the New Folder that asked.
    std::optional<QString> _declined_root_folder;

    CodeEditor *editor = nullptr;
    QLabel *_file_label = nullptr;
    QLabel *_error_badge = nullptr;

    QWidget *_search_bar = nullptr;
    QLineEdit *_search_input = nullptr;
    QPushButton *_search_prev = nullptr;
    QPushButton *_search_next = nullptr;
    QLabel *_search_count = nullptr;
    QPushButton *_search_close = nullptr;

    QWidget *_editor_container = nullptr;
    QStackedWidget *_editor_stack = nullptr;
    QWidget *_welcome_widget = nullptr;
    FileExplorer *explorer = nullptr;

    QList<QTextCursor> _search_matches;
    int _search_index = -1;

    InlineInputOutput *output_panel = nullptr;
    QString _active_prompt;
    QString _output_line_tail;
    TerminalPanel *terminal_panel = nullptr;
    PythonRunner *_runner = nullptr;

    QPushButton *_stop_running_button = nullptr;
    QString _output_orientation = QStringLiteral("horizontal");
    QPushButton *_output_orientation_button = nullptr;
    QTabWidget *_bottom_tabs = nullptr;
    QWidget *_output_container = nullptr;
    QSplitter *_editor_and_output = nullptr;
    QSplitter *_main_splitter = nullptr;
    QAction *_stop_running_action = nullptr;
    QTimer *_autosave_timer = nullptr;

protected:
    // Asks about unsaved changes and a running program, then remembers the project folder.
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
};
