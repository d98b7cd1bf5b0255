/*
 * Drives a real MainWindow through its zoom methods, keys and wheel events, and after each step
 * compares the font size of the editor, the output view and the terminal, which must agree. Each
 * test gets its own temporary home, so a size remembered by one window reaches another only within
 * the same test. A size meant to be remembered has to be in the settings file before the window is
 * built.
 */
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"
#include "ui/output/terminal.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

namespace {

const QString SETTINGS_FILE = ".config/duvo/duvo.conf";
const QString FONT_SIZE_KEY = "editor/font_size";
const int DEFAULT_SIZE = 11;

// The point sizes of the editor, the output view and the terminal, in that order.
QList<int> sizes(const MainWindow &window)
{
    // Needs an open tab, since the current editor is used without a test; the tests call open_text
    // first. The terminal's size is read from the child view that shows its text.
    return {window.current_editor()->font().pointSize(), window.output_view()->font().pointSize(),
            window.terminal()->findChild<InlineInputOutput *>()->font().pointSize()};
}

QList<int> all(int size)
{
    return {size, size, size};
}

// The value is a QVariant so that a row can store text where a number belongs. The settings object
// goes out of scope on return, which writes the file before a window reads it.
void remember(const TempHome &home, const QVariant &size)
{
    QSettings settings(home.file(SETTINGS_FILE), QSettings::IniFormat);
    settings.setValue(FONT_SIZE_KEY, size);
}

// One wheel turn over the widget, `delta` eighths of a degree (120 is one notch).
bool turn_wheel(QWidget *viewport, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // The pixel delta is left empty, so the turn counts by its angle alone, like that of a plain
    // mouse wheel. The event is delivered at once, and the caller can compare sizes on the next
    // line.
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
    return event.isAccepted();
}

} // namespace

class TestZoom : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Runs before each test and each data row, so a row without a remembered size really
        // starts from none.
        _home = std::make_unique<TempHome>();
        ScriptedDialogs::install();
    }
    void cleanup() { _home.reset(); }

    // One point at a time between 6 and 48; the reset goes back to 11 from anywhere.
    void zoom_steps_and_bounds_data()
    {
        QTest::addColumn<QVariant>("remembered");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("size");
        // An invalid QVariant means that nothing is written to the settings, which differs from a
        // stored value that can't be used.
        QTest::newRow("default") << QVariant() << "" << DEFAULT_SIZE;
        QTest::newRow("in three times") << QVariant() << "+++" << 14;
        QTest::newRow("out twice") << QVariant() << "--" << 9;
        // The first step goes from 7 to 6 and the other three must have no effect.
        QTest::newRow("not below 6") << QVariant(7) << "----" << 6;
        QTest::newRow("not above 48") << QVariant(47) << "+++" << 48;
        QTest::newRow("down from the top") << QVariant(48) << "-" << 47;
        QTest::newRow("reset from small") << QVariant(6) << "0" << DEFAULT_SIZE;
        // Three steps reach 14, the reset returns to 11, and the last step gives 10, so stepping
        // goes on from the reset size.
        QTest::newRow("reset after steps") << QVariant() << "+++0-" << 10;
        QTest::newRow("a remembered size past the bounds") << QVariant(100) << "" << 48;
        QTest::newRow("a remembered size below them") << QVariant(2) << "" << 6;
        // Read as an integer, "big" would give 0, and the lower bound would turn that into 6. The
        // expected 11 shows that it must count as no size at all.
        QTest::newRow("a remembered size that is no number") << QVariant("big") << "" << 11;
    }
    void zoom_steps_and_bounds()
    {
        QFETCH(QVariant, remembered);
        QFETCH(QString, steps);
        QFETCH(int, size);
        if (remembered.isValid())
            remember(*_home, remembered);
        MainWindow window;
        window.open_text(std::nullopt, "x = 1\n", false);
        // Any character other than + and - is a reset; the rows write it as 0.
        for (QChar step : steps) {
            if (step == '+')
                window.zoom_in();
            else if (step == '-')
                window.zoom_out();
            else
                window.reset_zoom();
        }
        // The window's own figure and the fonts of the three views are checked apart, since one
        // could change without the other.
        QCOMPARE(window.font_size(), size);
        QCOMPARE(sizes(window), all(size));
    }

    // The keys: Ctrl+= and Ctrl++ in, Ctrl+- out, Ctrl+Shift+0 back; Ctrl+0 restores the layout
    // and leaves the size.
    void zoom_keys()
    {
        MainWindow window;
        window.show();
        window.activateWindow();
        // Shortcuts go to the active window, so keys sent earlier could be lost.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.open_text(std::nullopt, "x = 1\n", false);
        CodeEditor *editor = window.current_editor();
        // Two different keys, one step each: 11 becomes 13.
        QTest::keyClick(editor, Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(sizes(window), all(13));
        QTest::keyClick(editor, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(sizes(window), all(12));
        // Gives Ctrl+0 a layout to restore. The size is 12 at this point, not the default, so a
        // reset by mistake would show.
        window.maximize_pane(PANE_EXPLORER);
        QTest::keyClick(static_cast<QWidget *>(window.explorer()), Qt::Key_0, Qt::ControlModifier);
        QVERIFY(!window.pane_layout().maximized);
        QCOMPARE(sizes(window), all(12));
        QTest::keyClick(editor, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(sizes(window), all(DEFAULT_SIZE));
        // Nothing was typed into the text.
        QCOMPARE(editor->toPlainText(), QString("x = 1\n"));
    }

    void the_size_is_remembered()
    {
        {
            MainWindow window;
            window.zoom_in();
            window.zoom_in();
        }
        // The first window has been destroyed by now, so what it saves while zooming or on closing
        // is in the file.
        QSettings settings(_home->file(SETTINGS_FILE), QSettings::IniFormat);
        QCOMPARE(settings.value(FONT_SIZE_KEY).toInt(), 13);
        MainWindow again;
        // The size must be known before a tab exists; the tab opened next then takes it over.
        QCOMPARE(again.font_size(), 13);
        again.open_text(std::nullopt, "x = 1\n", false);
        QCOMPARE(sizes(again), all(13));
    }

    // A tab opened later takes the size too; so do tab stops and the gutter, which are measured
    // in the font.
    void new_tabs_and_measures_follow()
    {
        MainWindow window;
        window.open_text(std::nullopt, "a\n", false);
        for (int i = 0; i < 10; ++i)
            window.zoom_in();
        // This tab opens after the ten steps, so it must start at 21 without a zoom of its own.
        window.open_text(std::nullopt, "if x:\n\ty = 1\n", false);
        CodeEditor *editor = window.current_editor();
        QCOMPARE(editor->font().pointSize(), 21);
        const QFontMetrics metrics(editor->font());
        QCOMPARE(editor->tabStopDistance(), 4.0 * metrics.horizontalAdvance(' '));
        // The text has fewer than ten lines, so the line numbers need the width of one digit.
        QCOMPARE(editor->line_number_area_width(),
                 editor->breakpoint_margin_width() + 12 + metrics.horizontalAdvance('9'));
    }

    // Ctrl+wheel over the editor, the output or the terminal zooms, one step a notch; smaller
    // turns add up. Without Ctrl the wheel scrolls as before.
    void ctrl_wheel_zooms_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::newRow("editor") << "editor";
        QTest::newRow("output") << "output";
        QTest::newRow("terminal") << "terminal";
    }
    void ctrl_wheel_zooms()
    {
        QFETCH(QString, pane);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList lines;
        // Gives the view far more lines than fit, so that it has somewhere to scroll.
        for (int i = 0; i < 300; ++i)
            lines.append(QString("x_%1 = %1").arg(i));
        window.open_text(std::nullopt, lines.join('\n'), false);
        QPlainTextEdit *view = pane == "editor"
            ? static_cast<QPlainTextEdit *>(window.current_editor())
            : pane == "output" ? window.output_view()
                               : window.terminal()->findChild<InlineInputOutput *>();
        view->setPlainText(lines.join('\n'));
        if (pane == "terminal")
            window.show_bottom_panel(PANE_TERMINAL);
        // Starting at the top makes any scrolling visible as a value other than 0.
        view->verticalScrollBar()->setValue(0);
        QWidget *viewport = view->viewport();

        // The handler must also accept the event, besides changing the size from 11 to 12.
        QVERIFY(turn_wheel(viewport, 120, Qt::ControlModifier));
        QCOMPARE(sizes(window), all(12));
        // Two notches in one event are two steps, from 12 to 10.
        turn_wheel(viewport, -240, Qt::ControlModifier);
        QCOMPARE(sizes(window), all(10));
        // Half a notch changes nothing yet; the second half completes 120 and gives the step to
        // 11. Rounding each event by itself would lose both.
        turn_wheel(viewport, 60, Qt::ControlModifier);
        QCOMPARE(sizes(window), all(10));
        turn_wheel(viewport, 60, Qt::ControlModifier);
        QCOMPARE(sizes(window), all(11));
        // The zoom did not scroll; a plain turn does, and zooms nothing.
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        // A negative turn scrolls down, the one direction open from the top.
        turn_wheel(viewport, -120, Qt::NoModifier);
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QCOMPARE(sizes(window), all(11));
    }

    // Under the application's style sheet, which sets a font size on every widget, the panes
    // still take the chosen size.
    void the_style_sheet_does_not_undo_the_zoom()
    {
        // The style sheet belongs to the application and outlives this test, so it is taken off
        // again at the end, after the window is gone.
        qApp->setStyleSheet(DARK_STYLESHEET);
        {
            MainWindow window;
            window.open_text(std::nullopt, "x = 1\n", false);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(sizes(window), all(DEFAULT_SIZE));
            // The measured height is compared as well as the point size, to show that the text is
            // really drawn larger and not just reported so.
            const int line_height = window.current_editor()->fontMetrics().height();
            window.zoom_in();
            window.zoom_in();
            QCOMPARE(sizes(window), all(13));
            QVERIFY(window.current_editor()->fontMetrics().height() > line_height);
            window.open_text(std::nullopt, "y = 2\n", false);
            // Lets waiting events run first, so that a style applied late to the new tab would be
            // noticed.
            QTest::qWait(0);
            QCOMPARE(sizes(window), all(13));
        }
        qApp->setStyleSheet(QString());
    }

private:
    // Set in init and emptied in cleanup, so it is valid while a test runs.
    std::unique_ptr<TempHome> _home;
};

// Widgets and the style sheet need a full QApplication, so this test can't use the main without a
// GUI.
QTEST_MAIN(TestZoom)
#include "test_zoom.moc"
