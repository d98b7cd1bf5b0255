/*
 * Drives a real main window through the actions that could lose edited text, with scripted answers
 * in place of a user at the dialogs. Each test builds a Fixture, which opens a project and one
 * file in a temporary home, then edits, queues answers and takes an action. Answers have to be
 * queued before the action that asks for them, because the dialogs come up while that call is
 * running. Afterwards the tests compare the questions asked, the bytes on disk, the tabs and the
 * editor text.
 */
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
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Compared in full with the recorded dialog text, so a change of wording in the window has to be
// made here as well.
const QString UNSAVED_QUESTION = "This file has unsaved changes. Save before continuing?";
const QByteArray ON_DISK = "old = 0\n";
// Differs from the text on disk, so a comparison shows whether a file or an editor holds the
// edits.
const QString EDIT = "edited = 1\n";

// The roads that throw a tab's text away: closing the tab, Close Project, closing the window.
enum class Road { CloseTab, CloseProject, CloseWindow };
// How the document stands when the road is taken, and what the user answers.
enum class Answer { Unmodified, Cancel, Discard, Save };

// Counts only the unsaved-changes question; other dialogs are passed over. A question with the
// wrong set of buttons gives -1, which matches no expected count and so fails the caller's
// comparison.
int unsaved_questions(const ScriptedDialogs *dialogs)
{
    int count = 0;
    for (const ScriptedDialogs::Call &call : dialogs->calls) {
        if (call.kind == "question" && call.text == UNSAVED_QUESTION) {
            if (call.buttons != (QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel))
                return -1;
            ++count;
        }
    }
    return count;
}

// A project with doc.py open in a tab, and other.py beside it.
struct Fixture
{
    // Members are initialised in the order they are declared: the home has to exist before the
    // window and the paths built on it, and project before doc and other. They are destroyed in
    // reverse, so the window goes before the home.
    TempHome home;
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    QString project = home.file("project");
    QString doc = project + "/doc.py";
    QString other = project + "/other.py";
    QString demo = home.file("Duvo_Projects/demo");

    Fixture()
    {
        QDir().mkpath(project);
        QDir().mkpath(home.file("Duvo_Projects"));
        write_bytes(doc, ON_DISK);
        write_bytes(other, "other = 2\n");
        // The folder dialog takes this answer, so it is queued before the dialog is opened.
        dialogs->answer_text(project);
        window->open_folder_dialog();
        window->open_file(doc);
        // Forgets the dialogs used for setting up, so a test sees only those its own actions bring
        // up.
        dialogs->calls.clear();
    }

    void edit(CodeEditor *editor = nullptr)
    {
        // A new cursor stands at the start of the document, so the edit goes in front: doc.py then
        // reads "edited = 1\nold = 0\n". Without an argument the current tab is edited.
        QTextCursor cursor((editor ? editor : window->current_editor())->document());
        cursor.insertText(EDIT);
    }

    // Takes the road; `unsaved_answer` answers the unsaved-changes question. True when the road
    // went through (the tab, the project or the window is closed).
    bool take(Road road, std::optional<QMessageBox::StandardButton> unsaved_answer = {})
    {
        // With no answer given nothing is queued, which suits a road that is expected not to ask.
        if (unsaved_answer)
            dialogs->answer_button(*unsaved_answer);
        switch (road) {
        case Road::CloseTab:
            return window->close_current_tab();
        case Road::CloseProject: {
            // Whether the project was closed is read from the window's state afterwards: no
            // project folder means it went through.
            window->close_project();
            return !window->project_folder();
        }
        case Road::CloseWindow:
            return window->close();
        }
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Answer)

class TestUnsavedGuard : public QObject
{
    Q_OBJECT
private slots:
    void roads_ask_before_throwing_text_away_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<Answer>("answer");

        const std::pair<const char *, Road> roads[] = {{"close tab", Road::CloseTab},
                                                       {"close project", Road::CloseProject},
                                                       {"close window", Road::CloseWindow}};
        const std::pair<const char *, Answer> answers[] = {{"unmodified", Answer::Unmodified},
                                                           {"Cancel", Answer::Cancel},
                                                           {"Discard", Answer::Discard},
                                                           {"Save", Answer::Save}};
        // Crosses three roads with four answers into twelve rows, named like "close tab, Cancel".
        for (const auto &[road_name, road] : roads) {
            for (const auto &[answer_name, answer] : answers)
                QTest::addRow("%s, %s", road_name, answer_name) << road << answer;
        }
    }

    void roads_ask_before_throwing_text_away()
    {
        QFETCH(Road, road);
        QFETCH(Answer, answer);

        Fixture f;
        std::optional<QMessageBox::StandardButton> button;
        // An unmodified document is left alone and its button stays empty, so no answer is queued.
        if (answer != Answer::Unmodified) {
            f.edit();
            button = answer == Answer::Cancel ? QMessageBox::Cancel
                : answer == Answer::Discard   ? QMessageBox::Discard
                                              : QMessageBox::Save;
        }
        const bool went_through = f.take(road, button);

        QCOMPARE(unsaved_questions(f.dialogs), answer == Answer::Unmodified ? 0 : 1);
        // Together with the count above, this shows that the queued answer was used by the one
        // question and none was left over.
        QCOMPARE(f.dialogs->pending_answers(), 0);
        MainWindow &w = *f.window;
        const QString edited = EDIT + QString::fromUtf8(ON_DISK);

        // Save writes the edits before the road goes on; nothing else touches the file.
        QCOMPARE(file_bytes(f.doc), answer == Answer::Save ? edited.toUtf8() : ON_DISK);

        // Cancel has to leave everything as it was: text, modified mark, tab, project and the file
        // that records the recent project.
        if (answer == Answer::Cancel) {
            QVERIFY(!went_through);
            QCOMPARE(w.current_editor()->exact_text(), edited);
            QVERIFY(w.current_editor()->document()->isModified());
            QCOMPARE(current_path(w), f.doc);
            QVERIFY(!w.welcome_shown());
            QCOMPARE(w.project_folder(), f.project);
            QVERIFY(QFileInfo::exists(recent_project_file()));
            return;
        }

        QVERIFY(went_through);
        switch (road) {
        case Road::CloseTab:
            // Closing the last tab brings up the welcome page but keeps the project open, unlike
            // Close Project below.
            QCOMPARE(w.tabs()->count(), 0);
            QVERIFY(w.welcome_shown());
            QCOMPARE(w.project_folder(), f.project);
            break;
        case Road::CloseProject:
            QCOMPARE(w.tabs()->count(), 0);
            QVERIFY(!w.project_folder());
            QVERIFY(w.welcome_shown());
            QCOMPARE(w.statusBar()->currentMessage(), QString("Project closed"));
            break;
        case Road::CloseWindow:
            // The fixture still owns the closed window, so its state can be read here.
            QVERIFY(!w.isVisible());
            break;
        }
    }

    void closing_the_window_asks_for_each_modified_tab_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Discard both")
            << QList<int> {QMessageBox::Discard, QMessageBox::Discard} << 2 << true;
        QTest::newRow("Cancel at the first stops")
            << QList<int> {QMessageBox::Cancel} << 1 << false;
        // The first tab's Discard is followed by Cancel on the second: two questions, and the
        // window stays open.
        QTest::newRow("Cancel at the second stops")
            << QList<int> {QMessageBox::Discard, QMessageBox::Cancel} << 2 << false;
    }

    void closing_the_window_asks_for_each_modified_tab()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, closed);
        Fixture f;
        f.edit();
        // Opening the second file makes its tab current, so the next edit goes there and both tabs
        // are modified.
        f.window->open_file(f.other);
        f.edit();
        for (int answer : answers)
            f.dialogs->answer_button(QMessageBox::StandardButton(answer));

        QCOMPARE(f.window->close(), closed);
        QCOMPARE(unsaved_questions(f.dialogs), questions);
        QCOMPARE(f.dialogs->pending_answers(), 0);
        // Both tabs remain in every row. In the row with Discard and then Cancel, this shows that
        // the discarded tab is not closed before the whole window may close.
        QCOMPARE(f.window->tabs()->count(), 2);
        // Nothing was written by Discard or Cancel.
        QCOMPARE(file_bytes(f.doc), ON_DISK);
        QCOMPARE(file_bytes(f.other), QByteArray("other = 2\n"));
    }

    void save_as_cancelled_stops_the_road_data()
    {
        QTest::addColumn<Road>("road");
        QTest::newRow("close tab") << Road::CloseTab;
        QTest::newRow("close project") << Road::CloseProject;
        QTest::newRow("close window") << Road::CloseWindow;
    }

    void save_as_cancelled_stops_the_road()
    {
        QFETCH(Road, road);
        Fixture f;
        // A text that never had a file: Save goes through Save As, which the user cancels.
        f.window->open_text(std::nullopt, QString(), false);
        f.edit();
        // Only the Save button is queued, with no file name for the dialog that follows. The road
        // has to report that it did not go through.
        QVERIFY(!f.take(road, QMessageBox::Save));

        QCOMPARE(f.dialogs->calls.last().kind, QString("getSaveFileName"));
        QVERIFY(f.window->current_editor()->document()->isModified());
        QVERIFY(!current_path(*f.window));
        // The text began empty, so the edit is all it holds.
        QCOMPARE(f.window->current_editor()->exact_text(), EDIT);
        QCOMPARE(f.window->project_folder(), f.project);
        // The tab of doc.py and the one of the unnamed text.
        QCOMPARE(f.window->tabs()->count(), 2);
    }

    void opening_never_asks_and_keeps_the_edits_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("open file") << "open file";
        QTest::newRow("starter file") << "starter file";
    }

    // Opening puts the other file in a tab of its own: the edited tab stays as it is.
    void opening_never_asks_and_keeps_the_edits()
    {
        QFETCH(QString, road);
        Fixture f;
        f.edit();
        QString opened = f.other;
        if (road == "double-click") {
            // Emits the explorer's signal directly, so the window's handling is tested without a
            // mouse event on a tree row.
            emit f.window->explorer()->file_double_clicked(f.other);
        } else if (road == "open file") {
            f.window->open_file(f.other);
        } else {
            // Three answers used in this order: the folder name, Yes to a question, and the name
            // of the starter file. The file then expected is main.py inside demo.
            f.dialogs->answer_text("demo");
            f.dialogs->answer_button(QMessageBox::Yes);
            f.dialogs->answer_text("main.py");
            f.window->new_folder();
            opened = f.demo + "/main.py";
            QVERIFY(QFileInfo(opened).isFile());
        }
        // The Yes question of the starter file road has a different text, so it does not count
        // here.
        QCOMPARE(unsaved_questions(f.dialogs), 0);
        QCOMPARE(current_path(*f.window), opened);
        QCOMPARE(f.window->tabs()->count(), 2);
        // The edited tab is no longer the current one, so its session is looked up by path instead
        // of through the current editor.
        const DocumentSession *doc
            = f.window->tabs()->session(f.window->tabs()->index_of_path(f.doc));
        QVERIFY(doc->is_modified());
        QCOMPARE(doc->exact_text(), EDIT + QString::fromUtf8(ON_DISK));
    }

    void double_click_on_the_open_file_goes_to_its_tab()
    {
        Fixture f;
        f.edit();
        f.window->open_file(f.other);
        emit f.window->explorer()->file_double_clicked(f.doc);
        // No dialog of any kind may appear, which is stricter than counting unsaved-changes
        // questions.
        QVERIFY(f.dialogs->calls.isEmpty());
        // Still two tabs: the file is found in its existing tab, not opened a second time, which
        // would also have shown the text on disk without the edit.
        QCOMPARE(f.window->tabs()->count(), 2);
        QCOMPARE(current_path(*f.window), f.doc);
        QCOMPARE(f.window->current_editor()->exact_text(), EDIT + QString::fromUtf8(ON_DISK));
        QVERIFY(f.window->current_editor()->document()->isModified());
    }
};

QTEST_MAIN(TestUnsavedGuard)
#include "test_unsaved_guard.moc"
