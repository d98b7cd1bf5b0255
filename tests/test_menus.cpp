/*
 * Checks a real main window's menus against a hand-written table, then triggers entries and
 * presses their keys to see that they act on the right widgets. The table drives two tests: one
 * compares the order of the menus and the number of entries in each, the other runs once per row
 * and compares a single entry. The remaining tests look entries up by menu title and text, and
 * drive the window through its own signals, actions and key events. Each builds its own window
 * after init() has set up the temporary home and the scripted dialogs, which stand in for the user
 * whenever a question is asked. The window is local to the test, so it is gone before cleanup()
 * drops the home.
 */
#include "app/document_session.h"
#include "app/run_session.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

// A shortcut is portable key-sequence text, one of the toolkit's standard keys, or none.
struct Shortcut
{
    const char *portable = nullptr;
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;

    // The text wins when both fields are set. With neither, UnknownKey has no binding, so the
    // result is an empty sequence, which the tests read as "no shortcut". Standard keys depend on
    // the platform, and the table is built before the application exists, so they are looked up
    // here, when a test asks, and not when the table is filled.
    QKeySequence sequence() const
    {
        return portable ? QKeySequence(portable) : QKeySequence(standard);
    }
};

struct Entry
{
    // Matched against the menu's title character for character, so the ampersand of the mnemonic
    // belongs to it.
    const char *menu;
    const char *text; // nullptr: a separator
    Shortcut shortcut;
    bool checkable = false;
    // The state in a newly built window, before any file runs or pauses; later changes are not
    // covered by the table.
    bool enabled = true;
    // A second key that does the same; the menu shows only the first.
    const char *also = nullptr;
};

const Shortcut NONE;

// The menu bar, menu by menu and entry by entry.
const QList<Entry> MENU_TABLE = {
    {"&File", "New File", {"Ctrl+N"}},
    {"&File", "New Folder", {"Ctrl+Shift+N"}},
    {"&File", "Open File...", {"Ctrl+O"}},
    {"&File", "Open Folder...", {"Ctrl+L"}},
    {"&File", "Close Project", {"Ctrl+P"}},
    {"&File", nullptr, NONE},
    {"&File", "Save", {"Ctrl+S"}},
    {"&File", "Save As...", {"Ctrl+Shift+S"}},
    {"&File", "Close Tab", {"Ctrl+W"}},
    {"&File", nullptr, NONE},
    {"&File", "Exit", {"Ctrl+Q"}},
    {"&Edit", "Undo", {nullptr, QKeySequence::Undo}},
    {"&Edit", "Redo", {"Ctrl+Y"}},
    {"&Edit", nullptr, NONE},
    {"&Edit", "Cut", {nullptr, QKeySequence::Cut}},
    {"&Edit", "Copy", {nullptr, QKeySequence::Copy}},
    {"&Edit", "Paste", {nullptr, QKeySequence::Paste}},
    {"&Edit", nullptr, NONE},
    {"&Edit", "Select All", {nullptr, QKeySequence::SelectAll}},
    {"&Edit", nullptr, NONE},
    {"&Edit", "Find", {"Ctrl+F"}},
    {"&Edit", "Replace", {"Ctrl+H"}},
    {"&Edit", nullptr, NONE},
    // The editor's own keys: shown after a tab, where a menu shows shortcuts, but not bound.
    {"&Edit", "Indent Lines\tTab", NONE},
    {"&Edit", "Dedent Lines\tShift+Tab", NONE},
    {"&Edit", "Toggle Comment", {"Ctrl+/"}},
    {"&Edit", nullptr, NONE},
    {"&Edit", "Go to Line...", {"Ctrl+G"}},
    {"&Edit", "Next Issue", {"F8"}},
    {"&Edit", "Previous Issue", {"Shift+F8"}},
    {"&Run", "Run File", {"Ctrl+R"}, false, true, "F5"},
    {"&Run", "Stop Running", {"Ctrl+."}, false, false, "Shift+F5"},
    {"&Run", "Run File in Shell", {"Ctrl+F5"}},
    {"&Run", "Restart Shell", {"Ctrl+Shift+F5"}},
    {"&Run", nullptr, NONE},
    {"&Run", "Debug File", {"F6"}},
    // Nothing is paused in a new window.
    {"&Run", "Continue", {"F6"}, false, false},
    {"&Run", "Step Over", {"F10"}, false, false},
    {"&Run", "Step Into", {"F11"}, false, false},
    {"&Run", "Step Out", {"Shift+F11"}, false, false},
    {"&Run", nullptr, NONE},
    {"&Run", "Toggle Breakpoint", {"F9"}},
    {"&View", "Show Explorer", NONE},
    {"&View", "Show Output", NONE},
    {"&View", "Show Terminal", {"Ctrl+T"}},
    {"&View", "Show Shell", NONE},
    {"&View", "Show Commands List", NONE, true},
    {"&View", "Restore Layout", {"Ctrl+0"}},
    {"&View", nullptr, NONE},
    {"&View", "Zoom In", {"Ctrl+="}, false, true, "Ctrl++"},
    {"&View", "Zoom Out", {"Ctrl+-"}},
    {"&View", "Reset Zoom", {"Ctrl+Shift+0"}},
    {"&View", nullptr, NONE},
    {"&View", "Next Tab", {"Ctrl+Tab"}, false, true, "Ctrl+PgDown"},
    {"&View", "Previous Tab", {"Ctrl+Shift+Tab"}, false, true, "Ctrl+PgUp"},
    {"&Terminal", "Focus Terminal", NONE},
    {"&Git", "Push (git)", {"Ctrl+Shift+P"}},
    {"&Help", "Update Duvo", {"Ctrl+U"}},
    {"&Help", nullptr, NONE},
    {"&Help", "Keyboard Shortcuts", NONE},
    {"&Help", "About Duvo", NONE},
};

// Gives null when no menu has this exact title, so a renamed menu shows up as a failed check in
// callers that verify the result.
QMenu *menu_titled(MainWindow &window, const QString &title)
{
    for (QAction *action : window.menuBar()->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Looks only at the menu's direct actions and returns the first with this exact text, including
// any tab and key name after it. Null means that the menu or the entry is absent. The action lives
// no longer than the window.
QAction *entry(MainWindow &window, const QString &menu, const QString &text)
{
    QMenu *m = menu_titled(window, menu);
    if (!m)
        return nullptr;
    for (QAction *action : m->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test, and before each row of a test with data. The home has
    // to be in place before the test constructs its window, and a new set of dialogs keeps the
    // counts of questions from carrying over.
    void init()
    {
        _home = std::make_unique<TempHome>();
        _dialogs = ScriptedDialogs::install();
    }
    // Runs after a failed check as well, because a failing QVERIFY or QCOMPARE just returns from
    // the test function.
    void cleanup() { _home.reset(); }

    void menu_bar_holds_the_table_in_order()
    {
        MainWindow window;
        QStringList expected_menus;
        // Collects each menu once, in the order of its first row, which is the order expected in
        // the menu bar.
        for (const Entry &row : MENU_TABLE) {
            if (!expected_menus.contains(row.menu))
                expected_menus.append(row.menu);
        }
        QStringList menus;
        for (QAction *action : window.menuBar()->actions()) {
            QVERIFY(action->menu());
            menus.append(action->text());
            // Every menu carries a mnemonic.
            QVERIFY(action->text().startsWith('&'));
        }
        QCOMPARE(menus, expected_menus);

        for (const QString &menu : expected_menus) {
            // Separators count on both sides: File has nine entries and two separators, so 11
            // actions. This catches an entry added at the end of a menu, which entries() would
            // miss because it looks only at positions the table knows.
            const auto in_menu = std::count_if(MENU_TABLE.begin(), MENU_TABLE.end(),
                                               [&](const Entry &e) { return menu == e.menu; });
            QCOMPARE(menu_titled(window, menu)->actions().size(), in_menu);
        }
    }

    // Qt Test pairs this with entries() by the _data suffix, so the two must be renamed together.
    // Columns are fetched by name and type, and each row must fill them in the order they are
    // added here.
    void entries_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QList<QKeySequence>>("shortcuts");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("enabled");
        QHash<QString, int> positions;
        for (const Entry &row : MENU_TABLE) {
            // A menu not met before starts at 0, and the increment takes effect after the value is
            // read. In File, New File gets 0, the first separator 5 and Save 6.
            const int position = positions[row.menu]++;
            const QString text = row.text ? row.text : QString();
            // Separators have no text, so their position keeps the row names apart: the first one
            // in File becomes "File separator 5".
            const QString name = QString(row.menu).remove('&') + " "
                + (row.text ? text : QString("separator %1").arg(position));
            // The main key comes first, since QAction::shortcut() returns the first of
            // shortcuts(). Run File gives Ctrl+R, F5. An entry without keys gives an empty list,
            // not a list holding one empty sequence.
            QList<QKeySequence> shortcuts;
            if (!row.shortcut.sequence().isEmpty())
                shortcuts.append(row.shortcut.sequence());
            if (row.also)
                shortcuts.append(QKeySequence(row.also));
            QTest::newRow(qPrintable(name))
                << row.menu << position << text << row.shortcut.sequence() << shortcuts
                << row.checkable << row.enabled;
        }
    }
    void entries()
    {
        QFETCH(QString, menu);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QList<QKeySequence>, shortcuts);
        QFETCH(bool, checkable);
        QFETCH(bool, enabled);
        MainWindow window;
        QMenu *m = menu_titled(window, menu);
        QVERIFY(m);
        // The index must exist, as at() does not tolerate one past the end. When a menu is too
        // short, menu_bar_holds_the_table_in_order() reports the difference in numbers.
        QAction *action = m->actions().at(position);
        // A null text in the table arrives here as an empty string and stands for a separator; its
        // remaining columns mean nothing, so the test ends early.
        if (text.isEmpty()) {
            QVERIFY(action->isSeparator());
            return;
        }
        QVERIFY(!action->isSeparator());
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->shortcuts(), shortcuts);
        QCOMPARE(action->isCheckable(), checkable);
        QCOMPARE(action->isEnabled(), enabled);
        // Owned by the window, so the shortcut works wherever the focus is inside it.
        QCOMPARE(action->parent(), &window);
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        // No entry opens a submenu, which entry() relies on, as it does not search below the first
        // level.
        QVERIFY(!action->menu());
    }

    void stop_running_is_the_kept_action()
    {
        MainWindow window;
        // Compares pointers, not texts: the action the window hands out must be the very object in
        // the menu, or enabling one would leave the other as it was.
        QCOMPARE(entry(window, "&Run", "Stop Running"), window.stop_action());
        // Emitting the session's signal by hand puts the window in its running state without
        // starting a program. Both the action and the button have to follow it, in both
        // directions.
        emit window.run_session()->running_changed(true);
        QVERIFY(window.stop_action()->isEnabled());
        QVERIFY(window.stop_button()->isEnabled());
        emit window.run_session()->running_changed(false);
        QVERIFY(!window.stop_action()->isEnabled());
        QVERIFY(!window.stop_button()->isEnabled());
    }

    void welcome_page_names_the_menu_shortcuts()
    {
        MainWindow window;
        const QStringList labels = [&] {
            QStringList texts;
            for (QLabel *label : window.welcome_page()->findChildren<QLabel *>())
                texts.append(label->text());
            return texts;
        }();
        for (const char *text : {"New File", "Open File...", "Open Folder..."}) {
            QAction *action = entry(window, "&File", text);
            QVERIFY(action);
            // Builds the line from the menu's live shortcut, so changing a key in the menu alone
            // makes this fail. Open File... with Ctrl+O must appear as "Ctrl+O    |    Open File",
            // without the dots.
            const QString line
                = action->shortcut().toString() + "    |    " + QString(text).remove("...");
            QVERIFY2(labels.contains(line), qPrintable(line));
        }
    }

    void edit_entries_act_on_the_editor_wherever_the_focus_is()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.open_text(std::nullopt, "value = 1", false);
        window.output_view()->setPlainText("output text");
        // Moves the focus away from the editor on purpose. An entry that acted on the focused
        // widget would now select or change the output text.
        window.output_view()->setFocus();

        entry(window, "&Edit", "Select All")->trigger();
        QCOMPARE(window.current_editor()->textCursor().selectedText(), QString("value = 1"));
        QVERIFY(!window.output_view()->textCursor().hasSelection());

        // Cut depends on the selection left by Select All, and it fills the clipboard that the two
        // pastes below use.
        entry(window, "&Edit", "Cut")->trigger();
        QCOMPARE(window.current_editor()->toPlainText(), QString());
        entry(window, "&Edit", "Paste")->trigger();
        // The second paste gives Undo something to tell apart: one step back must leave one "value
        // = 1", not an empty text, and Redo must bring the second one back.
        entry(window, "&Edit", "Paste")->trigger();
        QCOMPARE(window.current_editor()->toPlainText(), QString("value = 1value = 1"));
        entry(window, "&Edit", "Undo")->trigger();
        QCOMPARE(window.current_editor()->toPlainText(), QString("value = 1"));
        entry(window, "&Edit", "Redo")->trigger();
        QCOMPARE(window.current_editor()->toPlainText(), QString("value = 1value = 1"));
        QCOMPARE(window.output_view()->toPlainText(), QString("output text"));
    }

    void exit_runs_the_close_sequence()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The last argument opens the text as already modified, which is what makes Exit ask.
        window.open_text(std::nullopt, "x = 1", true);

        // The answer has to be scripted before the trigger, because the question is asked and
        // answered before trigger() returns.
        _dialogs->answer_button(QMessageBox::Cancel);
        entry(window, "&File", "Exit")->trigger();
        QVERIFY(window.isVisible());
        QCOMPARE(_dialogs->calls.size(), 1);
        QCOMPARE(_dialogs->last().text,
                 QString("This file has unsaved changes. Save before continuing?"));

        _dialogs->answer_button(QMessageBox::Discard);
        entry(window, "&File", "Exit")->trigger();
        QVERIFY(!window.isVisible());
        // One more call than after the first attempt, so each Exit asked exactly once.
        QCOMPARE(_dialogs->calls.size(), 2);
    }

    void ctrl_q_closes_like_the_close_button()
    {
        MainWindow window;
        window.show();
        window.activateWindow();
        // Window shortcuts are matched only in the active window, so being visible is not enough
        // for the key tests.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.open_text(std::nullopt, QString(), false);
        window.current_editor()->setFocus();
        // Typing marks the document as modified by the ordinary route, where the Exit test opens
        // it that way. The key press below must then lead to a question and leave the window open.
        QTest::keyClicks(window.current_editor(), "x = 1");
        QVERIFY(window.current_editor()->document()->isModified());

        QTest::keyClick(window.current_editor(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(window.isVisible());
        QCOMPARE(_dialogs->calls.size(), 1);
        QCOMPARE(_dialogs->last().kind, QString("question"));
    }

    // The tab entries step through the tabs, wrapping at both ends, and close the current one,
    // from the menu and from each of their keys. An unmodified tab closes without a question.
    void tab_entries_act_on_the_tabs()
    {
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (const char *text : {"a = 1", "b = 2", "c = 3"})
            window.open_text(std::nullopt, text, false);
        DocumentTabs *tabs = window.tabs();
        QCOMPARE(tabs->count(), 3);
        // The tab opened last is the current one, so the steps below start at index 2, and Next
        // Tab wraps to 0 straight away.
        QCOMPARE(tabs->current_index(), 2);

        entry(window, "&View", "Next Tab")->trigger();
        QCOMPARE(tabs->current_index(), 0);
        entry(window, "&View", "Previous Tab")->trigger();
        QCOMPARE(tabs->current_index(), 2);
        entry(window, "&View", "Previous Tab")->trigger();
        QCOMPARE(tabs->current_index(), 1);
        QCOMPARE(window.current_editor()->toPlainText(), QString("b = 2"));

        // The presses form one chain: each starts at the tab the one before reached, and index is
        // where it must end. The menu steps stop at 1, so the first Ctrl+Tab goes to 2 and the
        // second wraps to 0. Reordering the rows changes the expected values. Shift with Tab is
        // delivered as Backtab, hence that key in the third row.
        const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int index;
        } keys[] = {
            {Qt::Key_Tab, Qt::ControlModifier, 2},
            {Qt::Key_Tab, Qt::ControlModifier, 0},
            {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
            {Qt::Key_PageDown, Qt::ControlModifier, 0},
            {Qt::Key_PageUp, Qt::ControlModifier, 2},
            {Qt::Key_PageUp, Qt::ControlModifier, 1},
        };
        for (const auto &press : keys) {
            // Every switch changes the current editor, so the focus is set again before each
            // press.
            window.current_editor()->setFocus();
            QTest::keyClick(window.current_editor(), press.key, press.modifiers);
            QCOMPARE(tabs->current_index(), press.index);
        }
        // The keys moved between tabs and typed nothing.
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY(!tabs->session(i)->is_modified());

        // The chain ended on index 1, so "b = 2" is the tab that goes, and the other two keep
        // their order.
        entry(window, "&File", "Close Tab")->trigger();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->editor(0)->toPlainText(), QString("a = 1"));
        QCOMPARE(tabs->editor(1)->toPlainText(), QString("c = 3"));
        window.current_editor()->setFocus();
        QTest::keyClick(window.current_editor(), Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(tabs->count(), 1);
        QVERIFY(_dialogs->calls.isEmpty());
    }

    // Every key of the new entries reaches its entry from the editor; F5 and Shift+F5 are second
    // keys of Run File and Stop Running, which the menu shows with Ctrl+R and Ctrl+.
    void keys_reach_their_entries_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("text");
        // Keys and modifiers travel as plain integers and are cast back in the test; 0 means no
        // modifier.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("F5 runs") << "&Run"
                                 << "Run File" << int(Qt::Key_F5) << 0;
        QTest::newRow("Ctrl+R runs") << "&Run"
                                     << "Run File" << int(Qt::Key_R) << ctrl;
        QTest::newRow("Shift+F5 stops") << "&Run"
                                        << "Stop Running" << int(Qt::Key_F5) << shift;
        QTest::newRow("Ctrl+F finds") << "&Edit"
                                      << "Find" << int(Qt::Key_F) << ctrl;
        QTest::newRow("Ctrl+H replaces") << "&Edit"
                                         << "Replace" << int(Qt::Key_H) << ctrl;
        QTest::newRow("Ctrl+/ comments") << "&Edit"
                                         << "Toggle Comment" << int(Qt::Key_Slash) << ctrl;
        QTest::newRow("Ctrl+G goes to a line") << "&Edit"
                                               << "Go to Line..." << int(Qt::Key_G) << ctrl;
        QTest::newRow("F8 next issue") << "&Edit"
                                       << "Next Issue" << int(Qt::Key_F8) << 0;
        QTest::newRow("Shift+F8 previous issue") << "&Edit"
                                                 << "Previous Issue" << int(Qt::Key_F8) << shift;
        QTest::newRow("Ctrl+= zooms in") << "&View"
                                         << "Zoom In" << int(Qt::Key_Equal) << ctrl;
        QTest::newRow("Ctrl++ zooms in") << "&View"
                                         << "Zoom In" << int(Qt::Key_Plus) << ctrl;
        QTest::newRow("Ctrl+- zooms out") << "&View"
                                          << "Zoom Out" << int(Qt::Key_Minus) << ctrl;
        QTest::newRow("Ctrl+Shift+0 resets the zoom")
            << "&View"
            << "Reset Zoom" << int(Qt::Key_0) << (ctrl | shift);
        // Guards against the zoom reset taking over the same digit without Shift.
        QTest::newRow("Ctrl+0 stays Restore Layout") << "&View"
                                                     << "Restore Layout" << int(Qt::Key_0) << ctrl;
    }
    void keys_reach_their_entries()
    {
        QFETCH(QString, menu);
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.open_text(std::nullopt, "x = 1\n", false);
        // Stop Running only takes its keys while a program runs.
        emit window.run_session()->running_changed(true);
        QAction *action = entry(window, menu, text);
        QVERIFY(action);
        // Both counts are needed: the wanted action must fire exactly once, and no other action in
        // the window may fire on the same key.
        int triggered = 0;
        QList<int> others;
        // The search is recursive, so it also covers actions owned by widgets deep inside the
        // window. It runs after the tab is opened, so that actions created with the tab are
        // included.
        for (QAction *any : window.findChildren<QAction *>()) {
            connect(any, &QAction::triggered, this, [&, any] {
                if (any == action)
                    ++triggered;
                else
                    others.append(1);
            });
        }
        // Go to Line asks for the line; the scripted answer cancels.
        window.current_editor()->setFocus();
        QTest::keyClick(window.current_editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(triggered, 1);
        QVERIFY(others.isEmpty());
        // Joins key and modifiers into one sequence, F5 with Shift giving Shift+F5, and checks the
        // whole list of shortcuts because the key may be an entry's second one.
        QCOMPARE(action->shortcuts().contains(QKeySequence(key | modifiers)), true);
        emit window.run_session()->running_changed(false);
    }

    // The commands list shows the editor's own keys beside their entries too.
    void commands_list_names_the_editor_keys()
    {
        MainWindow window;
        QStringList lines;
        // Finds labels whether or not they are visible, so the list can be read though the window
        // is never shown.
        for (QLabel *label : window.explorer()->findChildren<QLabel *>())
            lines.append(label->text());
        // The list puts four spaces where the menu text has a tab, and names just the first key:
        // Run File appears with Ctrl+R and not F5.
        for (const char *line : {"Indent Lines    Tab", "Dedent Lines    Shift+Tab",
                                 "Toggle Comment    Ctrl+/", "Run File    Ctrl+R"})
            QVERIFY2(lines.contains(line), line);
    }

    void commands_check_mark_follows_the_explorer()
    {
        MainWindow window;
        QAction *commands = entry(window, "&View", "Show Commands List");
        QVERIFY(commands);
        // No project was restored, so the explorer starts without its commands list.
        QVERIFY(!commands->isChecked());
        // Only the direction from explorer to menu is tested: the signal is emitted by hand and
        // the check mark must follow, with no click on the entry.
        emit window.explorer()->commands_visibility_changed(true);
        QVERIFY(commands->isChecked());
        emit window.explorer()->commands_visibility_changed(false);
        QVERIFY(!commands->isChecked());
    }

private:
    std::unique_ptr<TempHome> _home;
    // Replaced by init() before each test and not deleted by this class. Tests script their
    // answers through it and read back the questions that were asked.
    ScriptedDialogs *_dialogs = nullptr;
};

// Supplies main() with the application object that widgets need. The generated file included below
// it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMenus)
#include "test_menus.moc"
