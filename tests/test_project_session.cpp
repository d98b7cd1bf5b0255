/*
 * Runs a ProjectSession without a main window and checks the dialogs it opens, the signals it
 * sends and the remembered-project file it writes. A case first queues its answers and then calls
 * a session method; a dialog that opens takes the next answer, or counts as cancelled when none is
 * left. The fixture turns the session's signals into lines of text, so one list comparison covers
 * both their content and their order. The session learns of open tabs through a callback, so a
 * fixed list of one tab is enough and no editor is needed.
 */
#include "app/project_session.h"
#include "app/recent_project.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// The placeholder takes the path of the root; the filled text is compared with the dialog word for
// word.
const QString ROOT_QUESTION = "Duvo wants to create a project folder in your home directory:\n%1"
                              "\n\nAllow it?";
const QString STARTER_QUESTION
    = "Project folder created at:\n%1\n\nCreate a starter .py file in it now?";

// A session in a fresh home folder with one open tab, and everything it tells the window, in
// the order it was told.
struct Fixture
{
    // Members are built in this order, so the home folder and the scripted dialogs are in place
    // before the session exists. On the way out the session goes before the home folder.
    TempHome home;
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    ProjectSession session;
    QStringList events;

    Fixture()
    {
        // The files named here end up in the remembered project. No test creates tab.py on disk,
        // and the session still writes its name, so writing does not depend on the file being
        // there.
        session.set_open_files([this] { return OpenFiles {{tab()}, tab(), {}}; });
        QObject::connect(&session, &ProjectSession::project_changed,
                         [this](const std::optional<QString> &folder) {
                             // A closed project has no folder and is logged as "changed -".
                             events.append("changed " + folder.value_or("-"));
                         });
        QObject::connect(&session, &ProjectSession::project_opened,
                         [this](const QString &folder) { events.append("opened " + folder); });
        QObject::connect(&session, &ProjectSession::starter_file_created,
                         [this](const QString &path) { events.append("starter " + path); });
        QObject::connect(&session, &ProjectSession::status_message,
                         [this](const QString &text) { events.append("status " + text); });
    }

    QString tab() const { return home.file("tab.py"); }
    QString root() const { return home.file("Duvo_Projects"); }
    // %root, %chosen and %home stand for the folders of this home.
    QString expand(QString text) const
    {
        // The text is a copy, so replace() may change it in place. Text without a placeholder
        // comes back as it was, which lets plain answers and event lines pass through here too.
        return text.replace("%root", root())
            .replace("%chosen", home.file("chosen"))
            .replace("%home", home.path());
    }
    QStringList expand(const QStringList &texts) const
    {
        QStringList expanded;
        for (const QString &text : texts)
            expanded.append(expand(text));
        return expanded;
    }
    // "Yes" and "No" answer a box, "cancel" cancels an input, anything else is typed or chosen.
    void answer(const QStringList &answers)
    {
        // Answers must be queued in the order the dialogs will open, since nothing ties an answer
        // to one dialog. The three words are reserved: a project called "Yes", "No" or "cancel"
        // cannot be typed through this helper.
        for (const QString &answer : answers) {
            if (answer == "Yes")
                dialogs->answer_button(QMessageBox::Yes);
            else if (answer == "No")
                dialogs->answer_button(QMessageBox::No);
            else if (answer == "cancel")
                dialogs->answer_text(QString(), false);
            else
                dialogs->answer_text(expand(answer));
        }
    }
    QStringList call_kinds() const
    {
        QStringList kinds;
        for (const ScriptedDialogs::Call &call : dialogs->calls)
            kinds.append(call.kind);
        return kinds;
    }
    // The remembered project as written with this fixture's one tab.
    QByteArray remembered_json(const QString &folder) const
    {
        // The paths go in unescaped, so the result matches for folders whose names need no JSON
        // escaping. The one tab appears twice, as the current file and in the list.
        return "{\"project\": \"" + folder.toUtf8() + "\", \"file\": \"" + tab().toUtf8()
            + "\", \"files\": [\"" + tab().toUtf8() + "\"]}";
    }
};

} // namespace

// Qt Test runs the private slots as test cases, and a slot ending in _data supplies the rows for
// the slot of the same name without that ending.
class TestProjectSession : public QObject
{
    Q_OBJECT
private slots:
    void new_folder_data()
    {
        QTest::addColumn<bool>("root_exists");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("folder"); // empty: no project
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("remembered");

        // The folder stays a placeholder because the rows are built before the case has a home
        // folder; new_folder() expands it once its fixture exists.
        const QString demo = "%root/demo";
        QTest::newRow("root allowed, no starter")
            << false << QStringList {"Yes", "demo", "No"}
            << QStringList {"question", "getText", "question"} << true << demo
            << QStringList {"changed " + demo, "opened " + demo,
                            "status Project folder opened: " + demo}
            << true;
        // With the root in place no question comes first, so the first answer is already the
        // project name. The typed "app" becomes app.py, and the starter signal falls between
        // "opened" and the status line.
        QTest::newRow("starter file")
            << true << QStringList {"demo", "Yes", "app"}
            << QStringList {"getText", "question", "getText"} << true << demo
            << QStringList {"changed " + demo, "opened " + demo, "starter " + demo + "/app.py",
                            "status Project folder opened: " + demo}
            << true;
        // Cancelling the file name gives up the starter alone: the project is still created,
        // opened and remembered.
        QTest::newRow("starter name cancelled")
            << true << QStringList {"demo", "Yes", "cancel"}
            << QStringList {"getText", "question", "getText"} << true << demo
            << QStringList {"changed " + demo, "opened " + demo,
                            "status Project folder opened: " + demo}
            << true;
        // The critical box is the only report: no status line follows it.
        QTest::newRow("starter file in the way")
            << true << QStringList {"demo", "Yes", "../in_the_way.py"}
            << QStringList {"getText", "question", "getText", "critical"} << true << demo
            << QStringList {"changed " + demo, "opened " + demo} << true;
        // The chosen folder is the workspace as soon as it is chosen, but not remembered.
        QTest::newRow("root declined, name cancelled")
            << false << QStringList {"No", "%chosen", "cancel"}
            << QStringList {"question", "getExistingDirectory", "getText"} << false << "%chosen"
            << QStringList {"changed %chosen"} << false;
        // "changed" comes twice, for the chosen folder and then for the project inside it, while
        // "opened" and the status line come once, for the project.
        QTest::newRow("root declined, project in the chosen folder")
            << false << QStringList {"No", "%chosen", "demo", "No"}
            << QStringList {"question", "getExistingDirectory", "getText", "question"} << true
            << "%chosen/demo"
            << QStringList {"changed %chosen", "changed %chosen/demo", "opened %chosen/demo",
                            "status Project folder opened: %chosen/demo"}
            << true;
        // One answer for two dialogs: the folder dialog finds the queue empty and counts as
        // cancelled.
        QTest::newRow("root declined, no folder chosen")
            << false << QStringList {"No"} << QStringList {"question", "getExistingDirectory"}
            << false << "" << QStringList() << false;
        QTest::newRow("name taken")
            << true << QStringList {"taken"} << QStringList {"getText", "warning"} << false << ""
            << QStringList() << false;
        // Blanks, slashes and backslashes are stripped from the name. Nothing is left of this one,
        // and the attempt ends without a message.
        QTest::newRow("name of only separators")
            << true << QStringList {" / \\ "} << QStringList {"getText"} << false << ""
            << QStringList() << false;
    }

    void new_folder()
    {
        QFETCH(bool, root_exists);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, calls);
        QFETCH(bool, created);
        QFETCH(QString, folder);
        QFETCH(QStringList, events);
        QFETCH(bool, remembered);

        Fixture f;
        QVERIFY(QDir().mkpath(f.home.file("chosen")));
        // The folder "taken" blocks the name in one row, and in_the_way.py blocks the starter file
        // in another: from %root/demo the path ../in_the_way.py leads to it. Both must be skipped
        // when the root is to be absent, because mkpath() would create the root along with them.
        if (root_exists) {
            QVERIFY(QDir().mkpath(f.root() + "/taken"));
            write_bytes(f.root() + "/in_the_way.py", "keep\n");
        }
        f.answer(answers);
        QCOMPARE(f.session.new_folder(nullptr), created);

        QCOMPARE(f.call_kinds(), calls);
        // The log shows which dialogs opened, not whether an answer was left over, so the queue is
        // checked separately.
        QCOMPARE(f.dialogs->pending_answers(), 0);
        QCOMPARE(f.session.folder(),
                 folder.isEmpty() ? std::nullopt : std::optional<QString>(f.expand(folder)));
        QCOMPARE(f.events, f.expand(events));
        QCOMPARE(file_bytes(recent_project_file()),
                 remembered ? f.remembered_json(f.expand(folder)) : QByteArray());
        // The permission to create the root is given by the Yes alone.
        QCOMPARE(f.session.root_permission_granted(), !root_exists && answers.first() == "Yes");
        // In the rows with an existing root the first answer is the project name, so a first
        // answer of "Yes" means that the root question was accepted.
        QCOMPARE(QFileInfo::exists(f.root()), root_exists || answers.first() == "Yes");
        if (root_exists)
            QCOMPARE(file_bytes(f.root() + "/in_the_way.py"), QByteArray("keep\n"));
        for (const QString &event : f.expand(events)) {
            // The prefix "starter " has eight characters, so mid(8) is the path. A starter file is
            // created without content.
            if (event.startsWith("starter "))
                QCOMPARE(QFileInfo(event.mid(8)).size(), 0);
        }
    }

    // The root is asked for once per session; when it disappears it is made again without a
    // question, and a new session (the next run) asks again.
    void root_permission_lasts_one_session()
    {
        Fixture f;
        f.answer({"Yes", "first", "No"});
        QVERIFY(f.session.new_folder(nullptr));
        QCOMPARE(f.dialogs->calls.first().text, ROOT_QUESTION.arg(f.root()));
        QVERIFY(QDir(f.root()).removeRecursively());

        // The log is cleared so that the kinds compared below belong to the second project alone.
        f.dialogs->calls.clear();
        f.answer({"second", "No"});
        QVERIFY(f.session.new_folder(nullptr));
        // The parentheses are needed because the preprocessor would otherwise take the comma
        // inside the braces as the end of a macro argument.
        QCOMPARE(f.call_kinds(), (QStringList {"getText", "question"}));
        QCOMPARE(f.dialogs->calls.last().text, STARTER_QUESTION.arg(f.root() + "/second"));
        QVERIFY(QFileInfo(f.root() + "/second").isDir());
        QVERIFY(QDir(f.root()).removeRecursively());

        // This session has no permission yet and no answer is queued, so the root question counts
        // as refused and no root may appear.
        ProjectSession next;
        f.dialogs->calls.clear();
        QVERIFY(!next.new_folder(nullptr));
        QCOMPARE(f.dialogs->calls.first().text, ROOT_QUESTION.arg(f.root()));
        QVERIFY(!next.root_permission_granted());
        QVERIFY(!QFileInfo::exists(f.root()));
    }

    void open_and_close()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.home.file("first")));
        QCOMPARE(f.session.start_folder(), f.home.path());

        // A cancelled dialog changes nothing.
        QVERIFY(!f.session.open_folder_dialog(nullptr));
        QCOMPARE(f.dialogs->calls.last().title, QString("Open Folder"));
        QCOMPARE(f.dialogs->calls.last().initial, f.home.path());
        QVERIFY(f.events.isEmpty());
        QVERIFY(!f.session.folder());

        f.answer({"%home/first"});
        QVERIFY(f.session.open_folder_dialog(nullptr));
        const QString first = f.home.file("first");
        QCOMPARE(
            f.events,
            (QStringList {"changed " + first, "opened " + first, "status Workspace: " + first}));
        // Opening a folder writes the remembered project by itself; no call to remember() is
        // needed.
        QCOMPARE(file_bytes(recent_project_file()), f.remembered_json(first));
        QCOMPARE(f.session.start_folder(), first);

        // The dialog starts in the open project.
        f.session.open_folder_dialog(nullptr);
        QCOMPARE(f.dialogs->calls.last().initial, first);

        f.events.clear();
        f.session.close();
        QCOMPARE(f.events, (QStringList {"changed -", "status Project closed"}));
        QVERIFY(!f.session.folder());
        // Closing deletes the remembered file, so the next start has no project to bring back.
        QVERIFY(!QFileInfo::exists(recent_project_file()));
        QCOMPARE(f.session.start_folder(), f.home.path());
        // Without a folder there is nothing to remember.
        f.session.remember();
        QVERIFY(!QFileInfo::exists(recent_project_file()));
    }

    void restore_data()
    {
        QTest::addColumn<QString>("content"); // %1: an existing folder
        QTest::addColumn<bool>("restored");
        // The current file b.py is not in the list, and restore() is expected to add it after
        // a.py. Neither file exists on disk, yet both are handed to the callback, so the session
        // does not filter out absent files.
        QTest::newRow("folder and files")
            << "{\"project\": \"%1\", \"file\": \"%1/b.py\", \"files\": [\"%1/a.py\"]}" << true;
        QTest::newRow("folder gone") << "{\"project\": \"%1/gone\"}" << false;
        // The closing brace is left off, which makes the text invalid JSON.
        QTest::newRow("not json") << "{\"project\": \"%1\"" << false;
        QTest::newRow("no file") << QString() << false;
    }

    // The remembered folder comes back without a question or a signal; the tabs are the
    // caller's, and the file is not rewritten while they are put back.
    void restore()
    {
        QFETCH(QString, content);
        QFETCH(bool, restored);

        Fixture f;
        const QString project = f.home.file("demo");
        QVERIFY(QDir().mkpath(project));
        const QByteArray recent = content.replace("%1", project).toUtf8();
        // The row with empty content is the one without a remembered file, so nothing is written
        // for it.
        if (!recent.isEmpty())
            write_bytes(recent_project_file(), recent);

        // The counter is needed because a callback that is not called would skip its checks
        // silently. A failing QCOMPARE inside the lambda marks the test as failed but returns from
        // the lambda alone.
        int reopened = 0;
        f.session.restore([&](const RememberedProject &remembered) {
            ++reopened;
            QCOMPARE(remembered.project, project);
            QCOMPARE(remembered.files, (QStringList {project + "/a.py", project + "/b.py"}));
            QCOMPARE(remembered.current, std::optional<QString>(project + "/b.py"));
            QCOMPARE(f.session.folder(), std::optional<QString>(project));
            f.session.remember();
        });

        QCOMPARE(reopened, restored ? 1 : 0);
        QCOMPARE(f.session.folder(), restored ? std::optional<QString>(project) : std::nullopt);
        QVERIFY(f.dialogs->calls.isEmpty());
        QVERIFY(f.events.isEmpty());
        // The callback called remember() in the middle of restoring. Had that call written
        // anything, the file would now name the fixture's tab.py in place of a.py and b.py.
        QCOMPARE(file_bytes(recent_project_file()), recent);
        if (!restored)
            return;
        // Once the tabs are back, the next change is remembered.
        f.session.remember();
        QCOMPARE(file_bytes(recent_project_file()), f.remembered_json(project));
    }
};

QTEST_MAIN(TestProjectSession)
#include "test_project_session.moc"
