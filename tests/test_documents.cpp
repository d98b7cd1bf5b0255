/*
 * Drives the main window through creating, opening, saving and closing documents and checks what
 * is left on disk and on screen. A test builds a Desk, which joins a window to a temporary home
 * folder and scripted dialogs, queues the answers it needs, and then runs a window operation.
 * Answers go in first because the dialogs come up during the call. The outcome is read from the
 * files, the recorded dialog calls, the tabs and the status line. A slot ending in _data fills a
 * table, and the slot of the same name runs once per row with a Desk of its own.
 */
#include "app/document_session.h"
#include "app/recent_project.h"
#include "core/file_manager.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "support/window_probe.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>

#include <csignal>
#include <functional>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Titles built with this suffix are compared only where the text is unmodified, since the title of
// a modified document starts with a star.
const QString TITLE_SUFFIX = QStringLiteral(" \u2014 Duvo");
const QString UNSAVED_QUESTION
    = QStringLiteral("This file has unsaved changes. Save before continuing?");
const QString PYTHON_FILTER = QStringLiteral("Python Files (*.py);;All Files (*)");
// Stands for the temporary home folder in table rows, which are built before it exists.
const QString HOME_MARK = QStringLiteral("{home}");

#ifdef Q_OS_WIN
// Expected file contents are put together with this, because saving turns each line break of the
// text into the platform's own.
const QByteArray PLATFORM_LINE_BREAK = "\r\n";
#else
const QByteArray PLATFORM_LINE_BREAK = "\n";
#endif

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file never
// compares equal to an empty one.
QByteArray read_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Reduces the recorded calls to their kinds, in order, so one comparison proves which dialogs came
// up, in what order, and that no further one did.
QStringList call_kinds(const ScriptedDialogs *dialogs)
{
    QStringList kinds;
    for (const ScriptedDialogs::Call &call : dialogs->calls)
        kinds.append(call.kind);
    return kinds;
}

// A window over a fresh home folder, every dialog answered by the script.
struct Desk
{
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, so the home folder and the scripted dialogs are in place before the window exists,
    // and the folder outlives the window.
    TempHome home;
    // Only a pointer to the installed script is kept; Desk does not delete it.
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    MainWindow window;

    QString status() const { return window.statusBar()->currentMessage(); }
    // Needs an open tab, as text() does: current_editor() is null without one, which is what
    // ensure_tab() tests for.
    bool modified() const { return window.current_editor()->document()->isModified(); }
    // Reads exact_text() and not Qt's toPlainText(), which would give no-break spaces back as
    // ordinary ones.
    QString text() const { return window.current_editor()->exact_text(); }

    // Makes `folder` (under home) the open project, as opening it would, and then leaves the
    // status line and the remembered project as they were before.
    QString open_project(const QString &name = QStringLiteral("proj"))
    {
        const QString folder = home.file(name);
        QDir().mkpath(folder);
        window.open_project(folder);
        // With the file gone, a test that finds it later knows that the operation under test wrote
        // it.
        QFile::remove(recent_project_file());
        // Tests of cancelled or refused operations compare the status line with this text to show
        // that nothing was reported.
        window.statusBar()->showMessage("Ready");
        return folder;
    }
    // An untitled tab when none is open, as a restored text without a file gives one.
    void ensure_tab()
    {
        if (!window.current_editor())
            window.open_text(std::nullopt, QString(), false);
    }
    // The current tab's whole text, as a file's text is put there: no undo step, not modified.
    void set_text(const QString &text)
    {
        ensure_tab();
        // Goes past the cursor and the undo history, unlike type(), so a test can start from a
        // text that counts as unmodified.
        window.current_editor()->set_exact_text(text);
    }
    // Text typed by the user: sets the modified flag and leaves an undo step.
    void type(const QString &text)
    {
        ensure_tab();
        // Inserts at the cursor, which stands at the start of a file just opened: "edit " typed
        // into "first\n" gives "edit first\n".
        window.current_editor()->insertPlainText(text);
    }
};

// Makes saving into `folder` impossible while it lives. Root ignores permission bits, so a run
// as root also gives up its effective identity for the time.
class ReadOnlyFolder
{
public:
    // The permissions are set before the identity is given up, since only the owner of a folder or
    // root may change its bits.
    explicit ReadOnlyFolder(const QString &home, const QString &folder)
        : _home(home), _folder(folder)
    {
        // Once the process runs as another user it counts as "other" here, and without these bits
        // it could not even reach the folder inside the home.
        QFile::setPermissions(_home,
                              QFile::permissions(_home) | QFile::ExeOther | QFile::ReadOther);
        // Everyone may read and enter the folder and nobody may write to it, so no file can be
        // created, renamed or removed in it.
        QFile::setPermissions(_folder,
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            // Stays false when there is no such user or the switch fails, so the destructor takes
            // back only what was given up. Only the effective identity changes; the real one
            // remains root, which is what makes the way back possible.
            _dropped = nobody && seteuid(nobody->pw_uid) == 0;
        }
    }
    // The identity comes back first, because the permissions below can be changed only by the
    // owner or root.
    ~ReadOnlyFolder()
    {
        // Ends the whole run, since every later test would otherwise work under the wrong user.
        if (_dropped && seteuid(0) != 0)
            qFatal("could not take back the test's identity");
        // The owner needs the write bit again before the files in the folder can be removed with
        // the temporary home.
        QFile::setPermissions(_folder, QFile::permissions(_folder) | QFile::WriteOwner);
    }
    // Still being root means the identity could not be given up and the permission bits would stop
    // nothing. The test checks this before it saves, so a useless guard is not mistaken for a save
    // that wrongly succeeded.
    bool in_force() const { return geteuid() != 0; }

private:
    QString _home;
    QString _folder;
    bool _dropped = false;
};

// Lowers the file-size limit of this process while it lives; a write past it fails instead of
// ending the process.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, so any file written while the object lives is capped,
    // not just the document. Keep its scope down to the one call that has to fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit drops: its default action ends the process, while
        // an ignored one lets the write fail with the error "File too large".
        _previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_previous);
        // Only the soft limit goes down. The hard limit keeps its value, since a process without
        // privileges could not raise it again afterwards.
        const rlimit lowered {bytes, _previous.rlim_max};
        _in_force = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // Undone in the reverse order of the constructor, so there is no moment with the low limit
        // in force and the signal deadly again.
        setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _previous_handler);
    }
    bool in_force() const { return _in_force; }

private:
    // Both limits as they were, soft and hard, for the destructor to put back.
    rlimit _previous {};
    void (*_previous_handler)(int) = nullptr;
    bool _in_force = false;
};

// The ways a save is made to fail, each giving a different system error. The first two need a
// guard object around the save; the last comes from the path alone, which runs through a regular
// file.
enum class SaveFailure { FileSizeLimit, ReadOnlyFolder, FolderIsAFile };

} // namespace

// Lets the enum be a column type in a test table. It has to stand outside the unnamed namespace,
// at global scope, and after the enum's definition.
Q_DECLARE_METATYPE(SaveFailure)

class TestDocuments : public QObject
{
    Q_OBJECT
private slots:
    // --- New File ---

    void new_file_cleans_the_name_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected"); // relative to the project, or under HOME_MARK

        QTest::newRow("empty") << ""
                               << "untitled.py";
        QTest::newRow("blank") << "  \t "
                               << "untitled.py";
        QTest::newRow("the suggestion") << "untitled.py"
                                        << "untitled.py";
        QTest::newRow("no ending") << "notes"
                                   << "notes.py";
        // Only the exact ending ".py" counts as present, so "A.PY" gets a second one and becomes
        // "A.PY.py".
        QTest::newRow("ending compared case-sensitively") << "A.PY"
                                                          << "A.PY.py";
        QTest::newRow("surrounding blanks") << "  notes.py \t"
                                            << "notes.py";
        // Only the outer blanks are cut, so " my notes " becomes "my notes.py".
        QTest::newRow("inner blanks stay") << " my notes "
                                           << "my notes.py";
        QTest::newRow("sub-folder") << "src/app.py"
                                    << "src/app.py";
        QTest::newRow("nested, no ending") << "a/b/c"
                                           << "a/b/c.py";
        // The path is tidied before use: the leading "./" and the doubled separator go, which
        // leaves "src/tool.py".
        QTest::newRow("repeated separators and dots") << "./src//tool.py"
                                                      << "src/tool.py";
        QTest::newRow("absolute name stands alone")
            << HOME_MARK + "/elsewhere/abs" << HOME_MARK + "/elsewhere/abs.py";
    }
    // Besides the cleaned name, this covers everything a successful New File leaves behind: an
    // empty file, an unmodified tab with its path, the status line, the title and the remembered
    // project.
    void new_file_cleans_the_name()
    {
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        Desk desk;
        const QString project = desk.open_project();
        entry.replace(HOME_MARK, desk.home.path());
        // An expected name under the mark is taken as a whole path, any other is put below the
        // project, as the window is expected to do with the entry.
        const QString path = expected.startsWith(HOME_MARK)
            ? QString(expected).replace(HOME_MARK, desk.home.path())
            : project + "/" + expected;

        desk.dialogs->answer_text(entry);
        desk.window.new_file();

        // One dialog and no more: a name that is free brings no warning and no question.
        QCOMPARE(call_kinds(desk.dialogs), QStringList {"getText"});
        const ScriptedDialogs::Call ask = desk.dialogs->last();
        QCOMPARE(ask.title, QString("New File"));
        QCOMPARE(ask.text, QString("File name (.py):"));
        QCOMPARE(ask.initial, QString("untitled.py"));

        // The project folder starts out empty, so for rows such as "a/b/c" this also proves that
        // the missing sub-folders were made.
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(current_path(desk.window), std::optional<QString>(path));
        QCOMPARE(desk.text(), QString());
        QVERIFY(!desk.modified());
        QVERIFY(!desk.window.welcome_shown());
        QCOMPARE(desk.status(), "New file: " + path);
        QCOMPARE(desk.window.windowTitle(), QFileInfo(path).fileName() + TITLE_SUFFIX);
        // The project remembers its tabs, the new one among them.
        QCOMPARE(read_recent_project()->current, std::optional<QString>(path));
    }

    // The new file opens in a tab of its own; the edited one stays as it was, unasked.
    void new_file_opens_beside_the_current_document()
    {
        Desk desk;
        const QString project = desk.open_project();
        write_bytes(project + "/old.py", "print('old')\n");
        desk.window.open_file(project + "/old.py");
        // Leaves the first document modified, which is what could have made New File ask about
        // unsaved changes.
        desk.type("more");
        desk.dialogs->answer_text("fresh");

        desk.window.new_file();

        QCOMPARE(call_kinds(desk.dialogs), (QStringList {"getText"}));
        QCOMPARE(desk.window.tabs()->count(), 2);
        // Tab 0 is old.py, opened first; its edit must still be there and unsaved, as the file's
        // unchanged bytes at the end confirm.
        QVERIFY(desk.window.tabs()->session(0)->is_modified());
        QCOMPARE(current_path(desk.window), std::optional<QString>(project + "/fresh.py"));
        QCOMPARE(desk.text(), QString());
        QVERIFY(!desk.modified());
        // Nothing to undo means the user cannot step back from the new file into some earlier
        // text.
        QVERIFY(!desk.window.current_editor()->document()->isUndoAvailable());
        QCOMPARE(read_bytes(project + "/old.py"), QByteArray("print('old')\n"));
    }

    void new_file_refuses_a_taken_name_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::newRow("a file") << "file";
        QTest::newRow("a folder") << "folder";
        // A link to nowhere takes the name too, although an existence test that follows links
        // finds nothing there.
        QTest::newRow("a dangling link") << "link";
    }
    void new_file_refuses_a_taken_name()
    {
        QFETCH(QString, existing);
        Desk desk;
        const QString project = desk.open_project();
        const QString taken = project + "/notes.py";
        const QString link_target = project + "/missing.py";
        if (existing == "file")
            write_bytes(taken, "x = 1\n");
        else if (existing == "folder")
            QVERIFY(QDir().mkdir(taken));
        else
            QVERIFY(QFile::link(link_target, taken));
        // Gives the tab a path without putting a file on disk, so the checks at the end can tell
        // that the refusal left both text and path alone.
        desk.window.open_text(project + "/before.py", "keep me", false);

        desk.dialogs->answer_text("notes");
        desk.window.new_file();

        QCOMPARE(call_kinds(desk.dialogs), (QStringList {"getText", "warning"}));
        QCOMPARE(desk.dialogs->last().title, QString("Duvo"));
        // The entry was "notes" but the message names "notes.py": the clash is looked for after
        // the ending has been added.
        QCOMPARE(desk.dialogs->last().text, "A file named 'notes.py' already exists at:\n" + taken);
        // What held the name must be untouched. For the link, the missing target must still be
        // missing, since creating a file through the link would have made it.
        if (existing == "file")
            QCOMPARE(read_bytes(taken), QByteArray("x = 1\n"));
        else if (existing == "folder")
            QVERIFY(QDir(taken).isEmpty());
        else
            QVERIFY(QFileInfo(taken).isSymLink() && !QFileInfo::exists(link_target));
        QCOMPARE(desk.text(), QString("keep me"));
        QCOMPARE(current_path(desk.window), std::optional<QString>(project + "/before.py"));
        QCOMPARE(desk.status(), QString("Ready"));
    }

    void new_file_falls_back_to_home_data()
    {
        QTest::addColumn<bool>("with_project");
        QTest::newRow("no project") << false;
        // The window still has the project open while its folder no longer exists, so having a
        // project is not enough to choose it as the place.
        QTest::newRow("project folder removed from outside") << true;
    }
    void new_file_falls_back_to_home()
    {
        QFETCH(bool, with_project);
        Desk desk;
        QString project;
        if (with_project) {
            project = desk.open_project();
            QVERIFY(QDir(project).removeRecursively());
        }
        desk.dialogs->answer_text("script");
        desk.window.new_file();

        const QString path = desk.home.file("script.py");
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(current_path(desk.window), std::optional<QString>(path));
        // The new file goes to the home folder; the removed project folder must not come back as a
        // side effect.
        if (with_project)
            QVERIFY(!QFileInfo::exists(project));
    }

    void new_file_reports_a_failed_creation()
    {
        Desk desk;
        const QString project = desk.open_project();
        // A regular file standing where the entry "blocker/app.py" needs a folder makes the
        // creation fail for any user, root included.
        write_bytes(project + "/blocker", "not a folder\n");
        desk.type("unsaved");
        desk.dialogs->answer_text("blocker/app.py");

        desk.window.new_file();

        QCOMPARE(call_kinds(desk.dialogs), (QStringList {"getText", "critical"}));
        // The last line is the system's own text for the error, passed on behind the full path
        // that was tried.
        QCOMPARE(desk.dialogs->last().text,
                 "Could not create file:\n" + project + "/blocker/app.py\n\nNot a directory");
        QCOMPARE(desk.dialogs->last().title, QString("Duvo"));
        QCOMPARE(read_bytes(project + "/blocker"), QByteArray("not a folder\n"));
        QCOMPARE(desk.text(), QString("unsaved"));
        QVERIFY(desk.modified());
        // The tab was untitled before and must stay so: a file that could not be created leaves no
        // path behind.
        QVERIFY(!current_path(desk.window));
    }

    void new_file_cancelled_changes_nothing_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("clean text") << false << QStringList {"getText"};
        // The same single call as for the clean text, because a new file gets its own tab and puts
        // no typed text at risk.
        QTest::newRow("modified text") << true << QStringList {"getText"};
    }
    void new_file_cancelled_changes_nothing()
    {
        QFETCH(bool, modified);
        QFETCH(QStringList, calls);
        Desk desk;
        const QString project = desk.open_project();
        desk.set_text("draft");
        if (modified)
            desk.type("!");
        const QString before = desk.text();

        // No answer is queued, so the name dialog ends as if the user had cancelled it.
        desk.window.new_file();

        QCOMPARE(call_kinds(desk.dialogs), calls);
        QVERIFY(QDir(project).isEmpty());
        QCOMPARE(desk.text(), before);
        QCOMPARE(desk.modified(), modified);
        QVERIFY(!current_path(desk.window));
        QCOMPARE(desk.window.tabs()->count(), 1);
    }

    // --- Opening ---

    // Whatever held the focus before (here the output view), the user types on in the editor.
    void new_and_opened_files_take_the_keyboard_focus_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("new file") << "new";
        QTest::newRow("open file dialog") << "dialog";
        QTest::newRow("explorer double-click") << "explorer";
    }
    void new_and_opened_files_take_the_keyboard_focus()
    {
        QFETCH(QString, route);
        Desk desk;
        const QString path = desk.home.file("app.py");
        write_bytes(path, "x = 1\n");
        desk.window.show();
        desk.window.activateWindow();
        // A widget has the keyboard focus only in the active window, so the checks below would
        // fail if they ran before the window became active.
        QVERIFY(QTest::qWaitForWindowActive(&desk.window));
        // Moves the focus away from the editor first, so that finding it there at the end is the
        // work of the route under test.
        desk.window.output_view()->setFocus();
        QVERIFY(desk.window.output_view()->hasFocus());

        if (route == "new") {
            desk.dialogs->answer_text("fresh.py");
            desk.window.new_file();
        } else if (route == "dialog") {
            desk.dialogs->answer_text(path);
            desk.window.open_file_dialog();
        } else {
            // Sends the explorer's signal directly, which tests what the window does with it
            // without depending on where a row is drawn.
            emit desk.window.explorer()->file_double_clicked(path);
        }
        QVERIFY(current_path(desk.window));
        QVERIFY(desk.window.current_editor()->hasFocus());
    }

    void open_file_shows_the_text_with_a_fresh_history()
    {
        Desk desk;
        const QString path = desk.home.file("crlf.py");
        // Mixes the line endings: CR LF and a lone CR each count as one break, so "b = 2\rc = 3"
        // is shown as two lines.
        write_bytes(path, "a = 1\r\nb = 2\rc = 3\r\n");
        // Leaves an undo step in the window before the file is opened, so that the empty history
        // found afterwards belongs to the new tab.
        desk.type("typed before");
        QVERIFY(desk.window.current_editor()->document()->isUndoAvailable());

        desk.window.open_file(path);

        // Opening never asks: the typed text stays in its own tab.
        QVERIFY(desk.dialogs->calls.isEmpty());
        QCOMPARE(desk.window.tabs()->count(), 2);
        QCOMPARE(desk.text(), QString("a = 1\nb = 2\nc = 3\n"));
        QVERIFY(!desk.modified());
        QVERIFY(!desk.window.current_editor()->document()->isUndoAvailable());
        QCOMPARE(current_path(desk.window), std::optional<QString>(path));
        QVERIFY(!desk.window.welcome_shown());
        QCOMPARE(desk.status(), "Opened " + path);
        QCOMPARE(desk.window.windowTitle(), "crlf.py" + TITLE_SUFFIX);
    }

    // An open file is not read again: opening it goes to its tab, edits and undo history kept.
    void opening_an_open_file_goes_to_its_tab()
    {
        Desk desk;
        const QString path = desk.home.file("again.py");
        const QString other = desk.home.file("other.py");
        write_bytes(path, "first\n");
        write_bytes(other, "other\n");
        desk.window.open_file(path);
        // From here on the tab differs from the file. Reading the file again would give "first\n"
        // and lose both the edit and its undo step.
        desk.type("edit ");
        desk.window.open_file(other);

        desk.window.open_file(path);

        QVERIFY(desk.dialogs->calls.isEmpty());
        // Still two tabs: the second opening of the path added none.
        QCOMPARE(desk.window.tabs()->count(), 2);
        QCOMPARE(current_path(desk.window), path);
        QCOMPARE(desk.text(), QString("edit first\n"));
        QVERIFY(desk.modified());
        QVERIFY(desk.window.current_editor()->document()->isUndoAvailable());
    }

    // Every text change re-runs the live check, whose new total goes to the explorer's badge of
    // the current file: by then the current file must be the one the new text belongs to.
    void the_new_text_is_checked_for_its_own_file_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("opening") << "open";
        QTest::newRow("New File") << "new";
    }
    void the_new_text_is_checked_for_its_own_file()
    {
        QFETCH(QString, operation);
        Desk desk;
        const QString project = desk.open_project();
        write_bytes(project + "/before.py", "x = 1\n");
        write_bytes(project + "/after.py", "y = 2\n");
        // Opened before the connection below is made, so its own first result is not among those
        // collected.
        desk.window.open_file(project + "/before.py");

        // Every result any tab publishes names the file it belongs to.
        QList<std::optional<QString>> checked_for;
        connect(desk.window.tabs(), &DocumentTabs::session_changed, this,
                [&](DocumentSession *session) { checked_for.append(session->path()); });
        if (operation == "open") {
            desk.window.open_file(project + "/after.py");
        } else {
            desk.dialogs->answer_text("fresh");
            desk.window.new_file();
        }

        const QString expected = project + (operation == "open" ? "/after.py" : "/fresh.py");
        // Without this an empty list would pass, since the loop below would then compare nothing.
        QVERIFY(!checked_for.isEmpty());
        for (const std::optional<QString> &path : checked_for)
            QCOMPARE(path, std::optional<QString>(expected));
    }

    void open_file_failure_keeps_the_document_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // a folder is made when null
        QTest::newRow("invalid UTF-8") << "latin1.py" << QByteArray("caf\xe9 = 1\n");
        // In UTF-8 the byte e9 starts a sequence of three bytes, but a space follows here instead
        // of a continuation byte.
        QTest::newRow("cut-off sequence") << "cut.py" << QByteArray("x = '\xe2\x82'");
        // The bytes e2 82 start a sequence of three, and the closing quote stands where the third
        // byte should be.
        QTest::newRow("missing file") << "gone.py" << QByteArray();
        QTest::newRow("a folder") << "folder.py" << QByteArray("<folder>");
    }
    void open_file_failure_keeps_the_document()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        Desk desk;
        const QString path = desk.home.file(name);
        // The marker text makes a folder, a null array leaves nothing at the path, and other bytes
        // are written as a file.
        if (bytes == "<folder>")
            QVERIFY(QDir().mkdir(path));
        else if (!bytes.isNull())
            write_bytes(path, bytes);
        desk.window.open_text(desk.home.file("previous.py"), QString(), false);
        desk.type("previous text");

        desk.window.open_file(path);

        QString error;
        // The expected reason is taken from read_file() itself, so the test does not fix its
        // wording but does require the dialog to pass it on unchanged.
        QVERIFY(!read_file(path, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(call_kinds(desk.dialogs), QStringList {"critical"});
        QCOMPARE(desk.dialogs->last().title, QString("Duvo"));
        QCOMPARE(desk.dialogs->last().text, "Could not open file:\n" + path + "\n\n" + error);
        QCOMPARE(desk.text(), QString("previous text"));
        QVERIFY(desk.modified());
        QCOMPARE(current_path(desk.window), std::optional<QString>(desk.home.file("previous.py")));
        QCOMPARE(desk.window.tabs()->count(), 1);
    }

    void open_file_without_a_project_leaves_the_recent_file_data()
    {
        QTest::addColumn<QByteArray>("recent"); // null: no recent-project file
        QTest::newRow("none there") << QByteArray();
        QTest::newRow("one from an earlier run") << QByteArray(R"({"project": "/somewhere"})");
    }
    // With no project open there is nothing to remember: an absent file must stay absent, and one
    // from before must keep its very bytes.
    void open_file_without_a_project_leaves_the_recent_file()
    {
        QFETCH(QByteArray, recent);
        Desk desk;
        if (!recent.isNull())
            write_bytes(recent_project_file(), recent);
        const QString path = desk.home.file("alone.py");
        write_bytes(path, "pass\n");

        desk.window.open_file(path);

        QCOMPARE(current_path(desk.window), std::optional<QString>(path));
        if (recent.isNull())
            QVERIFY(!QFileInfo::exists(recent_project_file()));
        else
            QCOMPARE(read_bytes(recent_project_file()), recent);
    }

    void open_file_in_a_project_remembers_project_and_file()
    {
        Desk desk;
        // Names beyond ASCII, one character of them beyond U+FFFF, show how the remembered paths
        // are escaped.
        const QString project = desk.open_project("proj\u00e9");
        const QString path = project + "/caf\u00e9 \U0001F600.py";
        write_bytes(path, "pass\n");

        desk.window.open_file(path);

        const QString escaped_project = desk.home.path() + "/proj\\u00e9";
        const QString expected
            = QString(R"({"project": "%1", "file": "%1/caf\u00e9 \ud83d\ude00.py", )"
                      R"("files": ["%1/caf\u00e9 \ud83d\ude00.py"]})")
                  .arg(escaped_project);
        QCOMPARE(QString::fromLatin1(read_bytes(recent_project_file())), expected);
    }

    void open_file_dialog_never_asks_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::newRow("clean") << false;
        QTest::newRow("modified") << true;
    }
    void open_file_dialog_never_asks()
    {
        QFETCH(bool, modified);
        Desk desk;
        const QString path = desk.home.file("chosen.py");
        write_bytes(path, "chosen = True\n");
        if (modified)
            desk.type("draft");
        desk.dialogs->answer_text(path);

        desk.window.open_file_dialog();

        QCOMPARE(call_kinds(desk.dialogs), QStringList {"getOpenFileName"});
        QCOMPARE(desk.text(), QString("chosen = True\n"));
        // A fresh window has no tab, so the chosen file is alone in the first row; the typed draft
        // keeps its own tab in the second, which makes two.
        QCOMPARE(desk.window.tabs()->count(), modified ? 2 : 1);
    }

    void open_file_dialog_cancelled_changes_nothing()
    {
        Desk desk;
        desk.set_text("kept");
        desk.window.open_file_dialog();
        QCOMPARE(call_kinds(desk.dialogs), QStringList {"getOpenFileName"});
        QCOMPARE(desk.text(), QString("kept"));
        QVERIFY(!current_path(desk.window));
        QCOMPARE(desk.status(), QString("Ready"));
    }

    void file_dialogs_start_in_the_project_or_home_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("with_project");
        QTest::newRow("Open File, no project") << "Open File" << false;
        QTest::newRow("Open File, project") << "Open File" << true;
        QTest::newRow("Save As, no project") << "Save As" << false;
        QTest::newRow("Save As, project") << "Save As" << true;
    }
    void file_dialogs_start_in_the_project_or_home()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, with_project);
        Desk desk;
        const QString folder = with_project ? desk.open_project() : desk.home.path();
        // Save As needs a document to save. Neither dialog has an answer queued, so both end
        // cancelled and only the way they were asked matters.
        desk.ensure_tab();
        if (dialog == "Open File")
            desk.window.open_file_dialog();
        else
            QVERIFY(!desk.window.save_file_as());

        QCOMPARE(desk.dialogs->calls.size(), 1);
        const ScriptedDialogs::Call call = desk.dialogs->last();
        QCOMPARE(call.kind, dialog == "Open File" ? "getOpenFileName" : "getSaveFileName");
        QCOMPARE(call.title, dialog);
        // The starting folder is the open project's, or the home folder when there is none.
        QCOMPARE(call.initial, folder);
        QCOMPARE(call.filter, PYTHON_FILTER);
    }

    // --- Saving ---

    void save_without_a_path_cancelled_changes_nothing()
    {
        Desk desk;
        desk.type("draft");
        // Taken after the typing, so it is the title of a modified document, which a cancelled
        // save must leave as it is.
        const QString title = desk.window.windowTitle();

        QVERIFY(!desk.window.save_file());

        // A plain save of a document without a path turns into Save As; with that cancelled it
        // returns false and changes nothing.
        QCOMPARE(call_kinds(desk.dialogs), QStringList {"getSaveFileName"});
        QCOMPARE(desk.dialogs->last().title, QString("Save As"));
        QVERIFY(!current_path(desk.window));
        QCOMPARE(desk.text(), QString("draft"));
        QVERIFY(desk.modified());
        QCOMPARE(desk.window.windowTitle(), title);
        QCOMPARE(desk.status(), QString("Ready"));
    }

    void save_as_writes_to_the_chosen_path()
    {
        Desk desk;
        desk.type("print('hi')\n");
        // Neither "new" nor "folder" exists yet, so the save has to make both before it can write.
        const QString path = desk.home.file("new/folder/hi.py");
        desk.dialogs->answer_text(path);

        QVERIFY(desk.window.save_file());

        QCOMPARE(read_bytes(path), "print('hi')" + PLATFORM_LINE_BREAK);
        QCOMPARE(current_path(desk.window), std::optional<QString>(path));
        QVERIFY(!desk.modified());
        QCOMPARE(desk.status(), "Saved " + path);
        QCOMPARE(desk.window.windowTitle(), "hi.py" + TITLE_SUFFIX);
        // No project is open, so saving under a new name must not create the file that remembers
        // one.
        QVERIFY(!QFileInfo::exists(recent_project_file()));
    }

    void save_recreates_a_removed_folder()
    {
        Desk desk;
        const QString path = desk.home.file("sub/dir/x.py");
        write_bytes(path, "x = 1\n");
        desk.window.open_file(path);
        desk.type("# edited\n");
        // Takes away both folder levels while the file is open, so the save must rebuild "sub/dir"
        // without any dialog.
        QVERIFY(QDir(desk.home.file("sub")).removeRecursively());

        QVERIFY(desk.window.save_file());

        QCOMPARE(read_bytes(path),
                 "# edited" + PLATFORM_LINE_BREAK + "x = 1" + PLATFORM_LINE_BREAK);
        QVERIFY(desk.dialogs->calls.isEmpty());
    }

    void save_writes_also_when_clean()
    {
        Desk desk;
        const QString path = desk.home.file("clean.py");
        write_bytes(path, "mine\n");
        desk.window.open_file(path);
        // The tab still holds "mine" and counts as unmodified. A save that skipped clean documents
        // would leave this newer text in the file and fail the check below.
        write_bytes(path, "changed behind the editor's back\n");

        QVERIFY(desk.window.save_file());

        QCOMPARE(read_bytes(path), "mine" + PLATFORM_LINE_BREAK);
        QCOMPARE(desk.status(), "Saved " + path);
    }

    void open_then_save_gives_the_same_bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A null value means the same bytes as were read; only the row whose line endings change
        // gives its own.
        QTest::addColumn<QByteArray>("saved"); // with "\n" for the platform's line break

        // The literal is split after some escapes because a hex escape in C++ takes in every hex
        // digit that follows: "\xa8b" would be read as one number, not as a byte and the letter b.
        const QByteArray everything = "\xef\xbb\xbf# -*- \xc2\xa0 -*-\n"
                                      "s = 'a\xe2\x80\xa8"
                                      "b\xe2\x80\xa9"
                                      "c'\n"
                                      "def f():\n\treturn '\xf0\x9f\x98\x80\xf0\x9d\x94\x98'  \t\n"
                                      "   \n"
                                      "x = '\xef\xb7\x90\xef\xb7\x91'";
        QTest::newRow("no-break spaces") << QByteArray("x\xc2\xa0=\xc2\xa0 1\n") << QByteArray();
        QTest::newRow("line separator") << QByteArray("s = 'a\xe2\x80\xa8"
                                                      "b'\n")
                                        << QByteArray();
        // U+2029 is the character QTextDocument itself puts between paragraphs, so one from a file
        // could come back as a line break.
        QTest::newRow("paragraph separator") << QByteArray("s = 'a\xe2\x80\xa9"
                                                           "b'\n")
                                             << QByteArray();
        // The mark belongs to the file's bytes and has to come back with the save, neither dropped
        // nor doubled.
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfprint(1)\n") << QByteArray();
        QTest::newRow("tabs and trailing blanks")
            << QByteArray("if x:\n\tpass  \t\n   \n\t") << QByteArray();
        QTest::newRow("no final line break") << QByteArray("print(1)") << QByteArray();
        QTest::newRow("non-BMP characters")
            << QByteArray("s = '\xf0\x9f\x98\x80 \xf0\x9d\x94\x98'\n") << QByteArray();
        // These are U+FDD0 and U+FDD1, which QTextDocument uses internally to mark the start and
        // end of a frame.
        QTest::newRow("text-frame characters")
            << QByteArray("x = '\xef\xb7\x90\xef\xb7\x91'\n") << QByteArray();
        QTest::newRow("only line breaks") << QByteArray("\n\n\n") << QByteArray();
        QTest::newRow("empty file") << QByteArray("") << QByteArray();
        QTest::newRow("everything at once") << everything << QByteArray();
        // The one case where the bytes change: "a\r\nb\rc\r\n" is saved with the platform's break
        // after each of a, b and c.
        QTest::newRow("CR LF and lone CR become line breaks")
            << QByteArray("a\r\nb\rc\r\n") << QByteArray("a\nb\nc\n");
    }
    void open_then_save_gives_the_same_bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        // Asks for null and not for empty, since an empty file is a valid expected result as well.
        if (saved.isNull())
            saved = bytes;
        Desk desk;
        const QString path = desk.home.file("round.py");
        write_bytes(path, bytes);

        desk.window.open_file(path);
        QVERIFY(desk.dialogs->calls.isEmpty());
        QVERIFY(desk.window.save_file());

        QCOMPARE(read_bytes(path), saved.replace("\n", PLATFORM_LINE_BREAK));
    }

    void a_failed_save_leaves_the_file_as_it_was_data()
    {
        QTest::addColumn<SaveFailure>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("file size limit") << SaveFailure::FileSizeLimit << "File too large";
        QTest::newRow("read-only folder") << SaveFailure::ReadOnlyFolder << "Permission denied";
        QTest::newRow("Save As below a regular file")
            << SaveFailure::FolderIsAFile << "Not a directory";
    }
    // Each row breaks the save in a different way, then makes the same demands: the file keeps its
    // bytes, the folder gains nothing, the error is shown and the text still counts as unsaved.
    void a_failed_save_leaves_the_file_as_it_was()
    {
        QFETCH(SaveFailure, failure);
        QFETCH(QString, error);
        Desk desk;
        const QByteArray original = "original = '\xc2\xa0'\n";
        // For the last case the file that must stay is the one standing where a folder is needed.
        const QString kept = failure == SaveFailure::FolderIsAFile
            ? desk.home.file("docs/notes.txt")
            : desk.home.file("ro/x.py");
        write_bytes(kept, original);
        // The path being saved to. It is the kept file itself, except in the last case, where it
        // runs through that file as if it were a folder.
        QString path = kept;
        if (failure == SaveFailure::FolderIsAFile) {
            path = kept + "/x.py";
            desk.type("draft");
            desk.dialogs->answer_text(path);
        } else {
            desk.window.open_file(kept);
            // These 4096 characters go well past the limit of 1024 bytes, so the text cannot be
            // written whole.
            desk.type(QString(4096, u'x'));
        }

        // Starts as true so that only a save that really reports failure gets past the check after
        // the branches.
        bool saved = true;
        if (failure == SaveFailure::FileSizeLimit) {
            // The guard ends with this block, so the old limit is back before the results are
            // examined.
            FileSizeLimit limit(1024);
            QVERIFY(limit.in_force());
            saved = desk.window.save_file();
        } else if (failure == SaveFailure::ReadOnlyFolder) {
            // Also kept to its block: the files below are read with the permissions and the
            // identity restored.
            ReadOnlyFolder read_only(desk.home.path(), desk.home.file("ro"));
            QVERIFY(read_only.in_force());
            saved = desk.window.save_file();
        } else {
            saved = desk.window.save_file_as();
        }

        QVERIFY(!saved);
        QCOMPARE(read_bytes(kept), original);
        // Nothing left beside it either, such as the temporary file of the attempt.
        QCOMPARE(QDir(QFileInfo(kept).absolutePath())
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList {QFileInfo(kept).fileName()});
        QCOMPARE(desk.dialogs->last().kind, QString("critical"));
        QCOMPARE(desk.dialogs->last().title, QString("Duvo"));
        QCOMPARE(desk.dialogs->last().text, "Could not save file:\n" + path + "\n\n" + error);
        // The text must still count as modified, or a later close would drop it without asking.
        QVERIFY(desk.modified());
        QVERIFY(desk.window.windowTitle().startsWith("*"));
        // Save As takes the chosen path over even when the write then fails.
        QCOMPARE(current_path(desk.window), std::optional<QString>(path));
        QVERIFY(!desk.status().startsWith("Saved"));
    }

    // --- The unsaved-changes question ---

    void confirm_discard_changes_data()
    {
        QTest::addColumn<bool>("modified");
        // The path "blocked/a.py" runs through a regular file of that name, so a save to it fails.
        QTest::addColumn<QString>("file"); // empty: no path; "blocked" cannot be written
        // Held as a plain number in the table and turned back into a button when it is queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("go_on");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("written");

        QTest::newRow("clean, not asked")
            << false << "a.py" << int(QMessageBox::NoButton) << true << QStringList {} << false;
        QTest::newRow("discard") << true << "a.py" << int(QMessageBox::Discard) << true
                                 << QStringList {"question"} << false;
        QTest::newRow("cancel") << true << "a.py" << int(QMessageBox::Cancel) << false
                                << QStringList {"question"} << false;
        // Closing the question without choosing counts as Cancel, so the tab stays.
        QTest::newRow("box closed") << true << "a.py" << int(QMessageBox::NoButton) << false
                                    << QStringList {"question"} << false;
        QTest::newRow("save") << true << "a.py" << int(QMessageBox::Save) << true
                              << QStringList {"question"} << true;
        // Without a path, Save leads on to Save As. Cancelling that one means nothing was saved,
        // so the close has to stop as well.
        QTest::newRow("save, Save As cancelled")
            << true << "" << int(QMessageBox::Save) << false
            << QStringList {"question", "getSaveFileName"} << false;
        QTest::newRow("save fails") << true << "blocked" << int(QMessageBox::Save) << false
                                    << QStringList {"question", "critical"} << false;
    }
    void confirm_discard_changes()
    {
        QFETCH(bool, modified);
        QFETCH(QString, file);
        QFETCH(int, answer);
        QFETCH(bool, go_on);
        QFETCH(QStringList, calls);
        QFETCH(bool, written);
        Desk desk;
        write_bytes(desk.home.file("blocked"), "a file, not a folder\n");
        std::optional<QString> path;
        // An empty name leaves the path unset, which makes the tab untitled.
        if (!file.isEmpty())
            path = file == "blocked" ? desk.home.file("blocked/a.py") : desk.home.file(file);
        desk.window.open_text(path, "text", false);
        if (modified)
            desk.type("more ");
        desk.dialogs->answer_button(QMessageBox::StandardButton(answer));

        // The return value tells whether the tab was closed, and the tab count must agree with it.
        QCOMPARE(desk.window.close_current_tab(), go_on);
        QCOMPARE(desk.window.tabs()->count(), go_on ? 0 : 1);
        if (go_on)
            return;

        QCOMPARE(call_kinds(desk.dialogs), calls);
        if (modified) {
            const ScriptedDialogs::Call question = desk.dialogs->calls.first();
            QCOMPARE(question.title, QString("Duvo"));
            QCOMPARE(question.text, UNSAVED_QUESTION);
            QCOMPARE(question.buttons,
                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        }
        QCOMPARE(QFileInfo::exists(desk.home.file("a.py")), written);
        QCOMPARE(desk.modified(), modified && !written);
    }

    void save_with_save_as_cancelled_stops_the_operation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("closing the tab") << "tab";
        QTest::newRow("Close Project") << "project";
        QTest::newRow("closing the window") << "close";
    }
    void save_with_save_as_cancelled_stops_the_operation()
    {
        QFETCH(QString, operation);
        Desk desk;
        desk.type("untitled work");
        // Only the question gets an answer. The file dialog that follows has none and ends as
        // cancelled, which must stop the whole operation.
        desk.dialogs->answer_button(QMessageBox::Save);

        // Closing the tab or the window reports the stop by returning false; for the project it
        // shows only in the state checked below.
        if (operation == "tab")
            QVERIFY(!desk.window.close_current_tab());
        else if (operation == "project")
            desk.window.close_project();
        else
            QVERIFY(!desk.window.close());

        // Each dialog comes up once: after the cancelled Save As the question is not asked again.
        QCOMPARE(call_kinds(desk.dialogs), (QStringList {"question", "getSaveFileName"}));
        QCOMPARE(desk.text(), QString("untitled work"));
        QVERIFY(desk.modified());
        QVERIFY(!current_path(desk.window));
        // The home folder was empty at the start, so this proves that no file of any kind was
        // written on the way.
        QVERIFY(QDir(desk.home.path()).isEmpty());
    }
};

// Supplies the main function, which sets up the Qt application and runs the private slots as
// tests. The include after it is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
