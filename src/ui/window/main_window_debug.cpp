#include "ui/window/main_window.h"

#include "app/command_table.h"
#include "app/debug_session.h"
#include "app/document_session.h"
#include "app/project_session.h"
#include "app/run_session.h"
#include "ui/debug/debug_pane.h"
#include "ui/editor/editor.h"
#include "ui/window/document_tabs.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QStatusBar>
#include <QTextBlock>

namespace {

const QString DEBUG_DOCK_TITLE = QStringLiteral("Debug");
const QString STATUS_PAUSED = QStringLiteral("status: paused at line %1 of %2");
const QString STATUS_RUNNING = QStringLiteral("status: running");
const char DOCK_STYLE[] = "QDockWidget::title { background-color: #2d2d2d; padding: 4px 6px; }";
// Wide enough for a function, a file name and a line, or a name, a type and a short value.
const int DOCK_WIDTH = 340;

struct ControlGlyph
{
    CommandId command;
    const char *glyph;
};
const ControlGlyph CONTROL_GLYPHS[] = {
    {CommandId::Continue, "▶"}, {CommandId::StepOver, "↷"},      {CommandId::StepInto, "↓"},
    {CommandId::StepOut, "↑"},  {CommandId::StopRunning, "⏹"},
};

// Shows the line without scrolling when it is already in sight, and puts the text cursor there.
void reveal_line(CodeEditor *editor, int line)
{
    const QTextBlock block = editor->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    editor->setTextCursor(QTextCursor(block));
    const QRect where = editor->cursorRect();
    if (!editor->viewport()->rect().contains(where))
        editor->centerCursor();
}

} // namespace

void MainWindow::_build_debugger()
{
    DebugSession *session = _run->debug_session();
    _debug_pane = new DebugPane(session);
    for (const ControlGlyph &control : CONTROL_GLYPHS)
        _debug_pane->add_control(action(control.command), QString::fromUtf8(control.glyph));

    // A dock on the right: the explorer's column is too narrow for a stack and three columns of
    // variables, and the tree stays in sight to open files for breakpoints while paused. The
    // pane layout of the explorer, the editor and the output band is left as it is.
    _debug_dock = new QDockWidget(DEBUG_DOCK_TITLE, this);
    _debug_dock->setObjectName(QStringLiteral("debug_dock"));
    _debug_dock->setStyleSheet(DOCK_STYLE);
    _debug_dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    _debug_dock->setWidget(_debug_pane);
    addDockWidget(Qt::RightDockWidgetArea, _debug_dock);
    resizeDocks({_debug_dock}, {DOCK_WIDTH}, Qt::Horizontal);
    _debug_dock->hide();

    connect(session, &DebugSession::paused, this, &MainWindow::_on_debug_paused);
    connect(session, &DebugSession::frame_selected, this, &MainWindow::_on_frame_selected);
    connect(session, &DebugSession::resumed, this, &MainWindow::_on_debug_resumed);
    connect(session, &DebugSession::finished, this, &MainWindow::_on_debug_ended);
    connect(session, &DebugSession::failed_to_start, this, &MainWindow::_on_debug_ended);
    _set_debug_controls();
}

void MainWindow::continue_debugging()
{
    _run->debug_session()->continue_();
}

void MainWindow::step_over()
{
    _run->debug_session()->step_over();
}

void MainWindow::step_into()
{
    _run->debug_session()->step_into();
}

void MainWindow::step_out()
{
    _run->debug_session()->step_out();
}

void MainWindow::toggle_breakpoint()
{
    CodeEditor *editor = current_editor();
    if (!editor)
        return;
    editor->session()->toggle_breakpoint(editor->textCursor().blockNumber() + 1);
}

void MainWindow::_watch_breakpoints(DocumentSession *session)
{
    connect(session, &DocumentSession::breakpoints_changed, this, [this, session] {
        _project->remember();
        // The restore of the remembered project sets breakpoints before the run exists.
        if (_run && _run->is_debugging() && session->path())
            _run->debug_session()->set_breakpoints(*session->path(), session->breakpoint_lines());
    });
}

void MainWindow::_restore_breakpoints(const QMap<QString, QList<int>> &breakpoints)
{
    for (DocumentSession *session : _tabs->sessions()) {
        if (session->path() && breakpoints.contains(*session->path()))
            session->set_breakpoint_lines(breakpoints.value(*session->path()));
    }
}

QMap<QString, QList<int>> MainWindow::_open_breakpoints() const
{
    QMap<QString, QList<int>> breakpoints;
    for (const DocumentSession *session : _tabs->sessions()) {
        const QList<int> lines = session->breakpoint_lines();
        if (session->path() && !lines.isEmpty())
            breakpoints.insert(*session->path(), lines);
    }
    return breakpoints;
}

void MainWindow::_send_all_breakpoints()
{
    // The open tabs say where to stop; files closed or renamed since the last run do not.
    DebugSession *session = _run->debug_session();
    for (const QString &file : session->breakpoint_files())
        session->set_breakpoints(file, {});
    const QMap<QString, QList<int>> open = _open_breakpoints();
    for (auto it = open.constBegin(); it != open.constEnd(); ++it)
        session->set_breakpoints(it.key(), it.value());
}

CodeEditor *MainWindow::_editor_for_debug_file(const QString &file)
{
    int index = _tabs->index_of_path(file);
    if (index < 0) {
        // The interpreter may spell an open file differently (a link, a relative name).
        const QString canonical = QFileInfo(file).canonicalFilePath();
        for (int i = 0; i < _tabs->count() && !canonical.isEmpty(); ++i) {
            const std::optional<QString> &path = _tabs->session(i)->path();
            if (path && QFileInfo(*path).canonicalFilePath() == canonical)
                index = i;
        }
    }
    if (index >= 0) {
        _tabs->set_current_index(index);
        _show_editor();
        return current_editor();
    }
    if (!QFileInfo(file).isFile() || !open_file(file))
        return nullptr;
    return current_editor();
}

void MainWindow::_on_debug_paused(const QString &file, int line, const QList<DebugFrame> &)
{
    // At the first pause: a program that never stops has nothing to show there.
    if (_debug_dock->isHidden()) {
        _debug_dock->show();
        resizeDocks({_debug_dock}, {DOCK_WIDTH}, Qt::Horizontal);
    }
    _clear_debug_lines();
    _pause_frame = _run->debug_session()->selected_frame();
    if (CodeEditor *editor = _editor_for_debug_file(file)) {
        editor->set_execution_line(line);
        reveal_line(editor, line);
        _execution_editor = editor;
    }
    _set_debug_controls();
    statusBar()->showMessage(STATUS_PAUSED.arg(line).arg(QFileInfo(file).fileName()));
}

void MainWindow::_on_frame_selected(int frame)
{
    if (_frame_editor)
        _frame_editor->set_frame_line(0);
    _frame_editor.clear();
    const DebugFrame chosen = _run->debug_session()->stack().value(frame);
    CodeEditor *editor = _editor_for_debug_file(chosen.file);
    if (!editor)
        return;
    if (frame != _pause_frame) {
        editor->set_frame_line(chosen.line);
        _frame_editor = editor;
    }
    reveal_line(editor, chosen.line);
}

void MainWindow::_on_debug_resumed()
{
    _clear_debug_lines();
    _set_debug_controls();
    statusBar()->showMessage(STATUS_RUNNING);
}

void MainWindow::_on_debug_ended()
{
    _clear_debug_lines();
    _set_debug_controls();
    _debug_dock->hide();
}

void MainWindow::_clear_debug_lines()
{
    if (_execution_editor)
        _execution_editor->set_execution_line(0);
    if (_frame_editor)
        _frame_editor->set_frame_line(0);
    _execution_editor.clear();
    _frame_editor.clear();
}

void MainWindow::_set_debug_controls()
{
    const bool paused = _run->debug_session()->is_paused();
    for (CommandId id :
         {CommandId::Continue, CommandId::StepOver, CommandId::StepInto, CommandId::StepOut})
        action(id)->setEnabled(paused);
    // F6 is Continue while paused, so the two never hold the key at the same time.
    action(CommandId::DebugFile)->setEnabled(!paused);
}
