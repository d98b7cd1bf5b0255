#pragma once

#include "app/app_name.h"
#include "app/pane_layout.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CodeEditor;
class DebugPane;
class DocumentSession;
class DocumentTabs;
class FileExplorer;
class FindBar;
class InlineInputOutput;
class ProjectSession;
class RunSession;
class ShellPanel;
class TerminalPanel;
class QAction;
class QDockWidget;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
struct DebugFrame;
enum class CommandId;

// The application-wide style sheet; main() applies it before the window is built.
extern const char DARK_STYLESHEET[];

// The folder that holds the program's own files, in canonical form: where Update Duvo pulls.
QString application_folder();

// Help ▸ Keyboard Shortcuts: one line per command of the table that has keys.
QString keyboard_shortcuts_text();

// The names of the three panes, used by the layout operations and by callers that need a pane
// brought to the front.
inline const QString PANE_EXPLORER = QStringLiteral("explorer");
inline const QString PANE_OUTPUT = QStringLiteral("output");
inline const QString PANE_TERMINAL = QStringLiteral("terminal");
inline const QString PANE_SHELL = QStringLiteral("shell");

// The one top-level window: it builds the panes, wires their signals and runs the workflows that
// span them (open, save, close, run). The open documents live in DocumentTabs, each a
// DocumentSession; the project folder in ProjectSession; the run in RunSession; the pane layout
// is a PaneLayout value the window applies.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // --- Documents (main_window_documents.cpp) ---
    // Operations the user can cancel or that can fail return whether the caller may go on.
    void new_file();
    void open_file_dialog();
    // Opens a tab for the file, or goes to its tab when it is open already.
    bool open_file(const QString &path);
    bool save_file();
    bool save_file_as();
    // Asks about unsaved changes of that tab first; false when the user cancelled.
    bool close_tab(int index);
    bool close_current_tab();
    // Command-line arguments: folders open as the project (the last one), files as tabs.
    void open_paths(const QStringList &paths);
    // A tab for a text not read from its file: a restored snapshot (with or without a file), or
    // a scratch text; it becomes the current tab.
    DocumentSession *open_text(const std::optional<QString> &path, const QString &text,
                               bool modified);

    // Every modified tab's snapshot; the autosave timer's tick.
    void autosave();
    // What closing the window keeps, without a question: the system asks the program to end (a
    // logout, a shutdown, `kill`). Every modified tab's text goes into the snapshot store, to be
    // offered at the next start, the running program ends and the open files are remembered.
    void end_without_questions();
    // Offers the snapshots the store holds and opens a tab for each one restored.
    void check_startup_recovery();

    // --- Projects (main_window_projects.cpp) ---
    void new_folder();
    void open_folder_dialog();
    // Open Folder without the dialog (also the command line's folder argument).
    void open_project(const QString &folder);
    // Asks about every modified tab, closes them all and forgets the project.
    void close_project();
    const std::optional<QString> &project_folder() const;
    // Whether the user allowed the project root to be created during this run.
    bool project_root_permission_granted() const;

    // --- Run (main_window_run.cpp) ---
    void run_file();
    void stop_running();
    // Saves and checks the file as Run File does, then runs it with -i in a fresh Shell session,
    // so what the program leaves behind stays to inspect.
    void run_file_in_shell();
    void restart_shell();
    // Run File under the debugger; while the program is paused it continues instead.
    void debug_file();

    // --- Debugging (main_window_debug.cpp) ---
    // Each does nothing unless the debugged program is paused.
    void continue_debugging();
    void step_over();
    void step_into();
    void step_out();
    // On the current tab's cursor line.
    void toggle_breakpoint();
    DebugPane *debug_pane() const { return _debug_pane; }
    QDockWidget *debug_dock() const { return _debug_dock; }

    // --- Layout (main_window_layout.cpp) ---
    void restore_layout();
    void minimize_bottom_panel();
    void minimize_explorer();
    void maximize_pane(const QString &pane);
    void show_explorer();
    void show_bottom_panel(const QString &pane);
    void toggle_output_orientation();
    const PaneLayout &pane_layout() const { return _layout; }

    // --- Find, going places, zoom (main_window_editing.cpp) ---
    void open_search();
    void open_replace();
    // Asks for a line (or line:column) and puts the current editor's cursor there.
    void go_to_line();
    // Next (+1) or previous (-1) issue of the current file; its message goes to the status bar.
    void go_to_issue(int delta);
    // The list of the current file's issues under the header's badge; choosing one goes there.
    void show_issue_list();
    // A link in the Output or Terminal view: opens the file at `path` in a tab (or goes to its
    // tab) and selects `line`. A path that is no file is only reported in the status bar.
    bool open_source_link(const QString &path, int line);
    void zoom_in();
    void zoom_out();
    void reset_zoom();
    // The point size of the editors, the output view and the terminal.
    int font_size() const { return _font_size; }
    QLabel *cursor_place_label() const { return _cursor_place; }
    QLabel *issue_summary_label() const { return _issue_summary; }

    // --- Git (main_window_git.cpp) ---
    void git_push();
    void update_duvo();
    // Help: the version, Qt's and the interpreter Run File would use; every shortcut of the
    // command table.
    void show_about();
    void show_keyboard_shortcuts();
    // Where Update Duvo runs git; tests point it at a working copy of their own.
    void set_application_folder(const QString &folder) { _application_folder = folder; }
    const QString &update_folder() const { return _application_folder; }

    // --- The parts, for the tests and the panes that need each other ---
    DocumentTabs *tabs() const { return _tabs; }
    CodeEditor *current_editor() const;
    DocumentSession *current_session() const;
    FindBar *find_bar() const;
    FileExplorer *explorer() const { return _explorer; }
    InlineInputOutput *output_view() const { return _output_view; }
    TerminalPanel *terminal() const { return _terminal; }
    ShellPanel *shell() const { return _shell; }
    RunSession *run_session() const { return _run; }
    QTabWidget *bottom_tabs() const { return _bottom_tabs; }
    QWidget *output_container() const { return _output_container; }
    QWidget *welcome_page() const { return _welcome_widget; }
    QWidget *editor_page() const;
    bool welcome_shown() const;
    QSplitter *main_splitter() const { return _main_splitter; }
    QSplitter *editor_and_band() const { return _editor_and_output; }
    QPushButton *stop_button() const { return _stop_running_button; }
    QAction *stop_action() const { return _stop_running_action; }
    // The menu entry of a command.
    QAction *action(CommandId id) const { return _actions.value(id); }
    QPushButton *orientation_button() const { return _output_orientation_button; }
    QTimer *autosave_timer() const { return _autosave_timer; }

protected:
    // Asks about every modified tab and a running program, then remembers the project.
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    // Ctrl+wheel over an editor, the output or the terminal zooms.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build_widgets();
    void _build_layout();
    void _build_menus();
    void _update_title();
    void _on_session_changed(DocumentSession *session);
    void _show_welcome();
    void _show_editor();
    DocumentSession *_open_session(DocumentSession *session);
    // The rest of opening a session that already has its tab.
    DocumentSession *_opened_in_tab(DocumentSession *session);
    // A file still going into its tab is not saved yet: says so in the status bar.
    bool _refuse_save_while_loading(const DocumentSession *session);
    bool _confirm_close_all();
    void _wire_project();
    void _load_recent_project();
    void _on_project_changed(const std::optional<QString> &folder);
    void _open_starter_file(const QString &path);
    void _open_file_from_explorer(const QString &path);
    void _on_entry_renamed(const QString &from, const QString &to);
    void _on_entry_deleted(const QString &path);
    void _append_output(const QString &text, const QString &color);
    void _set_running_controls(bool running);
    void _mark_failing_line(bool running);
    // Saves and checks the current file as Run File does; false when nothing is to run. While
    // the check of a large file is still on its way, `again` runs once it is published.
    bool _prepare_run(QString *path, QString *working_folder, QStringList *messages,
                      const std::function<void()> &again, bool one_program_at_a_time = true);
    // The band's page for a pane of the band (Output, Terminal, Shell).
    QWidget *_band_page(Pane pane) const;
    void _start_shell_if_new();

    void _build_debugger();
    void _watch_breakpoints(DocumentSession *session);
    void _restore_breakpoints(const QMap<QString, QList<int>> &breakpoints);
    QMap<QString, QList<int>> _open_breakpoints() const;
    void _send_all_breakpoints();
    void _on_debug_paused(const QString &file, int line, const QList<DebugFrame> &stack);
    void _on_frame_selected(int frame);
    void _on_debug_resumed();
    void _on_debug_ended();
    void _clear_debug_lines();
    void _set_debug_controls();
    // The tab of a file the paused program stands in, opened when needed; null when it cannot be.
    CodeEditor *_editor_for_debug_file(const QString &file);
    void _apply_pane_layout(bool show_editor_page);
    void _restore_geometry();
    void _save_geometry();
    void _build_status_widgets();
    void _update_cursor_status();
    static int _remembered_font_size();
    void _set_font_size(int size);
    void _apply_zoom();
    void _apply_font(QWidget *widget);
    void _watch_wheel(QWidget *widget);
    // The panes that follow the zoom, besides the editors.
    QList<QWidget *> _zoomed_panes() const;

    QString _application_folder = application_folder();
    PaneLayout _layout;
    // The status bar said the disk is too full for snapshots, and has not been told otherwise.
    bool _told_low_disk = false;
    // The run waiting for the check of its file.
    QMetaObject::Connection _run_after_check;

    DocumentTabs *_tabs = nullptr;
    QStackedWidget *_editor_stack = nullptr;
    QWidget *_welcome_widget = nullptr;
    FileExplorer *_explorer = nullptr;
    InlineInputOutput *_output_view = nullptr;
    TerminalPanel *_terminal = nullptr;
    ShellPanel *_shell = nullptr;
    RunSession *_run = nullptr;
    ProjectSession *_project = nullptr;

    QPushButton *_stop_running_button = nullptr;
    QPushButton *_output_orientation_button = nullptr;
    QTabWidget *_bottom_tabs = nullptr;
    QWidget *_output_container = nullptr;
    QSplitter *_editor_and_output = nullptr;
    QSplitter *_main_splitter = nullptr;
    QAction *_stop_running_action = nullptr;
    QAction *_commands_action = nullptr;
    QTimer *_autosave_timer = nullptr;
    QHash<CommandId, QAction *> _actions;

    DebugPane *_debug_pane = nullptr;
    QDockWidget *_debug_dock = nullptr;
    // The editors that show the paused line and the chosen frame's line; tabs may close meanwhile.
    QPointer<CodeEditor> _execution_editor;
    QPointer<CodeEditor> _frame_editor;
    // The frame the program stopped in, as the pause chose it.
    int _pause_frame = 0;
    QLabel *_cursor_place = nullptr;
    QLabel *_issue_summary = nullptr;
    int _font_size = 0;
    // Wheel turns smaller than one notch add up to one zoom step.
    int _wheel_zoom_turn = 0;
};
