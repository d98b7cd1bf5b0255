/*
 * Drives a real main window through its layout gestures and checks which panes are visible, how
 * the splitters share their room, which tab and maximised pane are current, where the keyboard
 * focus is and what the status bar says. A table row names the steps that prepare the window, the
 * gesture under test and the expected result. perform turns a gesture's name into a button click,
 * key press, menu action or call, and then lets the layout settle. Splitter sizes are checked
 * against expected_split, which models how a splitter answers a request. Each row gets a fresh
 * window, which cleanup destroys again.
 */
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"
#include "ui/output/terminal.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>

using Sizes = QList<int>;
// Lets BandPlace be a column type in a test table; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(BandPlace)

namespace {

// Put into the status bar before the gesture under test, so a gesture that reports nothing is
// seen to leave the line alone.
const QString UNCHANGED_STATUS = QStringLiteral("(before the gesture)");
const QString BOTTOM_MINIMIZED = "Output and terminal minimized. Use View to show them.";
const QString EXPLORER_MINIMIZED = "Explorer minimized. Use View to show it.";

// The window keeps its constructed size of 1200 × 800, so the shares are written out.
const Sizes MAIN_RESTORED {220, 980};
// The two numbers add up to the window height of 800, but expected_split uses only their ratio,
// because the menu and status bars leave the splitter less room.
const Sizes BAND_BELOW {540, 260};
// The share the tabs have once they were minimised: 40 of 800. The pane's minimum size can make
// the real height larger.
const Sizes BAND_BELOW_SMALL {760, 40};
const Sizes BAND_BESIDE {840, 360};
const Sizes BAND_BESIDE_SMALL {1120, 80};
const Sizes EXPLORER_FILLS {1200, 0};
// The zero is what matters in this pair and the next. The other number never enters the
// calculation, so the same pair also serves when the splitter runs across.
const Sizes BAND_FILLS_WIDTH {0, 1200};
const Sizes BAND_FILLS_HEIGHT {0, 800};
// The explorer hides the whole editor-and-output splitter, whose sizes are then not looked at.
const Sizes NOT_CHECKED {};

// How many pixels a pane may differ from the share it was asked for: the splitter rounds, and
// it gives a pane that takes no stretch its size exactly rather than its proportion.
const int SPLIT_TOLERANCE = 2;

// Finds the first button below the parent with exactly this text, hidden ones included. With no
// match, perform goes on to try the gesture as a menu entry.
QPushButton *glyph_button(QWidget *parent, const QString &glyph)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == glyph)
            return button;
    }
    return nullptr;
}

// The comparison is with the full text of the action, so a mnemonic "&" in it would have to be
// part of the name given here.
QAction *menu_entry(MainWindow &window, const QString &text)
{
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

InlineInputOutput *terminal_view(MainWindow &window)
{
    return window.terminal()->findChild<InlineInputOutput *>();
}

// The size along the direction in which the splitter places its panes, so the same arithmetic
// serves both orientations.
int extent(QSplitter *splitter, const QSize &size)
{
    return splitter->orientation() == Qt::Horizontal ? size.width() : size.height();
}

// The sizes a two-pane splitter ends up with when asked for `requested`: a hidden pane gets
// nothing and the other all the room; a pane asked for 0 collapses; otherwise the room between
// the panes is shared in proportion to the request, but no pane below its minimum size.
Sizes expected_split(QSplitter *splitter, const Sizes &requested)
{
    const int room = extent(splitter, splitter->contentsRect().size());
    // isVisible() is also false when an ancestor is hidden, so a splitter that is itself hidden
    // yields 0 and 0 here.
    const bool first_shown = splitter->widget(0)->isVisible();
    const bool second_shown = splitter->widget(1)->isVisible();
    // With only one pane shown there is no handle between panes, so the whole room goes to that
    // pane and the requested shares play no part.
    if (!first_shown || !second_shown)
        return {first_shown ? room : 0, second_shown ? room : 0};

    const int shared = room - splitter->handleWidth();
    // A request of 0 collapses the pane completely, so its minimum size must not be applied as it
    // is below.
    if (requested[0] == 0)
        return {0, shared};
    if (requested[1] == 0)
        return {shared, 0};
    // A pane's lower limit is the larger of its layout's hint and the minimum set on it.
    auto minimum = [splitter](int index) {
        QWidget *pane = splitter->widget(index);
        return extent(splitter, pane->minimumSizeHint().expandedTo(pane->minimumSize()));
    };
    // With a room of 1200 and a handle of 5, the request 220 and 980 shares out 1195: 980 * 1195 /
    // 1200 is 975.9, which gives 219 and 976.
    const double share = double(requested[1]) * shared / (requested[0] + requested[1]);
    // Raises the second pane to its minimum, but leaves the first pane at least its own.
    // std::clamp needs its lower limit not to exceed the upper one, so the room must hold both
    // minimums.
    const int second = std::clamp(qRound(share), minimum(1), shared - minimum(0));
    return {shared - second, second};
}

bool split_matches(QSplitter *splitter, const Sizes &requested)
{
    const Sizes actual = splitter->sizes();
    const Sizes expected = expected_split(splitter, requested);
    for (int i = 0; i < 2; ++i) {
        if (std::abs(actual[i] - expected[i]) > SPLIT_TOLERANCE) {
            // A failed QVERIFY would only report that this returned false, so the numbers are
            // printed here.
            qWarning() << "splitter sizes" << actual << "expected about" << expected
                       << "from the request" << requested;
            return false;
        }
    }
    return true;
}

// What of the frame is on screen, as words in a fixed order.
QString shown_parts(MainWindow &window)
{
    // The table compares the joined text literally, so changing a word or the order here means
    // changing the rows too.
    QStringList parts;
    if (window.explorer()->isVisible())
        parts << "explorer";
    if (window.welcome_page()->isVisible())
        parts << "welcome";
    if (window.editor_page()->isVisible())
        parts << "editor";
    if (window.bottom_tabs()->isVisible())
        parts << "tabs";
    // Listed apart from the tabs because a maximised output or terminal hides the tab bar while
    // the tab's contents stay on screen.
    if (window.bottom_tabs()->tabBar()->isVisible())
        parts << "tab bar";
    return parts.join(", ");
}

// A splitter lays out a pane that was shown again when its posted layout request arrives.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The user's gestures, by the glyph of the button (and its pane) or the menu entry's text.
bool perform(MainWindow &window, const QString &gesture)
{
    // Stays null for gestures without a button, and also when the named button is not found; the
    // name is then tried against the remaining kinds of gesture.
    QPushButton *button = nullptr;
    // The glyph is one UTF-16 unit, so left(1) cuts it off. Explorer, output and terminal carry
    // buttons with the same glyphs, so the search has to start in the right pane.
    if (gesture == "▁ explorer" || gesture == "▢ explorer")
        button = glyph_button(window.explorer(), gesture.left(1));
    else if (gesture == "▁ output" || gesture == "▢ output")
        button = glyph_button(window.output_container(), gesture.left(1));
    else if (gesture == "▁ terminal" || gesture == "▢ terminal")
        button = glyph_button(window.terminal(), gesture.left(1));
    else if (gesture == "⇨")
        button = window.orientation_button();
    if (button) {
        button->click();
    } else if (gesture == "Ctrl+0") {
        QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    } else if (gesture == "Ctrl+T") {
        QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    } else if (gesture == "untitled tab") {
        window.open_text(std::nullopt, QString(), false);
    } else if (QAction *action = menu_entry(window, gesture)) {
        // Menu entries come last, so names handled above never reach this lookup.
        action->trigger();
    } else {
        // A misspelt step in a table fails the test instead of passing as a gesture without
        // effect.
        return false;
    }
    // The next step or check must see the finished layout and not the sizes from before the
    // gesture.
    settle();
    return true;
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> _home;
    // Declared after _home, so it is destroyed first even when cleanup did not run.
    std::unique_ptr<MainWindow> _window;

    // A window on the (offscreen) screen, active so that shortcuts and the keyboard focus work.
    bool show_window()
    {
        // Set up before the window, whose constructor already runs with the temporary home and the
        // scripted dialogs in place.
        _home = std::make_unique<TempHome>();
        ScriptedDialogs::install();
        _window = std::make_unique<MainWindow>();
        _window->show();
        _window->activateWindow();
        // Returned rather than verified here, because a failing QVERIFY leaves only the function
        // it stands in. The calling slot has to stop, so it wraps this call in its own QVERIFY.
        const bool active = QTest::qWaitForWindowActive(_window.get());
        settle();
        return active;
    }

private slots:
    // QtTest calls this after each slot and each table row, including failed ones. The window goes
    // first, while its home still exists.
    void cleanup()
    {
        _window.reset();
        _home.reset();
    }

    void construction_applies_the_layout_behind_the_welcome_page()
    {
        QVERIFY(show_window());
        MainWindow &window = *_window;
        // No tab is open yet, so the welcome page stands where the editor page would be.
        QCOMPARE(shown_parts(window), QString("explorer, welcome, tabs, tab bar"));
        QVERIFY(window.welcome_shown());
        QVERIFY(split_matches(window.main_splitter(), MAIN_RESTORED));
        QVERIFY(split_matches(window.editor_and_band(), BAND_BELOW));
        // A default PaneLayout describes the starting state, so a changed default has to match
        // what the constructor applies.
        QCOMPARE(window.pane_layout(), PaneLayout {});
    }

    void layout_gestures_data()
    {
        // The values in a row must follow the order of these columns. The steps in "before" run
        // after layout_gestures has opened an untitled tab, and the columns from "shown" on
        // describe the window after the gesture.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("maximized");
        QTest::addColumn<bool>("explorer_minimized");
        QTest::addColumn<bool>("bottom_minimized");
        QTest::addColumn<Sizes>("main_sizes");
        QTest::addColumn<Sizes>("band_sizes");
        QTest::addColumn<bool>("terminal_focused");
        QTest::addColumn<QString>("status");

        const QString all = "explorer, editor, tabs, tab bar";
        const QString welcome = "explorer, welcome, tabs, tab bar";
        const QStringList none;
        const QString same = UNCHANGED_STATUS;

        // clang-format off
        // Without a tab there is no editor page to show.
        QTest::newRow("Restore Layout on the welcome page keeps it in front")
            << QStringList {"Close Project"} << "Restore Layout" << welcome << "Output" << ""
            << false << false << MAIN_RESTORED << BAND_BELOW << false << same;
        // Close Project takes away the tab that layout_gestures opened, which brings the window
        // back to the welcome page.
        QTest::newRow("a later layout operation keeps the welcome page too")
            << QStringList {"Close Project", "Restore Layout"} << "Show Output" << welcome
            << "Output" << "" << false << false << MAIN_RESTORED << BAND_BELOW << false << same;
        QTest::newRow("a tab opened on the welcome page shows the editor page")
            << QStringList {"Close Project", "Show Output"} << "untitled tab" << all << "Output"
            << "" << false << false << MAIN_RESTORED << BAND_BELOW << false << same;

        // With the explorer hidden, expected_split gives the other pane the full width, whatever
        // the shares in the row say.
        QTest::newRow("▁ on the explorer")
            << none << "▁ explorer" << "editor, tabs, tab bar" << "Output" << "" << true << false
            << MAIN_RESTORED << BAND_BELOW << false << EXPLORER_MINIMIZED;
        // Output and terminal share one set of tabs, so minimising either hides both and sets the
        // same flag and message.
        QTest::newRow("▁ on the output hides both tabs")
            << none << "▁ output" << "explorer, editor" << "Output" << "" << false << true
            << MAIN_RESTORED << BAND_BELOW_SMALL << false << BOTTOM_MINIMIZED;
        QTest::newRow("▁ on the terminal hides both tabs")
            << QStringList {"Show Terminal"} << "▁ terminal" << "explorer, editor" << "Terminal"
            << "" << false << true << MAIN_RESTORED << BAND_BELOW_SMALL << false
            << BOTTOM_MINIMIZED;
        QTest::newRow("▁ on both")
            << QStringList {"▁ explorer"} << "▁ output" << "editor" << "Output" << "" << true
            << true << MAIN_RESTORED << BAND_BELOW_SMALL << false << BOTTOM_MINIMIZED;

        // Maximising hides the other panes without marking them minimised; both flags stay false,
        // which is how the next gesture can bring the panes back.
        QTest::newRow("▢ on the explorer fills the window")
            << none << "▢ explorer" << "explorer" << "Output" << "explorer" << false << false
            << EXPLORER_FILLS << NOT_CHECKED << false << same;
        QTest::newRow("▢ on the explorer again restores")
            << QStringList {"▢ explorer"} << "▢ explorer" << all << "Output" << "" << false
            << false << MAIN_RESTORED << BAND_BELOW << false << same;
        QTest::newRow("▢ on the output fills the window")
            << none << "▢ output" << "tabs" << "Output" << "output" << false << false
            << BAND_FILLS_WIDTH << BAND_FILLS_HEIGHT << false << same;
        QTest::newRow("▢ on the output again restores")
            << QStringList {"▢ output"} << "▢ output" << all << "Output" << "" << false << false
            << MAIN_RESTORED << BAND_BELOW << false << same;
        // Maximising the terminal hands it the focus, while the row after this one expects
        // restoring it to leave the focus alone.
        QTest::newRow("▢ on the terminal fills the window and takes the keys")
            << QStringList {"Show Terminal"} << "▢ terminal" << "tabs" << "Terminal"
            << "terminal" << false << false << BAND_FILLS_WIDTH << BAND_FILLS_HEIGHT << true
            << same;
        QTest::newRow("▢ on the terminal again restores")
            << QStringList {"Show Terminal", "▢ terminal"} << "▢ terminal" << all << "Terminal"
            << "" << false << false << MAIN_RESTORED << BAND_BELOW << false << same;
        // The two states are kept apart: ending the maximised state must not bring back a pane
        // that was minimised before.
        QTest::newRow("the explorer stays minimised through a maximised output")
            << QStringList {"▁ explorer", "▢ output"} << "▢ output" << "editor, tabs, tab bar"
            << "Output" << "" << true << false << MAIN_RESTORED << BAND_BELOW << false << same;
        QTest::newRow("the tabs stay minimised through a maximised explorer")
            << QStringList {"▁ output", "▢ explorer"} << "▢ explorer" << "explorer, editor"
            << "Output" << "" << false << true << MAIN_RESTORED << BAND_BELOW_SMALL << false
            << same;

        QTest::newRow("Ctrl+0 while the explorer is maximised")
            << QStringList {"▢ explorer"} << "Ctrl+0" << all << "Output" << "" << false << false
            << MAIN_RESTORED << BAND_BELOW << false << same;
        QTest::newRow("Ctrl+0 while the terminal is maximised brings back the tab bar")
            << QStringList {"Show Terminal", "▢ terminal"} << "Ctrl+0" << all << "Terminal" << ""
            << false << false << MAIN_RESTORED << BAND_BELOW << false << same;
        // Ctrl+0 ends a maximised state but does not undo minimising.
        QTest::newRow("Ctrl+0 keeps minimised panes minimised")
            << QStringList {"▁ explorer", "▁ output"} << "Ctrl+0" << "editor" << "Output" << ""
            << true << true << MAIN_RESTORED << BAND_BELOW_SMALL << false << same;

        QTest::newRow("Show Explorer after ▁")
            << QStringList {"▁ explorer"} << "Show Explorer" << all << "Output" << "" << false
            << false << MAIN_RESTORED << BAND_BELOW << false << same;
        // Asking for a pane while another one is maximised ends the maximised state, and the
        // splitters return to their normal shares.
        QTest::newRow("Show Explorer while the output is maximised")
            << QStringList {"▢ output"} << "Show Explorer" << all << "Output" << "" << false
            << false << MAIN_RESTORED << BAND_BELOW << false << same;
        // Tabs that come back from being minimised keep the small share, 40 of 800. The row after
        // this one shows that Restore Layout gives them 260 again.
        QTest::newRow("Show Output after ▁ brings the tabs back small")
            << QStringList {"▁ output"} << "Show Output" << all << "Output" << "" << false
            << false << MAIN_RESTORED << BAND_BELOW_SMALL << false << same;
        QTest::newRow("Restore Layout after Show Output gives the full share")
            << QStringList {"▁ output", "Show Output"} << "Restore Layout" << all << "Output"
            << "" << false << false << MAIN_RESTORED << BAND_BELOW << false << same;
        QTest::newRow("Show Output while the explorer is maximised")
            << QStringList {"▢ explorer"} << "Show Output" << all << "Output" << "" << false
            << false << MAIN_RESTORED << BAND_BELOW << false << same;
        // The maximised terminal gives way and the current tab changes to Output in a single
        // gesture.
        QTest::newRow("Show Output while the terminal is maximised")
            << QStringList {"Show Terminal", "▢ terminal"} << "Show Output" << all << "Output"
            << "" << false << false << MAIN_RESTORED << BAND_BELOW << false << same;
        // Show Terminal also moves the keyboard focus into the terminal, unlike Show Output, which
        // leaves it where it was.
        QTest::newRow("Show Terminal after ▁ brings the tabs back small")
            << QStringList {"▁ terminal"} << "Show Terminal" << all << "Terminal" << "" << false
            << false << MAIN_RESTORED << BAND_BELOW_SMALL << true << same;
        QTest::newRow("Ctrl+T while the output is maximised")
            << QStringList {"▢ output"} << "Ctrl+T" << all << "Terminal" << "" << false << false
            << MAIN_RESTORED << BAND_BELOW << true << same;
        QTest::newRow("Show Terminal while the explorer is maximised")
            << QStringList {"▢ explorer"} << "Show Terminal" << all << "Terminal" << "" << false
            << false << MAIN_RESTORED << BAND_BELOW << true << same;
        QTest::newRow("Focus Terminal after ▁")
            << QStringList {"▁ output"} << "Focus Terminal" << all << "Terminal" << "" << false
            << false << MAIN_RESTORED << BAND_BELOW_SMALL << true << same;

        QTest::newRow("⇨ puts the tabs beside the editor")
            << none << "⇨" << all << "Output" << "" << false << false << MAIN_RESTORED
            << BAND_BESIDE << false << same;
        QTest::newRow("▁ beside the editor")
            << QStringList {"⇨"} << "▁ output" << "explorer, editor" << "Output" << "" << false
            << true << MAIN_RESTORED << BAND_BESIDE_SMALL << false << BOTTOM_MINIMIZED;
        // The small share follows the orientation: beside the editor it is 80 of 1200 and not 40
        // of 800.
        QTest::newRow("Show Output beside the editor brings the tabs back small")
            << QStringList {"⇨", "▁ output"} << "Show Output" << all << "Output" << "" << false
            << false << MAIN_RESTORED << BAND_BESIDE_SMALL << false << same;
        QTest::newRow("▢ on the output beside the editor")
            << QStringList {"⇨"} << "▢ output" << "tabs" << "Output" << "output" << false
            << false << BAND_FILLS_WIDTH << BAND_FILLS_HEIGHT << false << same;
        // Changing the orientation also ends the maximised state, and the tabs get the full share
        // for their new place, 360 of 1200.
        QTest::newRow("⇨ while the output is maximised restores beside the editor")
            << QStringList {"▢ output"} << "⇨" << all << "Output" << "" << false << false
            << MAIN_RESTORED << BAND_BESIDE << false << same;
        // clang-format on
    }
    void layout_gestures()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, gesture);
        QFETCH(QString, shown);
        QFETCH(QString, tab);
        QFETCH(QString, maximized);
        QFETCH(bool, explorer_minimized);
        QFETCH(bool, bottom_minimized);
        QFETCH(Sizes, main_sizes);
        QFETCH(Sizes, band_sizes);
        QFETCH(bool, terminal_focused);
        QFETCH(QString, status);

        QVERIFY(show_window());
        MainWindow &window = *_window;
        // The editor page, which the gestures lay out, shows only while a tab is open.
        QVERIFY(perform(window, "untitled tab"));
        // The step's name is passed as the message, so a failure shows which preparation went
        // wrong.
        for (const QString &step : before)
            QVERIFY2(perform(window, step), qPrintable(step));
        window.statusBar()->showMessage(UNCHANGED_STATUS);
        // The keys start elsewhere, so only a gesture that hands them to the terminal puts them
        // there.
        window.menuBar()->setFocus();
        // Some preparing steps focus the terminal themselves. Without this check, a focus left
        // over from them could pass for the work of the gesture.
        QVERIFY(!terminal_view(window)->hasFocus());

        QVERIFY2(perform(window, gesture), qPrintable(gesture));

        QCOMPARE(shown_parts(window), shown);
        QCOMPARE(window.bottom_tabs()->tabText(window.bottom_tabs()->currentIndex()), tab);
        const std::optional<Pane> maximized_pane = window.pane_layout().maximized;
        // No maximised pane is written as an empty string in the table.
        QCOMPARE(maximized_pane ? pane_name(*maximized_pane) : QString(), maximized);
        QCOMPARE(window.pane_layout().explorer_minimized, explorer_minimized);
        QCOMPARE(window.pane_layout().bottom_minimized, bottom_minimized);
        QVERIFY(split_matches(window.main_splitter(), main_sizes));
        // While the inner splitter is hidden, expected_split would ask for 0 and 0, which says
        // nothing about the sizes it will have when shown again.
        if (band_sizes != NOT_CHECKED)
            QVERIFY(split_matches(window.editor_and_band(), band_sizes));
        QCOMPARE(terminal_view(window)->hasFocus(), terminal_focused);
        // A gesture that reports nothing must leave the line set above, which the rows express
        // with UNCHANGED_STATUS.
        QCOMPARE(window.statusBar()->currentMessage(), status);
    }

    void orientation_toggle_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<BandPlace>("place");
        QTest::addColumn<Qt::Orientation>("splitter");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<Sizes>("band_sizes");
        // The glyph and tooltip describe the next click and not the current place: with the tabs
        // beside the editor, the button offers to move them to the bottom.
        QTest::newRow("⇨ moves the tabs beside the editor")
            << 1 << BandPlace::Beside << Qt::Horizontal << "⇦"
            << "Move output to bottom" << BAND_BESIDE;
        QTest::newRow("⇦ moves them back below") << 2 << BandPlace::Below << Qt::Vertical << "⇨"
                                                 << "Move output to the right" << BAND_BELOW;
        // A third click proves that the toggle goes on alternating and that the first move leaves
        // nothing behind that upsets a later one.
        QTest::newRow("⇨ once more") << 3 << BandPlace::Beside << Qt::Horizontal << "⇦"
                                     << "Move output to bottom" << BAND_BESIDE;
    }
    void orientation_toggle()
    {
        QFETCH(int, clicks);
        QFETCH(BandPlace, place);
        QFETCH(Qt::Orientation, splitter);
        QFETCH(QString, glyph);
        QFETCH(QString, tooltip);
        QFETCH(Sizes, band_sizes);

        QVERIFY(show_window());
        MainWindow &window = *_window;
        QVERIFY(perform(window, "untitled tab"));
        for (int i = 0; i < clicks; ++i) {
            window.orientation_button()->click();
            settle();
        }
        QCOMPARE(window.pane_layout().band, place);
        QCOMPARE(window.editor_and_band()->orientation(), splitter);
        QCOMPARE(window.orientation_button()->text(), glyph);
        QCOMPARE(window.orientation_button()->toolTip(), tooltip);
        QCOMPARE(shown_parts(window), QString("explorer, editor, tabs, tab bar"));
        QVERIFY(split_matches(window.main_splitter(), MAIN_RESTORED));
        QVERIFY(split_matches(window.editor_and_band(), band_sizes));
        // The band lies beside the editor exactly when the splitter runs across.
        const QRect editor = window.editor_and_band()->widget(0)->geometry();
        // Both rectangles are relative to the same splitter, so they can be compared directly.
        // QRect's right() and bottom() are the last pixel inside, so a band that follows the
        // editor lies beyond them.
        const QRect band = window.bottom_tabs()->geometry();
        if (splitter == Qt::Horizontal)
            QVERIFY(band.left() >= editor.right());
        else
            QVERIFY(band.top() >= editor.bottom());
    }

    // The explorer keeps 220, and the tabs keep 260 below or 360 beside, at a smaller window size
    // too; the editor takes the difference. At 900 by 600 that leaves 680, 340 and 540.
    void shares_follow_the_window_size()
    {
        QVERIFY(show_window());
        MainWindow &window = *_window;
        window.resize(900, 600);
        settle();
        // Resizing alone lets the splitters stretch their old sizes, so the shares for the new
        // window size are asked for explicitly.
        window.restore_layout();
        settle();
        QVERIFY(split_matches(window.main_splitter(), {220, 680}));
        QVERIFY(split_matches(window.editor_and_band(), {340, 260}));
        // Toggling works out the shares for the current width by itself, so no second
        // restore_layout is needed.
        window.toggle_output_orientation();
        settle();
        QVERIFY(split_matches(window.editor_and_band(), {540, 360}));
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
