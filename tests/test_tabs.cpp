/*
 * Exercises the tabs of a real main window over files in a temporary home: separate histories and
 * analysis results, shortcuts, changes made on disk by others, renames, restoring the last project
 * and the window's size. Most tests build a Desk, open files through the window, and then compare
 * what the tab bar, the document sessions, the explorer and the disk report. Outside changes are
 * noticed through the event loop, so those tests poll for the new state before checking the rest.
 * A new MainWindow reads the remembered state while it is constructed, so whatever it should find
 * has to be written before that.
 */
#include "app/document_session.h"
#include "app/recent_project.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "support/window_probe.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QDir>

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <sys/stat.h>

namespace {

constexpr int TIMEOUT_MS = 5000;
const QString TITLE_SUFFIX = QStringLiteral(" \u2014 Duvo");

// A window over a fresh home folder with a project of three files.
struct Desk
{
    // The home comes first because the paths below are built from it and the window reads its
    // state there. The window is declared last, so it is destroyed before the folder is.
    TempHome home;
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    QString project = home.file("proj");
    QString a = project + "/a.py";
    QString b = project + "/b.py";
    QString c = project + "/c.py";
    // A pointer, so that the window can be made after the files are written, and destroyed in the
    // middle of a test.
    std::unique_ptr<MainWindow> window;

    Desk()
    {
        write_bytes(a, "x = 1\n");
        // The misspelt call gives b.py its one issue. The other two files start without any, so
        // the counts in the tests can be told apart.
        write_bytes(b, "pritn(2)\n");
        write_bytes(c, "y = 3\nz = 4\n");
        window = std::make_unique<MainWindow>();
    }
    DocumentTabs *tabs() const { return window->tabs(); }
    // Looked up on each call, since an index changes when tabs are moved or closed.
    int index_of(const QString &path) const { return tabs()->index_of_path(path); }
    CodeEditor *editor_of(const QString &path) const { return tabs()->editor(index_of(path)); }
    DocumentSession *session_of(const QString &path) const
    {
        return tabs()->session(index_of(path));
    }
    // Brings the tab to the front and appends through the editor, so the text becomes an undoable
    // change that marks the document modified, unlike a write to the file. The tab stays current
    // afterwards.
    void type_into(const QString &path, const QString &text)
    {
        tabs()->set_current_index(index_of(path));
        window->current_editor()->moveCursor(QTextCursor::End);
        window->current_editor()->insertPlainText(text);
    }
};

} // namespace

class TestTabs : public QObject
{
    Q_OBJECT
private slots:
    void each_tab_keeps_its_history_cursor_and_result()
    {
        Desk desk;
        for (const QString &path : {desk.a, desk.b, desk.c})
            QVERIFY(desk.window->open_file(path));
        QCOMPARE(desk.tabs()->count(), 3);
        // The unknown name "lenn" gives a.py an issue, while the comment typed into c.py adds
        // none.
        desk.type_into(desk.a, "lenn\n");
        desk.type_into(desk.c, "# note\n");
        CodeEditor *c_editor = desk.editor_of(desk.c);
        // Block 1 is the second line, "z = 4"; two steps to the right put the cursor before the
        // "=". Leaving the tab and coming back must keep exactly this place.
        QTextCursor place(c_editor->document()->findBlockByNumber(1));
        place.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
        c_editor->setTextCursor(place);

        desk.tabs()->set_current_index(desk.index_of(desk.b));
        desk.tabs()->set_current_index(desk.index_of(desk.c));
        QCOMPARE(desk.window->current_editor(), c_editor);
        QCOMPARE(c_editor->textCursor().blockNumber(), 1);
        QCOMPARE(c_editor->textCursor().positionInBlock(), 2);

        // Undo in one tab leaves the others' texts and histories alone.
        c_editor->undo();
        QCOMPARE(desk.session_of(desk.c)->exact_text(), QString("y = 3\nz = 4\n"));
        QCOMPARE(desk.session_of(desk.a)->exact_text(), QString("x = 1\nlenn\n"));
        QVERIFY(desk.editor_of(desk.a)->document()->isUndoAvailable());
        // Nothing was typed into b.py, so an entry here would mean that the tabs share an undo
        // history.
        QVERIFY(!desk.editor_of(desk.b)->document()->isUndoAvailable());

        // Each result is the tab's own: a.py and b.py have one issue each, c.py none.
        QCOMPARE(desk.session_of(desk.a)->issue_count(), 1);
        QCOMPARE(desk.session_of(desk.b)->issue_count(), 1);
        QCOMPARE(desk.session_of(desk.c)->issue_count(), 0);
        // The explorer keeps its counts by path, and they must agree with those of the sessions.
        QCOMPARE(desk.window->explorer()->error_count(desk.a), 1);
        QCOMPARE(desk.window->explorer()->error_count(desk.b), 1);
        QCOMPARE(desk.window->explorer()->error_count(desk.c), 0);

        // Tab texts: name, "*" while modified, the issue count.
        QCOMPARE(desk.tabs()->tab_bar()->tabText(desk.index_of(desk.a)), QString("a.py*  1"));
        QCOMPARE(desk.tabs()->tab_bar()->tabText(desk.index_of(desk.b)), QString("b.py  1"));
        QCOMPARE(desk.tabs()->tab_bar()->tabToolTip(desk.index_of(desk.b)), desk.b);
        desk.tabs()->set_current_index(desk.index_of(desk.b));
        // The title puts four spaces before the count, the tab text only two.
        QCOMPARE(desk.window->windowTitle(), "b.py    1" + TITLE_SUFFIX);
        QCOMPARE(desk.tabs()->error_badge()->text(), QString("1"));
        QCOMPARE(desk.tabs()->file_label()->text(), QString("b.py"));
    }

    void the_tab_shortcuts_step_and_wrap_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("delta");
        QTest::newRow("Ctrl+Tab") << "Ctrl+Tab" << 1;
        QTest::newRow("Ctrl+PgDown") << "Ctrl+PgDown" << 1;
        QTest::newRow("Ctrl+Shift+Tab") << "Ctrl+Shift+Tab" << -1;
        QTest::newRow("Ctrl+PgUp") << "Ctrl+PgUp" << -1;
    }
    void the_tab_shortcuts_step_and_wrap()
    {
        QFETCH(QString, keys);
        QFETCH(int, delta);
        Desk desk;
        for (const QString &path : {desk.a, desk.b, desk.c})
            desk.window->open_file(path);
        desk.window->show();
        desk.window->activateWindow();
        // Key sequences reach the window's shortcuts only while it is active, so being shown is
        // not enough.
        QVERIFY(QTest::qWaitForWindowActive(desk.window.get()));
        desk.tabs()->set_current_index(0);
        const QKeySequence sequence(keys);
        QTest::keySequence(desk.window.get(), sequence);
        // Adding 3 keeps the result from going negative: forward from tab 0 gives 4 % 3 = 1,
        // backward gives 2 % 3 = 2, which is the wrap to the last tab.
        QCOMPARE(desk.tabs()->current_index(), (3 + delta) % 3);
        QTest::keySequence(desk.window.get(), sequence);
        QTest::keySequence(desk.window.get(), sequence);
        // Three steps in one direction visit all three tabs and end at the first: 0, 1, 2, 0 or 0,
        // 2, 1, 0.
        QCOMPARE(desk.tabs()->current_index(), 0);

        // Ctrl+W closes the current tab.
        QTest::keySequence(desk.window.get(), QKeySequence("Ctrl+W"));
        QCOMPARE(desk.tabs()->count(), 2);
    }

    void a_remembered_project_brings_back_every_tab_and_the_current_one()
    {
        Desk desk;
        desk.window->open_project(desk.project);
        for (const QString &path : {desk.a, desk.b, desk.c})
            desk.window->open_file(path);
        desk.tabs()->set_current_index(desk.index_of(desk.b));
        // The window is closed and destroyed before the record is read, so the checks see what is
        // left for the next start and not the state of a live window.
        QVERIFY(desk.window->close());
        desk.window.reset();

        const std::optional<RememberedProject> remembered = read_recent_project();
        QVERIFY(remembered);
        // The files are in tab order, and the current one is kept apart from them, so b.py can be
        // in front without being moved.
        QCOMPARE(remembered->files, (QStringList {desk.a, desk.b, desk.c}));
        QCOMPARE(remembered->current, std::optional<QString>(desk.b));

        // Nothing is opened by hand here; the constructor alone must bring back the project, its
        // tabs and the current file.
        MainWindow next;
        QCOMPARE(next.project_folder(), std::optional<QString>(desk.project));
        QCOMPARE(next.tabs()->count(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(next.tabs()->session(i)->path(), std::optional<QString>(remembered->files[i]));
        QCOMPARE(current_path(next), std::optional<QString>(desk.b));
        QVERIFY(!next.welcome_shown());
    }

    void a_remembered_project_of_one_file_still_loads()
    {
        Desk desk;
        // This form of the record names a single "file" and has no list. It is written after the
        // desk's own window was built, so only the second window reads it.
        write_bytes(recent_project_file(),
                    "{\"project\": \"" + desk.project.toUtf8() + "\", \"file\": \""
                        + desk.c.toUtf8() + "\"}");
        MainWindow window;
        QCOMPARE(window.tabs()->count(), 1);
        QCOMPARE(current_path(window), std::optional<QString>(desk.c));
        QCOMPARE(window.current_editor()->exact_text(), QString("y = 3\nz = 4\n"));
    }

    void an_unmodified_tab_reloads_after_an_outside_change()
    {
        Desk desk;
        desk.window->open_file(desk.c);
        CodeEditor *editor = desk.window->current_editor();
        QTextCursor place(editor->document()->findBlockByNumber(1));
        // Column 3 of the second line also exists in the new text, "z = 40", so the cursor can be
        // expected at the same line and column after the reload.
        place.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        editor->setTextCursor(place);

        write_bytes(desk.c, "y = 30\nz = 40\nw = 50\n");
        // The change is noticed only while events are processed, so the text is polled for instead
        // of being compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), QString("y = 30\nz = 40\nw = 50\n"),
                                  TIMEOUT_MS);
        QVERIFY(desk.dialogs->calls.isEmpty());
        QVERIFY(!editor->document()->isModified());
        QCOMPARE(editor->textCursor().blockNumber(), 1);
        QCOMPARE(editor->textCursor().positionInBlock(), 3);
        QVERIFY(!desk.tabs()->disk_bar()->isVisibleTo(desk.window.get()));
    }

    void a_modified_tab_shows_the_bar_and_save_asks()
    {
        Desk desk;
        desk.window->open_file(desk.c);
        desk.type_into(desk.c, "mine = 1\n");
        write_bytes(desk.c, "theirs = 1\n");
        // Saving before the change has been noticed would test something else, so the session must
        // report it first.
        QTRY_VERIFY_WITH_TIMEOUT(desk.session_of(desk.c)->disk_changed(), TIMEOUT_MS);
        QVERIFY(desk.tabs()->disk_bar()->isVisibleTo(desk.window.get()));
        // A modified tab keeps the user's text; the newer text on disk is only announced by the
        // bar.
        QCOMPARE(desk.window->current_editor()->exact_text(), QString("y = 3\nz = 4\nmine = 1\n"));

        // Cancel keeps the newer disk text.
        desk.dialogs->answer_button(QMessageBox::Cancel);
        QVERIFY(!desk.window->save_file());
        QCOMPARE(desk.dialogs->last().kind, QString("question"));
        QVERIFY(desk.dialogs->last().text.contains(desk.c));
        QCOMPARE(file_bytes(desk.c), QByteArray("theirs = 1\n"));

        // The second attempt is asked again, since cancelling left the conflict as it was. Save
        // then replaces "theirs" with the editor's text and ends the conflict.
        desk.dialogs->answer_button(QMessageBox::Save);
        QVERIFY(desk.window->save_file());
        QCOMPARE(file_bytes(desk.c), QByteArray("y = 3\nz = 4\nmine = 1\n"));
        QVERIFY(!desk.session_of(desk.c)->disk_changed());
        QVERIFY(!desk.tabs()->disk_bar()->isVisibleTo(desk.window.get()));
    }

    void reload_from_the_bar_takes_the_disk_text()
    {
        Desk desk;
        desk.window->open_file(desk.c);
        desk.type_into(desk.c, "mine = 1\n");
        write_bytes(desk.c, "theirs = 1\n");
        QTRY_VERIFY_WITH_TIMEOUT(desk.session_of(desk.c)->disk_changed(), TIMEOUT_MS);
        // Calls the session directly instead of clicking in the bar. The typed line is given up,
        // and the bar must disappear with the conflict.
        QVERIFY(desk.session_of(desk.c)->reload());
        QCOMPARE(desk.window->current_editor()->exact_text(), QString("theirs = 1\n"));
        QVERIFY(!desk.session_of(desk.c)->is_modified());
        QVERIFY(!desk.tabs()->disk_bar()->isVisibleTo(desk.window.get()));
    }

    void a_deleted_file_marks_its_tab_and_save_writes_it_again()
    {
        Desk desk;
        desk.window->open_file(desk.c);
        QVERIFY(QFile::remove(desk.c));
        QTRY_VERIFY_WITH_TIMEOUT(desk.session_of(desk.c)->is_gone(), TIMEOUT_MS);
        QCOMPARE(desk.tabs()->tab_bar()->tabText(desk.index_of(desk.c)), QString("c.py (deleted)"));
        // The document is not modified, yet saving has to write it, because the editor holds the
        // only remaining copy.
        QVERIFY(desk.window->save_file());
        QCOMPARE(file_bytes(desk.c), QByteArray("y = 3\nz = 4\n"));
        QVERIFY(!desk.session_of(desk.c)->is_gone());
    }

    void rename_through_the_explorer_moves_the_tab()
    {
        Desk desk;
        desk.window->open_project(desk.project);
        desk.window->open_file(desk.c);
        // Typed before the rename and not saved, so the edit has to move to the new path together
        // with the tab.
        desk.type_into(desk.c, "more = 1\n");
        const QString renamed = desk.project + "/renamed.py";
        QVERIFY(QFile::rename(desk.c, renamed));
        // The file is renamed behind the explorer's back, so its signal is sent by hand, after the
        // disk already has the new name.
        emit desk.window->explorer()->entry_renamed(desk.c, renamed);

        QCOMPARE(current_path(*desk.window), std::optional<QString>(renamed));
        QVERIFY(desk.window->save_file());
        // Saving must go to the new path; a tab still tied to the old one would bring c.py back.
        QVERIFY(!QFileInfo::exists(desk.c));
        QCOMPARE(file_bytes(renamed), QByteArray("y = 3\nz = 4\nmore = 1\n"));
        QCOMPARE(read_recent_project()->files, QStringList {renamed});
    }

    void a_renamed_folder_moves_the_tabs_below_it()
    {
        Desk desk;
        const QString folder = desk.project + "/pkg";
        const QString inner = folder + "/mod.py";
        write_bytes(inner, "m = 1\n");
        desk.window->open_file(inner);
        const QString moved = desk.project + "/lib";
        QVERIFY(QDir().rename(folder, moved));
        // The signal names only the folder. The tab's path starts with it, so that part is
        // replaced: pkg/mod.py becomes lib/mod.py. The file must not count as deleted just because
        // its old path is gone.
        emit desk.window->explorer()->entry_renamed(folder, moved);
        QCOMPARE(current_path(*desk.window), std::optional<QString>(moved + "/mod.py"));
        QVERIFY(!desk.session_of(moved + "/mod.py")->is_gone());
    }

    void the_command_line_opens_a_folder_and_files()
    {
        Desk desk;
        const QString missing = desk.project + "/missing.py";
        // The folder comes last and with a trailing slash, yet it becomes the project without the
        // slash. The missing file gets no tab and is not created, which leaves two tabs.
        desk.window->open_paths({desk.a, desk.b, missing, desk.project + "/"});
        QCOMPARE(desk.window->project_folder(), std::optional<QString>(desk.project));
        QCOMPARE(desk.tabs()->count(), 2);
        QCOMPARE(desk.tabs()->session(0)->path(), std::optional<QString>(desk.a));
        QCOMPARE(desk.tabs()->session(1)->path(), std::optional<QString>(desk.b));
        QVERIFY(!QFileInfo::exists(missing));
    }

    void a_dragged_tab_keeps_its_document()
    {
        Desk desk;
        for (const QString &path : {desk.a, desk.b, desk.c})
            desk.window->open_file(path);
        // The order a, b, c becomes b, c, a. The sessions must follow the tabs, or index 2 would
        // still give the document of c.py.
        desk.tabs()->tab_bar()->moveTab(0, 2);
        QCOMPARE(desk.tabs()->session(2)->path(), std::optional<QString>(desk.a));
        QCOMPARE(desk.tabs()->tab_bar()->tabText(2), QString("a.py"));
        desk.tabs()->set_current_index(2);
        QCOMPARE(current_path(*desk.window), std::optional<QString>(desk.a));
        QCOMPARE(desk.window->current_editor()->exact_text(), QString("x = 1\n"));
    }

    // Warnings count after the issues everywhere the counts show, and never in Run File's report.
    void warnings_are_counted_after_the_issues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("counts");
        QTest::newRow("none") << "x = 1\nprint(x)\n"
                              << "";
        QTest::newRow("issues only") << "pritn(1)\n"
                                     << "1";
        // Both lines count: the import is never used and "totl" is never defined. A misspelt
        // built-in such as "pritn" counts as an issue instead.
        QTest::newRow("warnings only") << "import os\nprint(totl)\n"
                                       << "2\u26a0";
        QTest::newRow("both") << "import os\npritn(1)\n"
                              << "1 \u00b7 1\u26a0";
    }
    void warnings_are_counted_after_the_issues()
    {
        QFETCH(QString, text);
        QFETCH(QString, counts);
        Desk desk;
        write_bytes(desk.a, text.toUtf8());
        desk.window->open_file(desk.a);
        // No counts means no spacing either, so a file without findings shows its bare name.
        const QString shown = counts.isEmpty() ? QString() : "    " + counts;
        QCOMPARE(desk.window->windowTitle(), "a.py" + shown + TITLE_SUFFIX);
        QCOMPARE(desk.tabs()->error_badge()->text(), counts);
        QCOMPARE(desk.tabs()->tab_bar()->tabText(0),
                 counts.isEmpty() ? QString("a.py") : "a.py  " + counts);

        // Amber wavy underlines, one per warning, beside the red ones of the issues.
        CodeEditor *editor = desk.window->current_editor();
        const auto warned = editor->selections(CodeEditor::SelectionKind::Warnings);
        // Comparing with the session's own count makes the loop below meaningful: for a row with
        // no warnings the list must be empty.
        QCOMPARE(warned.size(), desk.session_of(desk.a)->warning_count());
        for (const QTextEdit::ExtraSelection &selection : warned) {
            QCOMPARE(selection.format.underlineColor(), QColor("#e5c07b"));
            QCOMPARE(selection.format.underlineStyle(), QTextCharFormat::WaveUnderline);
            QVERIFY(selection.cursor.hasSelection());
        }
    }

    // A remembered-project file that is a pipe is skipped at once instead of hanging the start.
    void a_remembered_project_that_is_a_pipe_is_skipped()
    {
        TempHome home;
        ScriptedDialogs::install();
        // Opening a pipe for reading normally blocks until something opens it for writing, and
        // nothing does here. A plain read of the record would stop the constructor below for good.
        QVERIFY(::mkfifo(QFile::encodeName(recent_project_file()).constData(), 0600) == 0);
        MainWindow window;
        QVERIFY(!window.project_folder());
        QCOMPARE(window.tabs()->count(), 0);
    }

    void the_window_comes_back_where_it_was_when_it_fits()
    {
        TempHome home;
        ScriptedDialogs::install();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Derived from the screen so that it fits on it: a screen of 800 by 600 gives 740 by 520.
        const QSize small(screen.width() - 60, screen.height() - 80);
        {
            // Each window lives in its own block, so it is closed and destroyed before the next
            // one reads the remembered size.
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(small);
            QVERIFY(window.close());
        }
        {
            MainWindow window;
            // Checked before show(), so the size comes from the constructor and not from the
            // window system.
            QCOMPARE(window.size(), small);
            // Made larger than the screen, it is not restored at the next start.
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(screen.width() * 3, screen.height() * 3);
            QVERIFY(window.close());
        }
        MainWindow window;
        // The rejected size was three screens wide, so staying within two shows that it was not
        // used, without fixing the size chosen instead.
        QVERIFY(window.width() <= screen.width() * 2);
    }
};

QTEST_MAIN(TestTabs)
#include "test_tabs.moc"
