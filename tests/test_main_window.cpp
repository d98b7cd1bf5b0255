/*
 * Drives a whole MainWindow through its accessors and simulated input, and checks what a user
 * would meet: titles, badges, pages, panes, colours, key focus and closing. Each test that builds
 * a window first creates a TempHome and installs the ScriptedDialogs, so the recent-project path
 * lies in a temporary folder and message boxes are answered and recorded by the script. Text
 * mostly enters through open_text(), which takes an optional path, the text and the modified flag;
 * the results are then read back from the title, the tabs, the explorer or the session. Tests with
 * a matching _data slot run once for each of its rows.
 */
#include "app/recent_project.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "support/window_probe.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"
#include "ui/output/shell_panel.h"
#include "ui/output/terminal.h"
#include "ui/window/document_tabs.h"
#include "ui/window/find_bar.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QTreeView>

namespace {

// A QString and not a bare literal, because two literals cannot be joined with +. An expected
// title such as "main.py    3" becomes "main.py    3 — Duvo".
const QString EM_DASH_SUFFIX = QString(" \u2014 Duvo");
// Marks a row that scripts no dialog answer. It must differ from the real button values:
// QMessageBox::NoButton is 0 and is itself used as an answer below, so 0 would not do.
const int NO_ANSWER = -1;
const QString UNSAVED_QUESTION = "This file has unsaved changes. Save before continuing?";

// Three lines with one misspelt built-in name each, so the live check finds three issues, and the
// same three spans as the check records them.
const char THREE_ISSUES[] = "pritn(1)\nlenn(2)\nrnage(3)\n";
const QList<IssueSpan> THREE_NAME_SPANS = {{1, 0, 5}, {2, 0, 4}, {3, 0, 5}};

// Collects the labels at any depth below the parent, in the order findChildren() returns them, so
// comparing the result with a list checks the order as well as the texts.
QStringList label_texts(QWidget *parent)
{
    QStringList texts;
    for (QLabel *label : parent->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

// The stack of the welcome page and the editor page, first in the band's splitter.
QStackedWidget *page_stack(const MainWindow &window)
{
    // The cast gives null when the splitter's first pane is missing or is another kind of widget.
    // frame_holds_the_panes_in_order() checks for that before it uses the stack.
    return qobject_cast<QStackedWidget *>(window.editor_and_band()->widget(0));
}

// Returns the first button at any depth whose text matches exactly, or null when there is none, so
// that a changed glyph shows up as a failed check in the caller and not as a crash.
QPushButton *button_with_text(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test calls each test slot by itself. No window or home folder is kept in a member, so a test
// starts from objects of its own. What the tests do share is the application, including its style
// sheet, which is why the tests that set the dark sheet clear it again at the end.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Pins the state of a window that was built but neither shown nor given a text, since later
    // tests take this state as their starting point.
    void first_start_state()
    {
        // Comes before the window so that the temporary home exists while the window is
        // constructed, and, because locals are destroyed in reverse order, is still there while
        // the window is torn down.
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        MainWindow window;

        // With no tab open the title and the header label still read Untitled, and the badge is
        // empty rather than "0".
        QCOMPARE(window.windowTitle(), "Untitled" + EM_DASH_SUFFIX);
        QCOMPARE(window.tabs()->file_label()->text(), QString("Untitled"));
        QCOMPARE(window.tabs()->error_badge()->text(), QString());
        QCOMPARE(window.statusBar()->currentMessage(), QString("Ready"));
        QVERIFY(!window.stop_button()->isEnabled());
        QVERIFY(!window.stop_action()->isEnabled());
        QVERIFY(window.welcome_shown());
        QCOMPARE(page_stack(window)->currentWidget(), window.welcome_page());
        // No tab is open, so there is no editor until one is.
        QCOMPARE(window.tabs()->count(), 0);
        QVERIFY(!window.current_editor());
        QVERIFY(!window.current_session());
        QCOMPARE(window.bottom_tabs()->currentWidget(), window.output_container());
        QVERIFY(window.find_bar()->isHidden());
        QCOMPARE(window.size(), QSize(1200, 800));
        QVERIFY(window.parent() == nullptr);
        QVERIFY(!current_path(window));
        QVERIFY(!window.project_folder());
        QVERIFY(!window.pane_layout().maximized);
        QVERIFY(!window.pane_layout().explorer_minimized);
        QVERIFY(!window.pane_layout().bottom_minimized);
        QVERIFY(!window.project_root_permission_granted());
        QCOMPARE(window.pane_layout().band, BandPlace::Below);
        QVERIFY(window.find_bar()->matches().isEmpty());
        // -1 stands for no current match, since 0 would already name the first one.
        QCOMPARE(window.find_bar()->current_index(), -1);
        // The timer runs from the start, before there is a text to save. The interval is in
        // milliseconds, so 10000 is ten seconds.
        QVERIFY(window.autosave_timer()->isActive());
        QCOMPARE(window.autosave_timer()->interval(), 10000);
        QVERIFY(dialogs->calls.isEmpty());
        // Nothing was written into the fresh home folder.
        QVERIFY(!QFile::exists(recent_project_file()));
        // Shows that the check above looked inside the temporary home. Without this, a path
        // pointing to some other folder where the file happens to be absent would pass as well.
        QCOMPARE(recent_project_file(), home.file(".duvo_recent.json"));
    }

    // Compares the widgets by identity from the outside in: the main splitter holds the explorer
    // and a second splitter, and that one holds the page stack above the bottom tabs.
    void frame_holds_the_panes_in_order()
    {
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;

        QCOMPARE(window.centralWidget(), window.main_splitter());
        QCOMPARE(window.main_splitter()->orientation(), Qt::Horizontal);
        QCOMPARE(window.main_splitter()->widget(0), window.explorer());
        QCOMPARE(window.main_splitter()->widget(1), window.editor_and_band());
        QCOMPARE(window.editor_and_band()->orientation(), Qt::Vertical);
        QStackedWidget *stack = page_stack(window);
        // QVERIFY leaves the test when it fails, so the stack is not used below if the cast gave
        // null.
        QVERIFY(stack);
        QCOMPARE(window.editor_and_band()->widget(1), window.bottom_tabs());

        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->widget(0), window.welcome_page());
        QCOMPARE(stack->widget(1), window.editor_page());
        // The page in the stack is the tabs object itself and not a container around it, so the
        // layout examined below belongs to window.tabs().
        QCOMPARE(window.editor_page(), static_cast<QWidget *>(window.tabs()));
        // The editor page top to bottom: the tabs, the header, the bar that reports a change on
        // disk, the find bar, and the current tab's editor.
        window.open_text(std::nullopt, QString(), false);
        // Fetched after open_text(), because there is no current editor to look for until a tab is
        // open.
        QLayout *page = window.editor_page()->layout();
        QCOMPARE(page->count(), 5);
        QCOMPARE(page->itemAt(0)->widget(), window.tabs()->tab_bar());
        QVERIFY(page->itemAt(1)->widget()->isAncestorOf(window.tabs()->file_label()));
        QVERIFY(page->itemAt(1)->widget()->isAncestorOf(window.tabs()->error_badge()));
        QCOMPARE(page->itemAt(2)->widget(), window.tabs()->disk_bar());
        QCOMPARE(page->itemAt(3)->widget(), window.find_bar());
        QVERIFY(window.current_editor());
        // The fifth item is a container that has the editor as its child, so the comparison goes
        // through parentWidget().
        QCOMPARE(window.current_editor()->parentWidget(), page->itemAt(4)->widget());

        // The order matters beyond this test: clicking_the_terminal_tab_moves_the_keys_there()
        // clicks tab 1 for the terminal and tab 0 for the output.
        QCOMPARE(window.bottom_tabs()->count(), 3);
        QCOMPARE(window.bottom_tabs()->tabText(0), QString("Output"));
        QCOMPARE(window.bottom_tabs()->widget(0), window.output_container());
        QCOMPARE(window.bottom_tabs()->tabText(1), QString("Terminal"));
        QCOMPARE(window.bottom_tabs()->widget(1), window.terminal());
        QCOMPARE(window.bottom_tabs()->tabText(2), QString("Shell"));
        QCOMPARE(window.bottom_tabs()->widget(2), static_cast<QWidget *>(window.shell()));
        QLayout *output = window.output_container()->layout();
        QCOMPARE(output->count(), 2);
        QCOMPARE(output->itemAt(1)->widget(), window.output_view());
    }

    void welcome_page_texts()
    {
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        // The whole list is compared at once, so an added, missing or moved label fails as well as
        // a changed text.
        QCOMPARE(label_texts(window.welcome_page()),
                 (QStringList {"Welcome to Duvo",
                               "A simple and lightweight Python Development Environment",
                               "Get Started with these commands", "Ctrl+N    |    New File",
                               "Ctrl+O    |    Open File", "Ctrl+L    |    Open Folder",
                               "Enjoy using Duvo. Happy coding!"}));
        for (QLabel *label : window.welcome_page()->findChildren<QLabel *>())
            QCOMPARE(label->alignment(), Qt::AlignCenter);
    }

    // One row for each button. Stop is the exception twice over: it starts disabled because no
    // program is running yet, and it is not held to the fixed width.
    void output_title_row_buttons_data()
    {
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("fixed_width");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("stop") << "⏹"
                              << "Stop the running Python program" << false << false;
        QTest::newRow("minimise") << "▁"
                                  << "Minimize output and terminal" << true << true;
        QTest::newRow("maximise") << "▢"
                                  << "Maximize or restore output" << true << true;
        QTest::newRow("orientation") << "⇨"
                                     << "Move output to the right" << true << true;
    }
    void output_title_row_buttons()
    {
        QFETCH(QString, glyph);
        QFETCH(QString, tooltip);
        QFETCH(bool, fixed_width);
        QFETCH(bool, enabled);
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        QPushButton *button = button_with_text(window.output_container(), glyph);
        QVERIFY(button);
        QCOMPARE(button->toolTip(), tooltip);
        QCOMPARE(button->isEnabled(), enabled);
        // space_presses_no_pane_button() recognises the pane buttons by the beginning of this
        // style, so a change to it has to be made there too.
        QCOMPARE(button->styleSheet(), QString("border: none; min-height: 24px;"));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        // Fixed means that minimum and maximum are both 32, which leaves the layout no choice. The
        // comparison works both ways: the stop button's row fails if that button is fixed at 32.
        QCOMPARE(button->minimumWidth() == 32 && button->maximumWidth() == 32, fixed_width);
    }

    // The star depends on the modified flag alone, while the count needs both issues and a path.
    // The label carries neither of them, and the badge carries just the count. An empty path in a
    // row means that the text has no file.
    void title_shows_star_name_and_count_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("issues");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("badge");
        QTest::newRow("modified file with three issues")
            << "/work/demo/main.py" << true << true << "*main.py    3"
            << "main.py"
            << "3";
        QTest::newRow("saved file with three issues")
            << "/work/demo/main.py" << false << true << "main.py    3"
            << "main.py"
            << "3";
        QTest::newRow("modified file without issues")
            << "/work/demo/main.py" << true << false << "*main.py"
            << "main.py"
            << "";
        // The text does contain three issues here, and the test body confirms that the check finds
        // them; the missing path alone keeps the count out of the title and the badge.
        QTest::newRow("untitled buffer shows no count") << "" << true << true << "*Untitled"
                                                        << "Untitled"
                                                        << "";
        QTest::newRow("saved untitled buffer") << "" << false << false << "Untitled"
                                               << "Untitled"
                                               << "";
    }
    void title_shows_star_name_and_count()
    {
        QFETCH(QString, path);
        QFETCH(bool, modified);
        QFETCH(bool, issues);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, badge);
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;

        // The text is handed over directly and no file is written, so the path serves only as a
        // name. The empty string is turned into nullopt, which is how open_text() is told that
        // there is no file.
        window.open_text(path.isEmpty() ? std::nullopt : std::optional<QString>(path),
                         issues ? THREE_ISSUES : "x = 1\n", modified);
        // The live check of the text found exactly the three misspelt names.
        CodeEditor *editor = window.current_editor();
        // Issues are kept in separate lists by kind. With these two empty, the 3 in the title can
        // come only from the name errors.
        QVERIFY(editor->_syntax_errors.isEmpty());
        QVERIFY(editor->_keyword_errors.isEmpty());
        QCOMPARE(editor->_name_errors, issues ? THREE_NAME_SPANS : QList<IssueSpan> {});
        QCOMPARE(editor->document()->isModified(), modified);

        QCOMPARE(window.windowTitle(), title + EM_DASH_SUFFIX);
        QCOMPARE(window.tabs()->file_label()->text(), label);
        QCOMPARE(window.tabs()->error_badge()->text(), badge);
    }

    void modification_flag_refreshes_title()
    {
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        window.open_text(QString("/work/demo/app.py"), QString(), false);
        QCOMPARE(window.windowTitle(), "app.py" + EM_DASH_SUFFIX);
        window.current_editor()->setFocus();
        QTest::keyClicks(window.current_editor(), "x = 1");
        QCOMPARE(window.windowTitle(), "*app.py" + EM_DASH_SUFFIX);
        // Nothing is saved here. Clearing the document's flag by hand must be enough to drop the
        // star, which shows that the title follows the flag itself and not the act of saving.
        window.current_editor()->document()->setModified(false);
        QCOMPARE(window.windowTitle(), "app.py" + EM_DASH_SUFFIX);
    }

    // Every check publishes one result; the title, the header badge and the explorer badge show
    // its count only for a text that has a file.
    void check_result_updates_badge_only_for_a_file()
    {
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        const QString path = "/work/demo/main.py";
        DocumentSession *session = window.open_text(std::nullopt, THREE_ISSUES, false);
        QCOMPARE(session->issue_count(), 3);

        // An untitled text: the count shows nowhere.
        QCOMPARE(window.windowTitle(), "Untitled" + EM_DASH_SUFFIX);
        QCOMPARE(window.tabs()->error_badge()->text(), QString());
        // Asks about the path that the text gets further down, to show that the explorer has no
        // count for it beforehand.
        QCOMPARE(window.explorer()->error_count(path), 0);

        // The text stays as it is, so setting the path must by itself bring out the count of 3 in
        // all three places. It does not mark the text as modified either: the title gains no star.
        session->set_path(path);
        QCOMPARE(window.windowTitle(), "main.py    3" + EM_DASH_SUFFIX);
        QCOMPARE(window.tabs()->error_badge()->text(), QString("3"));
        QCOMPARE(window.explorer()->error_count(path), 3);

        // A fixed name is checked again at once, and every indicator follows that one result.
        QTextCursor cursor(session->document());
        cursor.movePosition(QTextCursor::NextBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText("len(2)");
        // No event loop runs between the edit and this line, so the check has to finish within the
        // edit. One put off to a timer would still report 3 here.
        QCOMPARE(session->issue_count(), 2);
        QCOMPARE(window.windowTitle(), "*main.py    2" + EM_DASH_SUFFIX);
        QCOMPARE(window.tabs()->error_badge()->text(), QString("2"));
        QCOMPARE(window.explorer()->error_count(path), 2);
    }

    // A question is expected exactly when the text is modified, and of the answers tried only
    // Discard then lets the window close.
    void close_sequence_answers_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("questions");
        QTest::newRow("unmodified closes without a question") << false << NO_ANSWER << true << 0;
        QTest::newRow("Cancel keeps the window") << true << int(QMessageBox::Cancel) << false << 1;
        QTest::newRow("closing the box counts as Cancel")
            << true << int(QMessageBox::NoButton) << false << 1;
        QTest::newRow("Discard closes") << true << int(QMessageBox::Discard) << true << 1;
        // An untitled text: Save asks for a name, and a cancelled Save As keeps the window.
        QTest::newRow("Save that is not done keeps the window")
            << true << int(QMessageBox::Save) << false << 1;
    }
    void close_sequence_answers()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(int, questions);
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        MainWindow window;
        // The window has to be visible beforehand, or isVisible() would be false below whatever
        // close() had done.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.open_text(std::nullopt, "print('hi')\n", modified);
        if (answer != NO_ANSWER)
            dialogs->answer_button(QMessageBox::StandardButton(answer));

        // close() returns false when the window refuses its close event, so the return value and
        // the visibility must tell the same story.
        QCOMPARE(window.close(), closes);
        QCOMPARE(window.isVisible(), !closes);

        // Counts only the questions, each comparison adding 1 or 0, because in the Save row the
        // request for a file name may be recorded among the calls too.
        int asked = 0;
        for (const ScriptedDialogs::Call &call : dialogs->calls)
            asked += call.kind == "question";
        QCOMPARE(asked, questions);
        // first() must not be called on an empty list. In rows that expect a question, the
        // comparison above has already ended the test if none was asked.
        if (questions > 0) {
            const ScriptedDialogs::Call &first = dialogs->calls.first();
            QCOMPARE(first.kind, QString("question"));
            QCOMPARE(first.title, QString("Duvo"));
            QCOMPARE(first.text, UNSAVED_QUESTION);
            QCOMPARE(first.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        }
        // Nothing that the window was not asked to keep reaches the home folder.
        QVERIFY(!QFile::exists(recent_project_file()));
    }

    // The first home is gone before the second is created, and the path must then name the second.
    // That rules out working the path out once and keeping it for the life of the program.
    void recent_project_file_follows_home()
    {
        QString first;
        {
            TempHome home;
            first = recent_project_file();
            QCOMPARE(first, home.file(".duvo_recent.json"));
        }
        TempHome other;
        QVERIFY(recent_project_file() != first);
        QCOMPARE(recent_project_file(), other.file(".duvo_recent.json"));
    }

    // The editor page shows while a tab is open; closing the last tab brings the welcome page
    // back, and without a tab no layout operation shows an editor page.
    void opening_and_closing_tabs_switch_pages()
    {
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        window.restore_layout();
        QVERIFY(window.welcome_shown());

        window.open_text(QString("/work/demo/main.py"), QString(), false);
        QVERIFY(!window.welcome_shown());
        QCOMPARE(page_stack(window)->currentWidget(), window.editor_page());
        QCOMPARE(window.windowTitle(), "main.py" + EM_DASH_SUFFIX);

        // The text is unmodified, so no answer is scripted and the tab is expected to close
        // straight away.
        QVERIFY(window.close_current_tab());
        QVERIFY(window.welcome_shown());
        QCOMPARE(page_stack(window)->currentWidget(), window.welcome_page());
        QCOMPARE(window.windowTitle(), "Untitled" + EM_DASH_SUFFIX);
        // Repeated because a tab has been open in the meantime: restoring the layout must not
        // bring back the editor page that was shown before.
        window.restore_layout();
        QVERIFY(window.welcome_shown());
    }

    // The outcome of the last action stays in the status line while the user looks through the
    // menus: their entries carry no status tips that could replace it.
    void browsing_the_menus_keeps_the_status_message()
    {
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        window.statusBar()->showMessage("Saved /somewhere/main.py");
        int entries = 0;
        for (QAction *top : window.menuBar()->actions()) {
            for (QAction *entry : top->menu()->actions()) {
                // Sends the entry's status tip to the window as an event, as pointing at the entry
                // would, without having to open the menu.
                entry->showStatusText(&window);
                ++entries;
            }
        }
        // Without this, empty menus would let the test pass without having tried a single entry.
        QVERIFY(entries > 0);
        QCOMPARE(window.statusBar()->currentMessage(), QString("Saved /somewhere/main.py"));
    }

    // The dark sheet colours text for every state; what cannot be used must still look greyed
    // out: ⏹ before a run, and a file in the explorer that matches none of its name filters.
    void disabled_things_look_disabled()
    {
        TempHome home;
        ScriptedDialogs::install();
        // The sheet applies to the whole application. The inner block destroys the window before
        // the sheet is cleared, and clearing it keeps the dark colours out of the tests that
        // follow.
        qApp->setStyleSheet(DARK_STYLESHEET);
        {
            MainWindow window;
            window.show();
            // A widget takes the sheet's colours into its palette when it is polished, which has
            // happened by the time it is shown, so the palettes are read only after this wait.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QPalette button = window.stop_button()->palette();
            QVERIFY(!window.stop_button()->isEnabled());
            QCOMPARE(button.color(QPalette::Active, QPalette::ButtonText).name(),
                     QString("#d4d4d4"));
            // Only a difference from the enabled colour is required, so the shade of grey can
            // change without touching the test.
            QVERIFY(button.color(QPalette::Disabled, QPalette::ButtonText).name() != "#d4d4d4");
            const QPalette tree = window.explorer()->findChild<QTreeView *>()->palette();
            QCOMPARE(tree.color(QPalette::Active, QPalette::Text).name(), QString("#d4d4d4"));
            QVERIFY(tree.color(QPalette::Disabled, QPalette::Text).name() != "#d4d4d4");
        }
        qApp->setStyleSheet(QString());
    }

    // Scroll bars and the status bar's size grip take the dark look too, instead of the light
    // frames the toolkit draws for them under a partial style sheet.
    void scroll_bars_and_size_grip_are_dark()
    {
        TempHome home;
        ScriptedDialogs::install();
        qApp->setStyleSheet(DARK_STYLESHEET);
        {
            MainWindow window;
            // The 300 lines overflow the editor's height and the 400 characters of the last line
            // its width, so both scroll bars are needed and can be grabbed.
            window.open_text(std::nullopt, QString("x = 1\n").repeated(300) + QString(400, 'y'),
                             false);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QList<QScrollBar *> bars = {window.current_editor()->verticalScrollBar(),
                                              window.current_editor()->horizontalScrollBar()};
            for (QScrollBar *bar : bars) {
                QVERIFY(bar->isVisible());
                const QImage image = bar->grab().toImage();
                // Keeps the brightest pixel of the whole bar on a scale from 0 to 255. Taking the
                // maximum and not an average means that even a one-pixel light frame goes over the
                // limit of 0x80, which is 128.
                int lightest = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x)
                        lightest = std::max(lightest, qGray(image.pixel(x, y)));
                }
                QVERIFY(lightest < 0x80);
            }
            // The grip sits in the status bar's corner and shares its colour.
            auto *grip = window.statusBar()->findChild<QSizeGrip *>();
            QVERIFY(grip && grip->isVisible());
            const QImage corner = grip->grab().toImage();
            QCOMPARE(corner.pixelColor(corner.width() / 2, corner.height() / 2).name(),
                     QString("#2d2d2d"));
        }
        qApp->setStyleSheet(QString());
    }

    // At a first start the welcome page takes no keys. The pane buttons are for the mouse, so a
    // Space typed then (or after a dialog closed) presses none of them.
    void space_presses_no_pane_button()
    {
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // There may be no focus widget at this point. The key is then sent to the window itself,
        // which is where Qt delivers keys when nothing has the focus.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_Space);
        QVERIFY(!window.pane_layout().explorer_minimized);
        QVERIFY(!window.pane_layout().bottom_minimized);
        QVERIFY(!window.pane_layout().maximized);
        QVERIFY(window.explorer()->isVisible());
        QVERIFY(window.bottom_tabs()->isVisible());
        // NoFocus keeps both the Tab key and a mouse click from giving a button the focus, so a
        // Space typed later cannot reach it. The style prefix picks out the pane buttons and
        // leaves others, which may take keys, alone.
        for (QPushButton *button : window.findChildren<QPushButton *>()) {
            if (button->styleSheet().startsWith("border: none; min-height:"))
                QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
    }

    // A click on the Terminal tab while the editor has the keys: what is typed next goes to the
    // terminal's input, not into the code.
    void clicking_the_terminal_tab_moves_the_keys_there()
    {
        TempHome home;
        ScriptedDialogs::install();
        const QString path = home.file("main.py");
        // A real file is needed here because open_file() is given only a path, unlike open_text(),
        // which is given the text.
        write_bytes(path, "x = 1\n");
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(window.open_file(path));
        window.current_editor()->setFocus();
        // Focus may arrive only after some events have been processed, so the check is repeated
        // while the event loop runs. It also needs the window to be active, hence the wait above.
        QTRY_VERIFY(window.current_editor()->hasFocus());

        QTabBar *bar = window.bottom_tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(window.bottom_tabs()->currentWidget(), window.terminal());
        // isAncestorOf() is false for the widget itself, so the focus has to reach a widget inside
        // the terminal and not merely the terminal page.
        QTRY_VERIFY(window.terminal()->isAncestorOf(QApplication::focusWidget()));
        // The keys go to whichever widget has the focus. Had it stayed in the editor, "ls" would
        // turn up in the code and the comparison below would fail.
        QTest::keyClicks(QApplication::focusWidget(), "ls");
        QCOMPARE(window.current_editor()->toPlainText(), QString("x = 1\n"));
        // The Output tab has nothing to type into: the keys stay where they are.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(window.bottom_tabs()->currentIndex(), 0);
    }
};

// Creates the QApplication that the widgets and qApp need, then runs the slots. The moc output is
// included afterwards because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
