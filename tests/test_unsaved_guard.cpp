#include "support/window_probe.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/window/main_window.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <optional>

namespace {

const QString UNSAVED_QUESTION = "This file has unsaved changes. Save before continuing?";
const QByteArray ON_DISK = "old = 0\n";
const QString EDIT = "edited = 1\n";

// The three roads that put other text in the editor's place.
enum class Road { DoubleClick, CloseProject, StarterFile };
// How the document stands when the road is taken, and what the user answers.
enum class Answer { Unmodified, Cancel, Discard, Save };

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

// A project with doc.py open in the editor, and other.py beside it.
struct Fixture
{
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
        dialogs->answer_text(project);
        window->open_folder_dialog();
        window->open_file(doc);
        dialogs->calls.clear();
    }

    void edit()
    {
        QTextCursor cursor(window->current_editor()->document());
        cursor.insertText(EDIT);
    }

    // Takes the road; `unsaved_answer` answers the unsaved-changes question, queued after the
    // road's own dialogs.
    void take(Road road, std::optional<QMessageBox::StandardButton> unsaved_answer = {})
    {
        switch (road) {
        case Road::DoubleClick:
            if (unsaved_answer)
                dialogs->answer_button(*unsaved_answer);
            emit window->explorer->file_double_clicked(other);
            break;
        case Road::CloseProject:
            if (unsaved_answer)
                dialogs->answer_button(*unsaved_answer);
            window->close_project();
            break;
        case Road::StarterFile:
            dialogs->answer_text("demo");
            dialogs->answer_button(QMessageBox::Yes);
            dialogs->answer_text("main.py");
            if (unsaved_answer)
                dialogs->answer_button(*unsaved_answer);
            window->new_folder();
            break;
        }
    }
};

} // namespace

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Answer)

class TestUnsavedGuard : public QObject
{
    Q_OBJECT
private slots:
    void roads_ask_before_replacing_the_text_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<Answer>("answer");

        const std::pair<const char *, Road> roads[] = {{"double-click", Road::DoubleClick},
                                                       {"close project", Road::CloseProject},
                                                       {"starter file", Road::StarterFile}};
        const std::pair<const char *, Answer> answers[] = {{"unmodified", Answer::Unmodified},
                                                           {"Cancel", Answer::Cancel},
                                                           {"Discard", Answer::Discard},
                                                           {"Save", Answer::Save}};
        for (const auto &[road_name, road] : roads) {
            for (const auto &[answer_name, answer] : answers)
                QTest::addRow("%s, %s", road_name, answer_name) << road << answer;
        }
    }

    void roads_ask_before_replacing_the_text()
    {
        QFETCH(Road, road);
        QFETCH(Answer, answer);

        Fixture f;
        std::optional<QMessageBox::StandardButton> button;
        if (answer != Answer::Unmodified) {
            f.edit();
            button = answer == Answer::Cancel ? QMessageBox::Cancel
                : answer == Answer::Discard   ? QMessageBox::Discard
                                              : QMessageBox::Save;
        }
        f.take(road, button);

        QCOMPARE(unsaved_questions(f.dialogs), answer == Answer::Unmodified ? 0 : 1);
        QCOMPARE(f.dialogs->pending_answers(), 0);
        MainWindow &w = *f.window;
        const QString edited = EDIT + QString::fromUtf8(ON_DISK);

        // Save writes the edits before the road goes on; nothing else touches the file.
        QCOMPARE(file_bytes(f.doc), answer == Answer::Save ? edited.toUtf8() : ON_DISK);

        if (answer == Answer::Cancel) {
            QCOMPARE(w.editor->exact_text(), edited);
            QVERIFY(w.editor->document()->isModified());
            QCOMPARE(current_path(w), f.doc);
            QCOMPARE(w._editor_stack->currentWidget(), w.editor_page());
            if (road == Road::StarterFile) {
                // The project folder was made and opened before the question; the starter file
                // is not made at all.
                QCOMPARE(w.project_folder(), f.demo);
                QVERIFY(QDir(f.demo).isEmpty());
                QCOMPARE(w.statusBar()->currentMessage(), "Project folder opened: " + f.demo);
            } else {
                QCOMPARE(w.project_folder(), f.project);
                QVERIFY(QFileInfo::exists(recent_project_file()));
            }
            return;
        }

        QVERIFY(!w.editor->document()->isModified());
        switch (road) {
        case Road::DoubleClick:
            QCOMPARE(current_path(w), f.other);
            QCOMPARE(w.editor->exact_text(), QString("other = 2\n"));
            QCOMPARE(w.statusBar()->currentMessage(), "Opened " + f.other);
            break;
        case Road::CloseProject:
            QVERIFY(!current_path(w));
            QVERIFY(!w.project_folder());
            QCOMPARE(w.editor->exact_text(), QString());
            QCOMPARE(w._editor_stack->currentWidget(), w.welcome_page());
            QCOMPARE(w.statusBar()->currentMessage(), QString("Project closed"));
            break;
        case Road::StarterFile:
            QCOMPARE(current_path(w), f.demo + "/main.py");
            QVERIFY(QFileInfo(f.demo + "/main.py").isFile());
            QCOMPARE(w.editor->exact_text(), QString());
            QCOMPARE(w.project_folder(), f.demo);
            break;
        }
    }

    void save_as_cancelled_stops_the_road_data()
    {
        QTest::addColumn<Road>("road");
        QTest::newRow("double-click") << Road::DoubleClick;
        QTest::newRow("close project") << Road::CloseProject;
        QTest::newRow("starter file") << Road::StarterFile;
    }

    void save_as_cancelled_stops_the_road()
    {
        QFETCH(Road, road);
        Fixture f;
        // A text that never had a file: Save goes through Save As, which the user cancels.
        current_path(f.window).reset();
        f.edit();
        f.take(road, QMessageBox::Save);

        QCOMPARE(f.dialogs->calls.last().kind, QString("getSaveFileName"));
        QVERIFY(f.window->current_editor()->document()->isModified());
        QVERIFY(!current_path(f.window));
        QVERIFY(f.window->current_editor()->exact_text().startsWith(EDIT));
        if (road == Road::StarterFile)
            QVERIFY(QDir(f.demo).isEmpty());
        else
            QCOMPARE(f.window->_current_folder, f.project);
    }

    void double_click_on_the_open_file_reads_it_again()
    {
        Fixture f;
        write_bytes(f.doc, "changed = 3\n");
        emit f.window->explorer->file_double_clicked(f.doc);
        QVERIFY(f.dialogs->calls.isEmpty());
        QCOMPARE(f.window->current_editor()->exact_text(), QString("changed = 3\n"));
        QVERIFY(!f.window->current_editor()->document()->isModified());

        // With edits, Discard gives the disk's text back too.
        f.edit();
        write_bytes(f.doc, "changed = 4\n");
        f.dialogs->answer_button(QMessageBox::Discard);
        emit f.window->explorer->file_double_clicked(f.doc);
        QCOMPARE(unsaved_questions(f.dialogs), 1);
        QCOMPARE(f.window->current_editor()->exact_text(), QString("changed = 4\n"));
    }

    void open_file_itself_never_asks()
    {
        // The Open File dialog has asked already, and the start-up restore has nothing to lose.
        Fixture f;
        f.edit();
        f.window->open_file(f.other);
        QVERIFY(f.dialogs->calls.isEmpty());
        QCOMPARE(f.window->current_editor()->exact_text(), QString("other = 2\n"));
    }
};

QTEST_MAIN(TestUnsavedGuard)
#include "test_unsaved_guard.moc"
