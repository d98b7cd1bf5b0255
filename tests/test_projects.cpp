/*
 * Drives a whole MainWindow through the life of a project: creating a folder, adding a starter
 * file, opening another folder, closing, and restoring at the next start. A case queues dialog
 * answers, calls a method of the window and then checks the logged dialogs and what the user would
 * see, such as tabs, title, status bar, explorer tree and terminal prompt. The remembered-project
 * file is compared byte for byte, since it carries the project from one window to the next. The
 * window reads it while being constructed, so a case about restoring writes it first. A fresh
 * MainWindow plays the next run of the program.
 */
#include "app/recent_project.h"
#include "core/file_manager.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "support/window_probe.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"
#include "ui/output/terminal.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

const QString TITLE_SUFFIX = QString(" \u2014 Duvo");
const QString ROOT_QUESTION = "Duvo wants to create a project folder in your home directory:\n%1"
                              "\n\nAllow it?";
const QString STARTER_QUESTION
    = "Project folder created at:\n%1\n\nCreate a starter .py file in it now?";

// What is written while no open tab has a file: with no tabs at all, or with an untitled one as in
// open_folder().
QByteArray project_json(const QString &project)
{
    return "{\"project\": \"" + project.toUtf8() + "\"}";
}

// The form without "files". It serves as input here:
// closing_the_window_remembers_the_project_and_its_tabs() starts from it and finds the longer form
// after the close.
QByteArray project_and_file_json(const QString &project, const QString &file)
{
    return "{\"project\": \"" + project.toUtf8() + "\", \"file\": \"" + file.toUtf8() + "\"}";
}

// The form written while tabs are open: "file" is the current tab, "files" every tab in order.
QByteArray project_and_tabs_json(const QString &project, const QString &current,
                                 const QStringList &files)
{
    // The separator goes before every name but the first, so a and b give "a", "b", and no files
    // leave the brackets empty. Names go in unescaped, which suits plain paths;
    // recent_project_file_escapes_non_ascii() spells out its own expected text.
    QByteArray list;
    for (const QString &file : files)
        list += (list.isEmpty() ? "\"" : ", \"") + file.toUtf8() + "\"";
    return "{\"project\": \"" + project.toUtf8() + "\", \"file\": \"" + current.toUtf8()
        + "\", \"files\": [" + list + "]}";
}

// The files of the open tabs in tab order; an untitled tab counts as an empty name.
QStringList tab_paths(const MainWindow &window)
{
    QStringList paths;
    for (const DocumentSession *session : window.tabs()->sessions())
        paths.append(session->path().value_or(QString()));
    return paths;
}

// The folder the terminal's newest prompt shows: the one its next command would run in.
QString terminal_folder(MainWindow &window)
{
    // A prompt is a line with the folder followed by a line "$ ", so the newest folder is on the
    // last line but one. After a move from /home to /p the text ends in "/home", "$ /p" and "$ ";
    // the middle line loses its first two characters and gives /p.
    const QString text = window.terminal()->findChild<InlineInputOutput *>()->toPlainText();
    const QStringList lines = text.split('\n');
    // Without a complete prompt there is no folder to read, and the empty result then fails any
    // comparison with a real path.
    if (lines.size() < 2)
        return QString();
    // A prompt shown while the panel was idle follows the "$ " of the one before.
    QString line = lines[lines.size() - 2];
    if (line.startsWith("$ "))
        line.remove(0, 2);
    return line;
}

QTreeView *tree_of(MainWindow &window)
{
    // The search goes by type through all levels below the explorer, so it relies on the explorer
    // holding a single QTreeView.
    return window.explorer()->findChild<QTreeView *>();
}

QString tree_path(MainWindow &window, const QModelIndex &index)
{
    // The cast is unchecked and relies on the tree using the file system model directly. With a
    // proxy model in between, the cast would be wrong and the index would have to be mapped first.
    auto *model = static_cast<QFileSystemModel *>(tree_of(window)->model());
    return model->filePath(index);
}

// The section under the tree that holds the "Commands" heading.
QWidget *commands_section(MainWindow &window)
{
    // The section is found by the heading's text and then two parents up, so a change to the
    // wording or to the nesting of the heading breaks this lookup. Hidden labels are found as
    // well. Without such a heading the result is null.
    for (QLabel *label : window.explorer()->findChildren<QLabel *>()) {
        if (label->text() == "Commands")
            return label->parentWidget()->parentWidget();
    }
    return nullptr;
}

// The window with the home folder and the dialogs of one test case.
struct Fixture
{
    // The home folder must exist before the window, which looks for a remembered project during
    // its construction. Destruction runs the other way round, so the window goes first. Holding
    // the window by pointer lets a case replace it to play a second run.
    TempHome home;
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();

    QString root() const { return home.file("Duvo_Projects"); }
    QString status() const { return window->statusBar()->currentMessage(); }
    bool editor_page() const { return !window->welcome_shown(); }
    // Text the user typed into a new untitled tab: modified, with an undo history.
    void type_text(const QString &text)
    {
        // The text is inserted after the tab is open rather than passed to open_text(): with false
        // as the last argument a text given there counts as unmodified, while inserting it sets
        // the modified state and fills the undo history.
        window->open_text(std::nullopt, QString(), false);
        window->current_editor()->setFocus();
        window->current_editor()->insertPlainText(text);
    }
};

} // namespace

// Each case makes a temporary home of its own, so no project root or remembered project carries
// over from one case to another.
class TestProjects : public QObject
{
    Q_OBJECT
private slots:
    void first_new_folder_asks_for_the_root_and_the_second_does_not()
    {
        Fixture f;
        // Three answers for three dialogs, in the order they open: allow the root, name the
        // project, decline the starter file.
        f.dialogs->answer_button(QMessageBox::Yes);
        f.dialogs->answer_text("demo");
        f.dialogs->answer_button(QMessageBox::No);
        f.window->new_folder();

        QCOMPARE(f.dialogs->calls.size(), 3);
        QCOMPARE(f.dialogs->calls[0].kind, QString("question"));
        QCOMPARE(f.dialogs->calls[0].title, QString("Duvo"));
        QCOMPARE(f.dialogs->calls[0].text, ROOT_QUESTION.arg(f.root()));
        QCOMPARE(f.dialogs->calls[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.dialogs->calls[1].kind, QString("getText"));
        QCOMPARE(f.dialogs->calls[1].title, QString("New Project Folder"));
        QCOMPARE(f.dialogs->calls[1].text, QString("Project name:"));
        QCOMPARE(f.dialogs->calls[1].initial, QString());
        const QString demo = f.root() + "/demo";
        QCOMPARE(f.dialogs->calls[2].text, STARTER_QUESTION.arg(demo));
        QVERIFY(f.window->project_root_permission_granted());
        QVERIFY(QFileInfo(demo).isDir());
        QCOMPARE(f.window->project_folder(), demo);
        // Without a starter file there is no tab, so the file names the project alone.
        QCOMPARE(file_bytes(recent_project_file()), project_json(demo));
        QCOMPARE(f.status(), "Project folder opened: " + demo);

        // The root exists by now, so one answer is enough: the name dialog comes first, and the
        // starter offer after it is left unanswered.
        f.dialogs->calls.clear();
        f.dialogs->answer_text("second");
        f.window->new_folder();
        QCOMPARE(f.dialogs->calls.first().kind, QString("getText"));
        QVERIFY(QFileInfo(f.root() + "/second").isDir());
        QCOMPARE(f.window->project_folder(), f.root() + "/second");
    }

    void root_deleted_from_outside_is_recreated_and_asked_again_next_run()
    {
        Fixture f;
        f.dialogs->answer_button(QMessageBox::Yes);
        f.dialogs->answer_text("demo");
        f.window->new_folder();
        // This removes the open project together with the root, so the next new_folder() starts
        // while the window's current project folder no longer exists.
        QVERIFY(QDir(f.root()).removeRecursively());

        f.dialogs->calls.clear();
        f.dialogs->answer_text("again");
        f.window->new_folder();
        QCOMPARE(f.dialogs->calls.first().kind, QString("getText"));
        QVERIFY(QFileInfo(f.root() + "/again").isDir());

        // The permission belongs to one run of the program.
        QVERIFY(QDir(f.root()).removeRecursively());
        // The new window is built before the assignment destroys the old one, so both exist for a
        // moment. The remembered folder was deleted with the root, so the new window has no
        // project to restore.
        f.window = std::make_unique<MainWindow>();
        f.dialogs->calls.clear();
        // No answer is queued, so the root question counts as refused and the root must stay
        // absent.
        f.window->new_folder();
        QCOMPARE(f.dialogs->calls.first().text, ROOT_QUESTION.arg(f.root()));
        QVERIFY(!QFileInfo::exists(f.root()));
    }

    void root_creation_failures_are_reported()
    {
        // The first project is made to obtain the permission. With the root removed again, the
        // next call recreates it without asking and so reaches the first of the two failure
        // messages.
        Fixture f;
        f.dialogs->answer_button(QMessageBox::Yes);
        f.dialogs->answer_text("demo");
        f.window->new_folder();
        QVERIFY(QDir(f.root()).removeRecursively());

        // A home folder below a plain file: nothing can be created in it, not even as root.
        write_bytes(f.home.file("blocker"), "x");
        // The old value is kept to be put back below. The window takes the root from HOME, while
        // f.root() goes on pointing into the temporary home; the blocked path is therefore built
        // separately.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", f.home.file("blocker/home").toLocal8Bit());
        const QString blocked_root = f.home.file("blocker/home/Duvo_Projects");

        f.dialogs->calls.clear();
        f.window->new_folder();
        // The error is the single dialog: the permission is still held, so no question precedes
        // it, and after the failure no project name is asked for.
        QCOMPARE(f.dialogs->calls.size(), 1);
        QCOMPARE(f.dialogs->calls[0].kind, QString("critical"));
        QVERIFY2(f.dialogs->calls[0].text.startsWith("Duvo cannot create the project folder at:\n"
                                                     + blocked_root + "\n\n"),
                 qPrintable(f.dialogs->calls[0].text));
        QVERIFY(
            f.dialogs->calls[0].text.endsWith("\n\nPlease choose a different writable location."));

        // A new run asks first; Yes then fails the same way, in the other words.
        f.window = std::make_unique<MainWindow>();
        f.dialogs->calls.clear();
        f.dialogs->answer_button(QMessageBox::Yes);
        f.window->new_folder();
        // HOME may go back only after new_folder() has returned, since the root is worked out
        // during the call. The first window shows this: it was built before HOME changed and still
        // reported the blocked path.
        qputenv("HOME", home);
        QCOMPARE(f.dialogs->calls.size(), 2);
        QCOMPARE(f.dialogs->calls[1].kind, QString("critical"));
        const QString text = f.dialogs->calls[1].text;
        QVERIFY2(text.startsWith("Permission denied while creating the project folder:\n"
                                 + blocked_root + "\n\n"),
                 qPrintable(text));
        QVERIFY(text.endsWith("\n\nPlease choose a different writable location."));
        // The system's reason stands between the path and the advice.
        QVERIFY(text.size()
                > QString("Permission denied while creating the project folder:\n" + blocked_root
                          + "\n\n\n\nPlease choose a different writable location.")
                      .size());
        // Answering Yes is not enough to gain the permission; it is not kept when the root could
        // not be created.
        QVERIFY(!f.window->project_root_permission_granted());
        QVERIFY(!f.window->project_folder());
    }

    void plain_file_at_the_root_fails_at_the_folder_creation()
    {
        Fixture f;
        // A plain file counts as an existing root, so there is no root question and the name is
        // asked for straight away. The failure comes later, when demo is to be created below
        // something that is not a folder.
        write_bytes(f.root(), "not a folder");
        f.dialogs->answer_text("demo");
        f.window->new_folder();

        QCOMPARE(f.dialogs->calls.size(), 2);
        QCOMPARE(f.dialogs->calls[0].kind, QString("getText"));
        QCOMPARE(f.dialogs->calls[1].kind, QString("critical"));
        const QString prefix = "Could not create project folder:\n" + f.root() + "/demo\n\n";
        QVERIFY2(f.dialogs->calls[1].text.startsWith(prefix), qPrintable(f.dialogs->calls[1].text));
        // A text longer than the prefix means that a reason follows the path. Its wording comes
        // from the system and is not compared.
        QVERIFY(f.dialogs->calls[1].text.size() > prefix.size());
        QCOMPARE(file_bytes(f.root()), QByteArray("not a folder"));
        QVERIFY(!f.window->project_folder());
        QVERIFY(!QFileInfo::exists(recent_project_file()));
    }

    void project_names_are_cleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("folder"); // below the root; empty: nothing is created

        QTest::newRow("blanks and slashes around") << "  /demo/  " << true << "demo";
        QTest::newRow("backslashes around") << "\\demo\\" << true << "demo";
        QTest::newRow("blanks inside the slashes") << " / demo / " << true << "demo";
        QTest::newRow("blank inside the name") << "my project" << true << "my project";
        // A separator in the middle of the name is kept, so both folder levels are created.
        QTest::newRow("nested") << "group/demo" << true << "group/demo";
        QTest::newRow("only slashes and blanks") << " / \\ // " << true << "";
        QTest::newRow("only blanks") << "   " << true << "";
        QTest::newRow("empty") << "" << true << "";
        // The typed name is a good one, so it is the Cancel alone that prevents the folder.
        QTest::newRow("cancelled") << "demo" << false << "";
    }

    void project_names_are_cleaned()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, folder);

        Fixture f;
        // With the root in place the name dialog is the first to open. A name that cleans to
        // nothing therefore leaves exactly one dialog in the log, with no warning after it.
        QVERIFY(QDir().mkpath(f.root()));
        f.dialogs->answer_text(typed, accepted);
        f.window->new_folder();

        if (folder.isEmpty()) {
            QCOMPARE(f.dialogs->calls.size(), 1);
            QVERIFY(QDir(f.root()).isEmpty());
            QVERIFY(!f.window->project_folder());
            QVERIFY(!QFileInfo::exists(recent_project_file()));
            // This is still the message from the start of the window; an attempt that creates
            // nothing does not touch the status bar.
            QCOMPARE(f.status(), QString("Ready"));
            return;
        }
        const QString path = f.root() + "/" + folder;
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(f.window->project_folder(), path);
        QCOMPARE(f.dialogs->calls.last().text, STARTER_QUESTION.arg(path));
    }

    void existing_project_name_warns_and_changes_nothing_data()
    {
        QTest::addColumn<bool>("as_folder");
        QTest::newRow("folder") << true;
        QTest::newRow("plain file") << false;
    }

    void existing_project_name_warns_and_changes_nothing()
    {
        QFETCH(bool, as_folder);
        Fixture f;
        const QString demo = f.root() + "/demo";
        // Either demo itself is made as a folder, or just the root, so that demo can be written as
        // a plain file on the next line.
        QVERIFY(QDir().mkpath(as_folder ? demo : f.root()));
        if (!as_folder)
            write_bytes(demo, "keep");
        // The blanks show that the name is cleaned before it is looked up: the warning below
        // quotes it as 'demo'.
        f.dialogs->answer_text(" demo ");
        f.window->new_folder();

        QCOMPARE(f.dialogs->calls.size(), 2);
        QCOMPARE(f.dialogs->calls[1].kind, QString("warning"));
        QCOMPARE(f.dialogs->calls[1].title, QString("Duvo"));
        QCOMPARE(f.dialogs->calls[1].text,
                 "A project folder named 'demo' already exists at:\n" + demo);
        QVERIFY(!f.window->project_folder());
        QVERIFY(!QFileInfo::exists(recent_project_file()));
        // What stood at the path keeps its kind, folder or file, and a file also keeps its
        // content.
        QCOMPARE(QFileInfo(demo).isDir(), as_folder);
        if (!as_folder)
            QCOMPARE(file_bytes(demo), QByteArray("keep"));
    }

    void starter_file_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");

        // An empty name falls back to main.py, the name that the dialog suggests, and so does a
        // name of blanks in the next row. Neither counts as a cancel.
        QTest::newRow("empty") << ""
                               << "main.py";
        QTest::newRow("blank") << "   "
                               << "main.py";
        QTest::newRow("suggested") << "main.py"
                                   << "main.py";
        QTest::newRow("without the ending") << "app"
                                            << "app.py";
        QTest::newRow("blanks around") << "  tool  "
                                       << "tool.py";
        // In a case-sensitive comparison "A.PY" does not end in ".py", so the ending is added and
        // gives A.PY.py.
        QTest::newRow("ending compared case-sensitively") << "A.PY"
                                                          << "A.PY.py";
    }

    void starter_file()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);

        Fixture f;
        QVERIFY(QDir().mkpath(f.root()));
        // The root exists, so the answers begin with the project name, followed by Yes to the
        // starter offer and the file name.
        f.dialogs->answer_text("demo");
        f.dialogs->answer_button(QMessageBox::Yes);
        f.dialogs->answer_text(typed);
        f.window->new_folder();

        QCOMPARE(f.dialogs->calls.size(), 3);
        QCOMPARE(f.dialogs->calls[2].kind, QString("getText"));
        QCOMPARE(f.dialogs->calls[2].title, QString("Starter Python File"));
        QCOMPARE(f.dialogs->calls[2].text, QString("File name (.py):"));
        QCOMPARE(f.dialogs->calls[2].initial, QString("main.py"));

        const QString demo = f.root() + "/demo";
        const QString path = demo + "/" + name;
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(QFileInfo(path).size(), 0);
        // The starter opens in a tab of its own.
        QCOMPARE(tab_paths(*f.window), QStringList {path});
        QCOMPARE(current_path(*f.window), path);
        QCOMPARE(f.window->current_editor()->exact_text(), QString());
        // Loading the new file does not count as an edit: the tab is unmodified, and there is no
        // step that Undo could take back.
        QVERIFY(!f.window->current_editor()->document()->isModified());
        QVERIFY(!f.window->current_editor()->document()->isUndoAvailable());
        QVERIFY(f.editor_page());
        // Typing goes on in the new file once the window has the focus again.
        QCOMPARE(f.window->focusWidget(), static_cast<QWidget *>(f.window->current_editor()));
        QCOMPARE(f.window->windowTitle(), name + TITLE_SUFFIX);
        QCOMPARE(f.status(), "Project folder opened: " + demo);
        // The remembered project holds the new tab.
        QCOMPARE(file_bytes(recent_project_file()), project_and_tabs_json(demo, path, {path}));
    }

    // Opening never replaces a text, so the starter file asks nothing about a modified tab: it
    // opens beside it, and the typed text stays as it was.
    void starter_file_opens_beside_a_modified_tab()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.root()));
        f.type_text("typed, never saved");
        f.dialogs->answer_text("demo");
        f.dialogs->answer_button(QMessageBox::Yes);
        f.dialogs->answer_text("main.py");
        f.window->new_folder();

        const QString path = f.root() + "/demo/main.py";
        QCOMPARE(f.dialogs->calls.size(), 3);
        // The starter offer is the one question allowed here. A question about saving the typed
        // text would begin with other words and fail the check.
        for (const ScriptedDialogs::Call &call : f.dialogs->calls)
            QVERIFY(call.kind != "question" || call.text.startsWith("Project folder created"));
        QVERIFY(QFileInfo(path).isFile());
        // The untitled tab keeps its place and appears as an empty name; the starter file is added
        // after it and becomes the current tab.
        QCOMPARE(tab_paths(*f.window), (QStringList {QString(), path}));
        QCOMPARE(current_path(*f.window), path);
        DocumentSession *typed = f.window->tabs()->session(0);
        QCOMPARE(typed->exact_text(), QString("typed, never saved"));
        QVERIFY(typed->is_modified());
        QVERIFY(typed->document()->isUndoAvailable());
    }

    void no_starter_file_keeps_the_document_data()
    {
        QTest::addColumn<bool>("offer_accepted");
        QTest::newRow("offer declined") << false;
        QTest::newRow("name dialog cancelled") << true;
    }

    void no_starter_file_keeps_the_document()
    {
        QFETCH(bool, offer_accepted);
        Fixture f;
        QVERIFY(QDir().mkpath(f.root()));
        QTemporaryDir elsewhere;
        // previous.py exists as a tab and is not written to disk, so its text can survive only if
        // the tab is left alone.
        const QString previous = elsewhere.filePath("previous.py");
        f.window->open_text(previous, "print('previous')\n", false);

        f.dialogs->answer_text("demo");
        // After Yes the name dialog opens and finds no answer left, which counts as Cancel. That
        // makes three dialogs, against two when the offer is declined.
        f.dialogs->answer_button(offer_accepted ? QMessageBox::Yes : QMessageBox::No);
        f.window->new_folder();

        const QString demo = f.root() + "/demo";
        QCOMPARE(f.dialogs->calls.size(), offer_accepted ? 3 : 2);
        QVERIFY(QDir(demo).isEmpty());
        QCOMPARE(tab_paths(*f.window), QStringList {previous});
        QCOMPARE(current_path(*f.window), previous);
        QCOMPARE(f.window->current_editor()->exact_text(), QString("print('previous')\n"));
        QVERIFY(f.editor_page());
        QCOMPARE(f.window->windowTitle(), "previous.py" + TITLE_SUFFIX);
        QCOMPARE(f.status(), "Project folder opened: " + demo);
        // The explorer shows the new project, and the terminal works in it.
        QCOMPARE(tree_path(*f.window, tree_of(*f.window)->currentIndex()), demo);
        QCOMPARE(terminal_folder(*f.window), demo);
    }

    void starter_file_never_overwrites()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.root()));
        // The file lies in the root, one level above demo, so the typed "../existing.py" leads out
        // of the new project and straight to it.
        const QString outside = f.root() + "/existing.py";
        write_bytes(outside, "keep = 1\n");
        f.window->open_text(std::nullopt, "before", false);

        f.dialogs->answer_text("demo");
        f.dialogs->answer_button(QMessageBox::Yes);
        f.dialogs->answer_text("../existing.py");
        f.window->new_folder();

        const QString demo = f.root() + "/demo";
        // The message shows the path as it was joined, with "/../" still in it, and ends with the
        // reason why the file was not created.
        const QString path = demo + "/../existing.py";
        QCOMPARE(f.dialogs->calls.size(), 4);
        QCOMPARE(f.dialogs->calls[3].kind, QString("critical"));
        QCOMPARE(f.dialogs->calls[3].text,
                 "Could not create starter file:\n" + path + "\n\nFile exists");
        QCOMPARE(file_bytes(outside), QByteArray("keep = 1\n"));
        // The project stays open; the document is untouched.
        QCOMPARE(f.window->project_folder(), demo);
        // The failed starter gets no tab, so the untitled one stays the only tab, with its text
        // and still without a path.
        QCOMPARE(f.window->tabs()->count(), 1);
        QCOMPARE(f.window->current_editor()->exact_text(), QString("before"));
        QVERIFY(!current_path(*f.window));
    }

    void declined_root_makes_the_chosen_folder_the_workspace()
    {
        Fixture f;
        QTemporaryDir chosen;
        // The answers in order: refuse the root, choose another folder, name the project, decline
        // the starter file.
        f.dialogs->answer_button(QMessageBox::No);
        f.dialogs->answer_text(chosen.path());
        f.dialogs->answer_text("demo");
        f.dialogs->answer_button(QMessageBox::No);
        f.window->new_folder();

        QCOMPARE(f.dialogs->calls[1].kind, QString("getExistingDirectory"));
        QCOMPARE(f.dialogs->calls[1].title, QString("Choose a writable project folder"));
        QCOMPARE(f.dialogs->calls[1].initial, f.home.path());
        // The root the user declined is never created; the project goes where the user chose.
        QVERIFY(!QFileInfo::exists(f.root()));
        const QString demo = chosen.path() + "/demo";
        QVERIFY(QFileInfo(demo).isDir());
        QCOMPARE(f.window->project_folder(), demo);
        QCOMPARE(terminal_folder(*f.window), demo);
        // The remembered folder is the new project, not the chosen folder around it.
        QCOMPARE(file_bytes(recent_project_file()), project_json(demo));
        QVERIFY(!f.window->project_root_permission_granted());
    }

    void declined_root_then_name_cancelled_keeps_the_chosen_folder_open()
    {
        Fixture f;
        QTemporaryDir chosen;
        // Two answers for three dialogs: the name dialog finds none left and counts as cancelled.
        f.dialogs->answer_button(QMessageBox::No);
        f.dialogs->answer_text(chosen.path());
        f.window->new_folder();

        QCOMPARE(f.dialogs->calls.size(), 3);
        QCOMPARE(f.window->project_folder(), chosen.path());
        QCOMPARE(terminal_folder(*f.window), chosen.path());
        QCOMPARE(tree_path(*f.window, tree_of(*f.window)->currentIndex()), chosen.path());
        // A folder chosen this way is shown in the explorer and used by the terminal but is not
        // remembered, unlike one opened through Open Folder.
        QVERIFY(!QFileInfo::exists(recent_project_file()));
        QVERIFY(QDir(chosen.path()).isEmpty());
    }

    void declined_root_and_no_folder_chosen_stops()
    {
        Fixture f;
        f.dialogs->answer_button(QMessageBox::No);
        f.window->new_folder();

        // The two dialogs are the root question and the folder choice. Without a folder the name
        // is not asked for.
        QCOMPARE(f.dialogs->calls.size(), 2);
        QVERIFY(!f.window->project_folder());
        QVERIFY(!QFileInfo::exists(f.root()));
        QCOMPARE(f.status(), QString("Ready"));
    }

    void open_folder()
    {
        Fixture f;
        QTemporaryDir first;
        QTemporaryDir second;
        // The modified tab is there to show that opening a folder asks nothing about unsaved text,
        // unlike closing a project: the folder dialog stays the only one in the log.
        f.type_text("unsaved");
        f.dialogs->answer_text(first.path());
        f.window->open_folder_dialog();

        QCOMPARE(f.dialogs->calls.size(), 1);
        QCOMPARE(f.dialogs->calls[0].kind, QString("getExistingDirectory"));
        QCOMPARE(f.dialogs->calls[0].title, QString("Open Folder"));
        QCOMPARE(f.dialogs->calls[0].initial, f.home.path());
        QCOMPARE(f.window->project_folder(), first.path());
        QCOMPARE(terminal_folder(*f.window), first.path());
        QCOMPARE(tree_path(*f.window, tree_of(*f.window)->currentIndex()), first.path());
        QVERIFY(!f.window->explorer()->isHidden());
        // The open tab is untitled and has no file to list, so the short form is written.
        QCOMPARE(file_bytes(recent_project_file()), project_json(first.path()));
        QCOMPARE(f.status(), "Workspace: " + first.path());
        QVERIFY(f.editor_page());
        // The document is left alone.
        QCOMPARE(f.window->current_editor()->exact_text(), QString("unsaved"));
        QVERIFY(f.window->current_editor()->document()->isModified());

        // The dialog starts in the open project.
        f.dialogs->answer_text(second.path());
        f.window->open_folder_dialog();
        // The log was not cleared in between, so the second folder dialog is at index 1.
        QCOMPARE(f.dialogs->calls[1].initial, first.path());
        QCOMPARE(f.window->project_folder(), second.path());
    }

    // Without a tab there is no editor page to show: the welcome page stays.
    void cancelled_open_folder_changes_nothing()
    {
        Fixture f;
        QVERIFY(f.window->welcome_shown());
        // No answer is queued, which makes the dialog count as cancelled.
        f.window->open_folder_dialog();

        QCOMPARE(f.dialogs->calls.size(), 1);
        QVERIFY(f.window->welcome_shown());
        QCOMPARE(f.window->tabs()->count(), 0);
        QVERIFY(!f.window->project_folder());
        QVERIFY(!QFileInfo::exists(recent_project_file()));
        QCOMPARE(f.status(), QString("Ready"));
        // While no project is open the terminal works in the home folder.
        QCOMPARE(terminal_folder(*f.window), f.home.path());
    }

    void close_project()
    {
        Fixture f;
        QTemporaryDir project;
        f.dialogs->answer_text(project.path());
        f.window->open_folder_dialog();
        // main.py gets a tab but no file on disk. The inserted text makes the tab modified, and
        // autosave() then takes the snapshot that is counted further down.
        f.window->open_text(project.filePath("main.py"), QString(), false);
        f.window->current_editor()->insertPlainText("typed, never saved");
        f.window->autosave();
        f.dialogs->calls.clear();

        // Unsaved edits are asked about; Discard drops them.
        f.dialogs->answer_button(QMessageBox::Discard);
        f.window->close_project();

        QCOMPARE(f.dialogs->calls.size(), 1);
        QCOMPARE(f.dialogs->calls[0].text,
                 QString("This file has unsaved changes. Save before continuing?"));
        QVERIFY(!f.window->project_folder());
        QVERIFY(!current_path(*f.window));
        QVERIFY(!QFileInfo::exists(recent_project_file()));
        // Every tab is closed, and the welcome page shows.
        QVERIFY(f.window->welcome_shown());
        QCOMPARE(f.window->tabs()->count(), 0);
        QVERIFY(!f.window->current_editor());
        // The panel and the tree inside it are hidden separately, so both are checked. isHidden()
        // reports a widget's own state, whereas isVisible() would also depend on the window being
        // shown.
        QVERIFY(f.window->explorer()->isHidden());
        QVERIFY(tree_of(*f.window)->isHidden());
        // With no tab left the title uses the same name as for an untitled document.
        QCOMPARE(f.window->windowTitle(), "Untitled" + TITLE_SUFFIX);
        QCOMPARE(f.status(), QString("Project closed"));
        // The terminal stays where it was, and the snapshot stays for the next start.
        QCOMPARE(terminal_folder(*f.window), project.path());
        QCOMPARE(list_recoveries()->size(), 1);

        // Also without a project, and with nothing to ask about.
        f.dialogs->calls.clear();
        f.window->close_project();
        QVERIFY(f.dialogs->calls.isEmpty());
        QCOMPARE(f.status(), QString("Project closed"));
    }

    // Every modified tab is asked about in tab order; Cancel at any of them stops the whole
    // close, and nothing is closed.
    void close_project_asks_for_each_modified_tab()
    {
        Fixture f;
        QTemporaryDir project;
        f.dialogs->answer_text(project.path());
        f.window->open_folder_dialog();
        const QString first = project.filePath("first.py");
        const QString second = project.filePath("second.py");
        // The last argument marks the text as modified. clean.py, opened between the two modified
        // tabs, is there to be passed over without a question.
        f.window->open_text(first, "a = 1\n", true);
        f.window->open_text(project.filePath("clean.py"), "c = 3\n", false);
        f.window->open_text(second, "b = 2\n", true);
        f.dialogs->calls.clear();

        // Discard answers for first.py and Cancel for second.py; clean.py takes no answer.
        f.dialogs->answer_button(QMessageBox::Discard);
        f.dialogs->answer_button(QMessageBox::Cancel);
        f.window->close_project();

        QCOMPARE(f.dialogs->calls.size(), 2);
        for (const ScriptedDialogs::Call &call : f.dialogs->calls)
            QCOMPARE(call.text, QString("This file has unsaved changes. Save before continuing?"));
        QCOMPARE(f.window->project_folder(), project.path());
        QCOMPARE(tab_paths(*f.window), (QStringList {first, project.filePath("clean.py"), second}));
        // first.py was already answered with Discard and is still modified, so an answer takes
        // effect only after all the modified tabs have been asked about.
        QVERIFY(f.window->tabs()->session(0)->is_modified());
        QVERIFY(f.window->tabs()->session(2)->is_modified());
        QVERIFY(QFileInfo::exists(recent_project_file()));
        QVERIFY(!f.window->welcome_shown());

        // Answered for both, the project closes.
        f.dialogs->calls.clear();
        // The earlier Discard was not kept: the questions start again from the first modified tab
        // and need two answers.
        f.dialogs->answer_button(QMessageBox::Discard);
        f.dialogs->answer_button(QMessageBox::Discard);
        f.window->close_project();
        QCOMPARE(f.dialogs->calls.size(), 2);
        QVERIFY(!f.window->project_folder());
        QCOMPARE(f.window->tabs()->count(), 0);
        QVERIFY(!QFileInfo::exists(recent_project_file()));
        // Discarded texts are never written.
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(!QFileInfo::exists(second));
    }

    void new_folder_after_close_project_shows_the_explorer_again()
    {
        Fixture f;
        QTemporaryDir project;
        // The first project lies outside the root, so the root still does not exist when the new
        // folder is made, and its question comes then.
        f.dialogs->answer_text(project.path());
        f.window->open_folder_dialog();
        f.window->close_project();
        QVERIFY(f.window->explorer()->isHidden());

        f.dialogs->answer_button(QMessageBox::Yes); // create the project root
        f.dialogs->answer_text("demo");
        f.dialogs->answer_button(QMessageBox::No); // no starter file
        f.window->new_folder();

        QCOMPARE(f.window->project_folder(), QDir(f.root()).filePath("demo"));
        // The close hid both the panel and the tree, so the new project has to bring each of them
        // back.
        QVERIFY(!f.window->explorer()->isHidden());
        QVERIFY(!tree_of(*f.window)->isHidden());
    }

    void recent_project_is_restored_data()
    {
        QTest::addColumn<QString>("content"); // %1: the project folder, %2: a file in it
        QTest::addColumn<bool>("folder_restored");
        QTest::addColumn<bool>("file_restored");

        QTest::newRow("project and file")
            << "{\"project\": \"%1\", \"file\": \"%2\"}" << true << true;
        // main.py is named twice, as the current file and in the list, and must still open as a
        // single tab.
        QTest::newRow("project, file and files")
            << "{\"project\": \"%1\", \"file\": \"%2\", \"files\": [\"%2\"]}" << true << true;
        // Without "file" the listed file opens all the same and, as the only tab, becomes the
        // current one.
        QTest::newRow("files without file")
            << "{\"project\": \"%1\", \"files\": [\"%2\"]}" << true << true;
        // A number, a null and an empty name are passed over without giving up the project itself.
        QTest::newRow("files not strings")
            << "{\"project\": \"%1\", \"files\": [7, null, \"\"]}" << true << false;
        QTest::newRow("project only") << "{\"project\": \"%1\"}" << true << false;
        // A "file" entry that cannot be opened costs the tab and not the project. The next two
        // rows show the same for a folder and for a number.
        QTest::newRow("file missing")
            << "{\"project\": \"%1\", \"file\": \"%1/gone.py\"}" << true << false;
        QTest::newRow("file names a folder")
            << "{\"project\": \"%1\", \"file\": \"%1\"}" << true << false;
        QTest::newRow("file not a string") << "{\"project\": \"%1\", \"file\": 7}" << true << false;
        // When the folder cannot be restored its file is not opened either, although main.py
        // exists on disk in this row.
        QTest::newRow("folder gone")
            << "{\"project\": \"%1/gone\", \"file\": \"%2\"}" << false << false;
        QTest::newRow("project names a file") << "{\"project\": \"%2\"}" << false << false;
        QTest::newRow("project empty") << "{\"project\": \"\", \"file\": \"%2\"}" << false << false;
        QTest::newRow("project missing") << "{\"file\": \"%2\"}" << false << false;
        QTest::newRow("not json") << "{\"project\": \"%1\"" << false << false;
        QTest::newRow("array") << "[\"%1\"]" << false << false;
    }

    void recent_project_is_restored()
    {
        QFETCH(QString, content);
        QFETCH(bool, folder_restored);
        QFETCH(bool, file_restored);

        // The Fixture would not do here, because it builds its window at once, and the remembered
        // file has to be in place before that.
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        const QString project = home.file("work/demo");
        QVERIFY(QDir().mkpath(project));
        const QString file = project + "/main.py";
        write_bytes(file, "print('restored')\n");
        // Each placeholder is filled in wherever it occurs in the row's text. The bytes are kept
        // so that the file can be compared with them after the start.
        const QByteArray recent
            = QString(content).replace("%1", project).replace("%2", file).toUtf8();
        write_bytes(recent_project_file(), recent);

        MainWindow window;

        // Restoring is finished when the constructor returns, so a dialog opened on the way would
        // already be in the log.
        QVERIFY(dialogs->calls.isEmpty());
        QCOMPARE(window.statusBar()->currentMessage(), QString("Ready"));
        // The terminal works in the restored project, as after Open Folder; else in the home
        // folder.
        QCOMPARE(terminal_folder(window), folder_restored ? project : home.path());
        if (!folder_restored) {
            QVERIFY(!window.project_folder());
            QVERIFY(tree_of(window)->isHidden());
            QVERIFY(window.welcome_shown());
            QCOMPARE(window.tabs()->count(), 0);
            // An unusable file is never deleted or rewritten.
            QCOMPARE(file_bytes(recent_project_file()), recent);
            return;
        }
        QCOMPARE(window.project_folder(), project);
        QTreeView *tree = tree_of(window);
        QCOMPARE(tree_path(window, tree->rootIndex()), project);
        QVERIFY(!tree->isHidden());
        QVERIFY(!window.explorer()->isHidden());
        QWidget *commands = commands_section(window);
        QVERIFY(!commands->isHidden());
        // QWIDGETSIZE_MAX is Qt's default maximum, so this means that no height limit is set on
        // the section while a project is shown.
        QCOMPARE(commands->maximumHeight(), QWIDGETSIZE_MAX);
        if (file_restored) {
            QCOMPARE(tab_paths(window), QStringList {file});
            QCOMPARE(current_path(window), file);
            QCOMPARE(window.current_editor()->exact_text(), QString("print('restored')\n"));
            QVERIFY(!window.current_editor()->document()->isModified());
            QVERIFY(!window.welcome_shown());
            QCOMPARE(window.windowTitle(), "main.py" + TITLE_SUFFIX);
            // Restoring the tabs rewrites nothing.
            QCOMPARE(file_bytes(recent_project_file()), recent);
        } else {
            // An open project does not bring up the editor page by itself: without a tab the
            // welcome page stays, next to the visible explorer.
            QCOMPARE(window.tabs()->count(), 0);
            QVERIFY(!window.current_editor());
            QVERIFY(window.welcome_shown());
            QCOMPARE(file_bytes(recent_project_file()), recent);
        }
    }

    // Every remembered file that still exists opens as a tab, in the remembered order, and the
    // remembered current one is in front.
    void recent_project_restores_every_tab_and_the_current_one()
    {
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        const QString project = home.file("demo");
        QVERIFY(QDir().mkpath(project));
        const QString main = project + "/main.py";
        const QString helper = project + "/helper.py";
        write_bytes(main, "import helper\n");
        write_bytes(helper, "def greet():\n    pass\n");
        // gone.py is not written to disk and has to drop out without shifting the current tab:
        // helper.py is third in the list and becomes the second tab.
        const QByteArray recent
            = project_and_tabs_json(project, helper, {main, project + "/gone.py", helper});
        write_bytes(recent_project_file(), recent);

        MainWindow window;
        QVERIFY(dialogs->calls.isEmpty());
        QCOMPARE(tab_paths(window), (QStringList {main, helper}));
        QCOMPARE(current_path(window), helper);
        QCOMPARE(window.current_editor()->exact_text(), QString("def greet():\n    pass\n"));
        QCOMPARE(window.tabs()->session(0)->exact_text(), QString("import helper\n"));
        QCOMPARE(window.windowTitle(), "helper.py" + TITLE_SUFFIX);
        // The entry for gone.py also stays in the file, since opening the tabs during the start
        // does not write it anew.
        QCOMPARE(file_bytes(recent_project_file()), recent);
    }

    // The next start reopens the folder with the tabs as they were at the close.
    void closing_the_window_remembers_the_project_and_its_tabs()
    {
        TempHome home;
        ScriptedDialogs::install();
        const QString project = home.file("demo");
        QVERIFY(QDir().mkpath(project));
        const QString main = project + "/main.py";
        const QString helper = project + "/helper.py";
        write_bytes(main, "x = 1\n");
        write_bytes(helper, "y = 2\n");
        // The window starts from a file without "files", so main.py is its only tab at first.
        write_bytes(recent_project_file(), project_and_file_json(project, main));

        MainWindow window;
        QCOMPARE(current_path(window), main);
        QVERIFY(window.open_file(helper));
        // An untitled tab has no file to remember.
        window.open_text(std::nullopt, QString(), false);
        // The newest tab is in front after opening. Going back to the first one shows that "file"
        // records the current tab and not the one opened last.
        window.tabs()->set_current_index(0);
        // The untitled tab is empty and unmodified, so the close needs no answer and is accepted.
        QVERIFY(window.close());
        QCOMPARE(file_bytes(recent_project_file()),
                 project_and_tabs_json(project, main, {main, helper}));
    }

    void recent_project_file_escapes_non_ascii()
    {
        Fixture f;
        // The name has characters inside and outside the Latin range, a backslash and double
        // quotes, each of which is written differently in the JSON text. Windows does not allow
        // the last two in a folder name, so the case needs a Unix-like file system.
        const QString folder = f.home.file("pröjekt \u6f22 \\ \"q\"");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/m.py";
        write_bytes(file, "m = 1\n");
        f.dialogs->answer_text(folder);
        f.window->open_folder_dialog();
        // Opening a file updates the remembered project at once, so its content can be compared
        // without closing the window.
        QVERIFY(f.window->open_file(file));
        const QByteArray text = file_bytes(recent_project_file());
        const QByteArray escaped = f.home.path().toUtf8() + "/pr\\u00f6jekt \\u6f22 \\\\ \\\"q\\\"";
        QCOMPARE(text,
                 "{\"project\": \"" + escaped + "\", \"file\": \"" + escaped
                     + "/m.py\", \"files\": [\"" + escaped + "/m.py\"]}");

        // And it reads back to the same folder and tab at the next start.
        f.window.reset();
        // The first window is gone before this one is built, so the folder and the tab can come
        // only from the file.
        MainWindow next;
        QCOMPARE(next.project_folder(), folder);
        QCOMPARE(tab_paths(next), QStringList {file});
    }
};

// The cases build real widgets, which need the QApplication that this macro sets up;
// QTEST_GUILESS_MAIN would not provide one.
QTEST_MAIN(TestProjects)
#include "test_projects.moc"
