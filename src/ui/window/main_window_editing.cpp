/*
 * Handles the window's in-editor navigation, issue display and text zoom. Search, go-to-line and
 * issue commands act on the current editor and do nothing when no tab is open, and the status
 * bar's cursor place and issue text are rebuilt from that editor whenever the tabs report a
 * change. Every zoom route, from the menu steps to Ctrl with the wheel, ends in one setter that
 * clamps the size, applies it to the editors, output panes and Shell, and stores it in the
 * settings file. The status widgets connect to the tabs and the find bar, so both must exist
 * before they are built.
 */
#include "ui/window/main_window.h"

#include "app/dialogs.h"
#include "app/document_session.h"
#include "ui/editor/editor.h"
#include "ui/output/inline_output.h"
#include "ui/output/shell_panel.h"
#include "ui/output/terminal.h"
#include "ui/output/terminal_view.h"
#include "ui/window/document_tabs.h"
#include "ui/window/find_bar.h"
#include "ui/window/window_settings.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace {

const QString GO_TO_LINE_TITLE = QStringLiteral("Go to Line");
const QString GO_TO_LINE_LABEL = QStringLiteral("Line (or line:column), 1 to %1:");
const QString NOT_A_LINE_STATUS = QStringLiteral("Not a line number: %1");
const QString NO_ISSUES_STATUS = QStringLiteral("No issues in this file");
const QString CURSOR_PLACE = QStringLiteral("Ln %1, Col %2");
const char ISSUE_SUMMARY_STYLE[] = "color: #f44747;";

const int DEFAULT_FONT_SIZE = 11;
const int SMALLEST_FONT_SIZE = 6;
const int LARGEST_FONT_SIZE = 48;
const QString FONT_SIZE_KEY = QStringLiteral("editor/font_size");
// One notch of a mouse wheel; touchpads send smaller turns.
const int WHEEL_NOTCH = 120;

struct LinePlace
{
    int line;
    // Empty when only a line was typed, as in "12"; "12:5" gives 5.
    std::optional<int> column;
};

// Turns digits that the pattern already accepted into an int, saturating instead of failing:
// "3000000000" becomes 2147483647.
int clamped_int(const QString &digits)
{
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // With only digits and an optional minus coming in, a failed conversion means the number
    // exceeds 64 bits, so the sign alone picks the limit.
    if (!ok)
        return digits.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min()
                                                   : std::numeric_limits<int>::max();
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
}

// "12" or "12:5"; numbers out of range are for the editor to bring in.
std::optional<LinePlace> parse_line_place(const QString &text)
{
    // The whole entry must match, so "12:" and "abc" are rejected, while " 12 : 5 " and negative
    // numbers pass.
    static const QRegularExpression form(QStringLiteral(R"(^\s*(-?\d+)\s*(?::\s*(-?\d+)\s*)?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    LinePlace place {clamped_int(match.captured(1)), std::nullopt};
    if (match.hasCaptured(2))
        place.column = clamped_int(match.captured(2));
    return place;
}

// A menu entry's text shows "&" as a mnemonic unless it is doubled.
QString menu_text(const QString &text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void MainWindow::open_search()
{
    if (_tabs->count() == 0)
        return;
    find_bar()->open();
}

void MainWindow::open_replace()
{
    if (_tabs->count() == 0)
        return;
    find_bar()->open_replace();
}

void MainWindow::go_to_line()
{
    CodeEditor *editor = current_editor();
    if (!editor)
        return;
    bool ok = false;
    // The dialog starts with the cursor's line; block numbers count from 0, hence the + 1.
    const QString answer = Dialogs::instance().getText(
        this, GO_TO_LINE_TITLE, GO_TO_LINE_LABEL.arg(editor->blockCount()),
        QString::number(editor->textCursor().blockNumber() + 1), &ok);
    if (!ok)
        return;
    const std::optional<LinePlace> place = parse_line_place(answer);
    if (!place) {
        statusBar()->showMessage(NOT_A_LINE_STATUS.arg(answer.trimmed()));
        return;
    }
    editor->go_to_line(place->line, place->column);
    editor->setFocus();
}

void MainWindow::go_to_issue(int delta)
{
    CodeEditor *editor = current_editor();
    if (!editor)
        return;
    const std::optional<IssuePlace> place = editor->go_to_issue(delta);
    statusBar()->showMessage(place ? place->message : NO_ISSUES_STATUS);
    editor->setFocus();
}

void MainWindow::show_issue_list()
{
    CodeEditor *editor = current_editor();
    if (!editor)
        return;
    const QList<IssuePlace> places = editor->issue_places();
    if (places.isEmpty())
        return;
    QMenu menu(this);
    for (const IssuePlace &place : places) {
        QAction *entry = menu.addAction(menu_text(place.message));
        connect(entry, &QAction::triggered, this, [this, editor, place] {
            editor->go_to_place(place);
            editor->setFocus();
            statusBar()->showMessage(place.message);
        });
    }
    // The menu opens at the badge's lower left corner. exec() blocks until it closes, so the menu
    // can live on the stack.
    QLabel *badge = _tabs->error_badge();
    menu.exec(badge->mapToGlobal(QPoint(0, badge->height())));
}

void MainWindow::_build_status_widgets()
{
    _issue_summary = new QLabel;
    _issue_summary->setStyleSheet(ISSUE_SUMMARY_STYLE);
    _cursor_place = new QLabel;
    statusBar()->addPermanentWidget(_issue_summary);
    statusBar()->addPermanentWidget(_cursor_place);
    connect(_tabs, &DocumentTabs::cursor_moved, this, &MainWindow::_update_cursor_status);
    // A change in a background tab is ignored, since the labels describe the current one.
    connect(_tabs, &DocumentTabs::session_changed, this, [this](DocumentSession *session) {
        if (session == current_session())
            _update_cursor_status();
    });
    connect(find_bar(), &FindBar::status_message, this,
            [this](const QString &message) { statusBar()->showMessage(message); });
    // Fills the labels once now, as no signal may have arrived yet.
    _update_cursor_status();
}

void MainWindow::_update_cursor_status()
{
    const CodeEditor *editor = current_editor();
    if (!editor) {
        _cursor_place->clear();
        _issue_summary->clear();
        _issue_summary->hide();
        return;
    }
    const QTextCursor cursor = editor->textCursor();
    // Both numbers are shown from 1. The column counts characters in the line, so a tab adds one,
    // whatever its width on screen.
    _cursor_place->setText(
        CURSOR_PLACE.arg(cursor.blockNumber() + 1).arg(cursor.positionInBlock() + 1));
    const std::optional<IssuePlace> issue = editor->issue_on_cursor_line();
    _issue_summary->setText(issue ? issue->message : QString());
    // Empty, the status bar would still draw its frame.
    _issue_summary->setVisible(issue.has_value());
}

void MainWindow::zoom_in()
{
    _set_font_size(_font_size + 1);
}

void MainWindow::zoom_out()
{
    _set_font_size(_font_size - 1);
}

void MainWindow::reset_zoom()
{
    _set_font_size(DEFAULT_FONT_SIZE);
}

int MainWindow::_remembered_font_size()
{
    const QSettings settings(window_settings_file(), QSettings::IniFormat);
    bool ok = false;
    const int size = settings.value(FONT_SIZE_KEY).toInt(&ok);
    // A missing or non-numeric value falls back to the default, while a number out of range is
    // clamped: 100 becomes 48.
    return ok ? std::clamp(size, SMALLEST_FONT_SIZE, LARGEST_FONT_SIZE) : DEFAULT_FONT_SIZE;
}

void MainWindow::_apply_zoom()
{
    for (int i = 0; i < _tabs->count(); ++i)
        _apply_font(_tabs->editor(i));
    for (QWidget *pane : _zoomed_panes())
        _apply_font(pane);
    // The Shell's terminal paints with a fixed-pitch font of its own.
    QFont shell_font = _shell->view()->terminal_font();
    shell_font.setPointSize(_font_size);
    _shell->set_terminal_font(shell_font);
}

void MainWindow::_set_font_size(int size)
{
    // At either end of the range a further zoom step leaves the size as it is.
    _font_size = std::clamp(size, SMALLEST_FONT_SIZE, LARGEST_FONT_SIZE);
    _apply_zoom();
    QSettings settings(window_settings_file(), QSettings::IniFormat);
    settings.setValue(FONT_SIZE_KEY, _font_size);
}

QList<QWidget *> MainWindow::_zoomed_panes() const
{
    // The terminal's scroll areas are looked up on each call, at any depth below it, so no list of
    // them has to be kept.
    QList<QWidget *> panes {_output_view};
    for (QAbstractScrollArea *view : _terminal->findChildren<QAbstractScrollArea *>())
        panes.append(view);
    return panes;
}

void MainWindow::_apply_font(QWidget *widget)
{
    // A style sheet sets the font when it polishes a widget; set after that, the size stays.
    widget->ensurePolished();
    // Starting from the widget's own font keeps its family and style; just the size changes.
    QFont font = widget->font();
    font.setPointSize(_font_size);
    widget->setFont(font);
}

void MainWindow::_watch_wheel(QWidget *widget)
{
    // Wheel events reach a scroll area through its viewport, so the filter goes there. Other
    // widgets are passed over.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        area->viewport()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QMainWindow::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    // A plain wheel turn goes on to the view and scrolls it.
    if (!wheel->modifiers().testFlag(Qt::ControlModifier))
        return false;
    // Small turns add up until they make a notch: three of 50 give 150, which is one step with 30
    // carried over. Division truncates towards zero, so -150 likewise gives -1 and leaves -30.
    _wheel_zoom_turn += wheel->angleDelta().y();
    const int steps = _wheel_zoom_turn / WHEEL_NOTCH;
    _wheel_zoom_turn -= steps * WHEEL_NOTCH;
    if (steps != 0)
        _set_font_size(_font_size + steps);
    // Consumed even when no step was reached, or the view would scroll during a slow zoom.
    return true;
}
