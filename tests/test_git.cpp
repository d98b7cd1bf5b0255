/*
 * Drives the main window's git push and update actions against real repositories, then checks the
 * terminal text, the recorded dialogs and the commits that result. Qt Test calls init() before a
 * test, which builds a new remote in a temporary folder; the test clones working copies from it,
 * prepares commits and calls window() to get a main window with its own home folder. Git runs in
 * the terminal while the event loop turns, so the tests wait for an expected number of prompts
 * before they compare commit ids. cleanup() then takes the window down before the folders it works
 * in.
 */
#include "core/version.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"
#include "ui/output/terminal.h"
#include "ui/window/main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <optional>

namespace {

// Compared whole with the dialog's text, so a change of wording in the application has to be made
// here too.
const QString NOTHING_TO_PUSH_FROM = "Open a project folder or file first to run git push.";
const QString BUSY_MESSAGE = "(A command is already running, please wait.)";
// A prompt is the folder, a line break and "$ ", so it takes two lines of the terminal. The mark
// without a folder serves to find where a command's output begins.
const QString PROMPT_MARK = "\n$ ";
// Git over a local folder answers within moments; this only bounds a broken run.
const int GIT_TIMEOUT_MS = 20'000;

// A bare repository as the remote, with working copies cloned from it, all in one temporary
// folder outside the home folder.
class Repositories
{
public:
    // The folder and all clones in it go when this object is destroyed, so paths it has handed out
    // lead nowhere after that.
    Repositories() { _root.setAutoRemove(true); }

    // The tests compare these paths as text with what the prompt and pwd print, so links in the
    // temporary folder's own path are resolved first. Just the root is resolved, because
    // canonicalPath() gives an empty string for something that does not exist yet, and `name` is
    // often still to be created.
    QString path(const QString &name) const
    {
        return QDir(QDir(_root.path()).canonicalPath()).filePath(name);
    }
    QString remote() const { return path("remote.git"); }

    // Runs git to the end; the output when it succeeded.
    std::optional<QString> git(const QString &folder, const QStringList &arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(folder);
        // Git reports errors on the error channel; merged, they appear in the warnings below. The
        // returned text can therefore hold both channels.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("git", arguments);
        // This is also false when git could not be started at all, so a machine without git ends
        // up here as well.
        if (!process.waitForFinished(GIT_TIMEOUT_MS)) {
            process.kill();
            // A killed process still has to be waited for, otherwise the QProcess would be
            // destroyed while it runs.
            process.waitForFinished();
            qWarning() << "git" << arguments << "did not finish";
            return std::nullopt;
        }
        const QString output = QString::fromUtf8(process.readAll());
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qWarning() << "git" << arguments << "failed:" << output;
            return std::nullopt;
        }
        return output;
    }

    // The remote with one commit on main.
    bool create_remote()
    {
        // The first commit is made in an ordinary repository and then cloned bare, because git
        // refuses by default to push to a branch that is checked out. Naming the branch main keeps
        // the result independent of git's own default. The chain stops at the first step that
        // fails; a git call that succeeds without output still counts as true, since its optional
        // holds an empty string.
        const QString seed = path("seed");
        return QDir().mkpath(seed) && git(seed, {"init", "-q", "-b", "main"})
            && commit(seed, "README", "first\n")
            && git(_root.path(), {"clone", "-q", "--bare", seed, remote()});
    }

    // A working copy of the remote whose main follows the remote's main.
    std::optional<QString> clone(const QString &name) const
    {
        // A quiet clone prints nothing of use, so the caller gets the new folder's path in place
        // of git's output.
        if (!git(_root.path(), {"clone", "-q", remote(), path(name)}))
            return std::nullopt;
        return path(name);
    }

    // Appends `text` to the file, creating it if needed, and commits that one file. Appending
    // makes a second call for the same file a real change; if nothing had changed, git commit
    // would fail and so would this.
    bool commit(const QString &folder, const QString &file, const QString &text) const
    {
        QFile out(QDir(folder).filePath(file));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Append) || out.write(text.toUtf8()) < 0)
            return false;
        // Closing writes out what is still buffered, so git add reads the full text.
        out.close();
        return git(folder, {"add", file}) && git(folder, {"commit", "-q", "-m", "Change " + file});
    }

    // The full commit id that `ref` names, without git's line break. The result is empty when git
    // fails, for instance for an unknown ref.
    QString head(const QString &folder, const QString &ref = "HEAD") const
    {
        return git(folder, {"rev-parse", ref}).value_or(QString()).trimmed();
    }

    // Every push that reaches the remote leaves a line in the log, then waits until the test
    // creates the release file (or, so that a failing test cannot hang, for at most 15 seconds).
    bool hold_pushes(const QString &log, const QString &release) const
    {
        // Git runs this hook in the remote before it moves any branch, so while the hook waits the
        // push is under way and main still has its old commit.
        QFile hook(QDir(remote()).filePath("hooks/pre-receive"));
        if (!hook.open(QIODevice::WriteOnly))
            return false;
        // The hook first reads its whole input, the list of branches git sends it, so that git
        // does not write into a closed pipe. The waiting loop makes at most 300 rounds of 0.05
        // seconds, which gives the 15 seconds.
        hook.write(
            QString("#!/bin/sh\n"
                    "cat > /dev/null\n"
                    "echo received >> '%1'\n"
                    "i=0\n"
                    "while [ ! -e '%2' ] && [ $i -lt 300 ]; do sleep 0.05; i=$((i+1)); done\n")
                .arg(log, release)
                .toUtf8());
        hook.close();
        // Git passes over a hook that is not executable, and the push would then not be held.
        return hook.setPermissions(hook.permissions() | QFile::ExeOwner);
    }

private:
    QTemporaryDir _root;
};

// Takes the terminal's inner text widget by type, so the window must already have built it. Lines
// are separated by "\n" here, which the prompt texts rely on.
QString terminal_text(MainWindow &window)
{
    return window.terminal()->findChild<InlineInputOutput *>()->toPlainText();
}

QString prompt_of(const QString &folder)
{
    return folder + PROMPT_MARK;
}

// The terminal is idle again in `folder` after `prompts` prompts showing it.
bool terminal_idle_in(MainWindow &window, const QString &folder, int prompts)
{
    const QString text = terminal_text(window);
    // Both halves are needed: the right ending alone could be seen before the command has begun,
    // and the right count alone while output still follows the last prompt. They look at one copy
    // of the text, so they describe the same moment.
    return text.count(prompt_of(folder)) == prompts && text.endsWith(prompt_of(folder));
}

// Opens `folder` as the project the way the command line does. The terminal moves there too,
// which shows one prompt of its own.
void open_project(MainWindow &window, const QString &folder)
{
    window.open_paths({folder});
}

// A file that cannot be opened counts as 0 lines, because the log does not exist until the hook
// first runs and the tests poll it from before that. A last line without its line break is not
// counted.
int lines_in(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}

} // namespace

// One object serves all tests, so whatever a test changes in these members has to be rebuilt by
// init() or window() for the next one.
class TestGit : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> _home;
    // Set by window(), so a test has to call that before it looks at the recorded dialogs.
    ScriptedDialogs *_dialogs = nullptr;
    std::unique_ptr<MainWindow> _window;
    std::unique_ptr<Repositories> _repos;

    // Builds the surroundings of a window and then the window. The home folder comes first because
    // the new window's terminal starts in it. Call this once per test: a second call would replace
    // the home folder while the old window still stands.
    MainWindow &window()
    {
        _home = std::make_unique<TempHome>();
        _dialogs = ScriptedDialogs::install();
        _window = std::make_unique<MainWindow>();
        return *_window;
    }

private slots:
    void initTestCase()
    {
        // The commits the tests make, and the git the terminal starts, see no configuration of
        // the machine's and never ask for anything.
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        // With this set, git fails at once where it would otherwise wait for a user name or
        // password.
        qputenv("GIT_TERMINAL_PROMPT", "0");
        // With the machine's configuration out of sight git may know no identity, and it will not
        // commit without one. Author and committer are separate, so both are given; child
        // processes inherit them.
        qputenv("GIT_AUTHOR_NAME", "Duvo Test");
        qputenv("GIT_AUTHOR_EMAIL", "test@duvo.invalid");
        qputenv("GIT_COMMITTER_NAME", "Duvo Test");
        qputenv("GIT_COMMITTER_EMAIL", "test@duvo.invalid");
    }

    // Runs before every data row too, so rows can reuse folder names such as "work" and none sees
    // another's commits.
    void init()
    {
        _repos = std::make_unique<Repositories>();
        QVERIFY(_repos->create_remote());
    }

    // Qt Test runs this after a failed test as well. The window goes first because its terminal
    // may still be working in the home folder or a clone.
    void cleanup()
    {
        _window.reset();
        _home.reset();
        _repos.reset();
    }

    void push_runs_in_the_chosen_folder_data()
    {
        QTest::addColumn<bool>("project_open");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("layout");
        // The file is named relative to the working copy; "elsewhere/" puts it outside any.
        QTest::newRow("project folder") << true << ""
                                        << "";
        // The open file lies outside any working copy, so a push from its folder could not
        // succeed; the row passes only if the project folder is preferred.
        QTest::newRow("project folder before the open file's folder")
            << true << "elsewhere/notes.py"
            << "";
        QTest::newRow("only a file open: its folder") << false << "main.py"
                                                      << "";
        QTest::newRow("tabs minimised first") << true << ""
                                              << "minimised";
        QTest::newRow("explorer maximised first") << true << ""
                                                  << "explorer maximised";
    }
    // The working copy is put one commit ahead of the remote, and the two heads are checked to
    // differ first, so that finding them equal at the end proves the push.
    void push_runs_in_the_chosen_folder()
    {
        QFETCH(bool, project_open);
        QFETCH(QString, file);
        QFETCH(QString, layout);

        const std::optional<QString> work = _repos->clone("work");
        QVERIFY(work);
        QVERIFY(_repos->commit(*work, "main.py", "print('ahead')\n"));
        const QString ahead = _repos->head(*work);
        QVERIFY(_repos->head(_repos->remote(), "main") != ahead);
        QVERIFY(QDir().mkpath(_repos->path("elsewhere")));

        MainWindow &w = window();
        if (project_open)
            open_project(w, *work);
        if (!file.isEmpty()) {
            // "elsewhere/notes.py" is resolved beside the clone, "main.py" inside it.
            const bool elsewhere = file.startsWith("elsewhere/");
            w.open_text(elsewhere ? _repos->path(file) : QDir(*work).filePath(file), QString(),
                        false);
        }
        if (layout == "minimised")
            w.minimize_bottom_panel();
        else if (layout == "explorer maximised")
            w.maximize_pane(PANE_EXPLORER);
        const QString before = terminal_text(w);
        // Counted rather than assumed, because opening a project has already printed a prompt for
        // this folder.
        const int prompts_before = before.count(prompt_of(*work));
        QVERIFY(before.startsWith(prompt_of(_home->path())));

        w.git_push();

        // These checks follow without any waiting: git_push() must have brought the terminal to
        // the front and undone a minimised or maximised layout by the time it returns.
        QVERIFY(_dialogs->calls.isEmpty());
        QCOMPARE(w.bottom_tabs()->currentWidget(), w.terminal());
        QVERIFY(!w.pane_layout().bottom_minimized);
        QVERIFY(!w.pane_layout().maximized);
        QVERIFY(!w.bottom_tabs()->isHidden());
        QVERIFY(!w.explorer()->isHidden());

        // Two more prompts are due: one as the terminal moves to the folder and one when git has
        // ended. Starting from 1, the wait is for 3.
        QTRY_VERIFY_WITH_TIMEOUT(terminal_idle_in(w, *work, prompts_before + 2), GIT_TIMEOUT_MS);
        QCOMPARE(_repos->head(_repos->remote(), "main"), ahead);
        const QString text = terminal_text(w);
        // The old prompt's line carries the new folder; the command itself is not echoed.
        QVERIFY(text.startsWith(before + prompt_of(*work) + "\n"));
        QVERIFY(text.contains("main -> main"));

        // The terminal stays in that folder for the lines that follow.
        w.terminal()->_run_command("pwd");
        QTRY_VERIFY_WITH_TIMEOUT(terminal_idle_in(w, *work, prompts_before + 3), GIT_TIMEOUT_MS);
        // The command is not echoed, so the mark is followed by a line break and then directly by
        // the folder that pwd printed.
        QVERIFY(terminal_text(w).contains(PROMPT_MARK + "\n" + *work + "\n"));
    }

    // A branch with no upstream: with one remote the first push sets it; with none the terminal
    // says so in the error colour and git is not asked to push; with several, git says which
    // to choose.
    void first_push_of_a_new_branch_data()
    {
        QTest::addColumn<int>("remotes");
        QTest::newRow("one remote") << 1;
        QTest::newRow("no remote") << 0;
        QTest::newRow("two remotes") << 2;
    }
    void first_push_of_a_new_branch()
    {
        QFETCH(int, remotes);
        std::optional<QString> work = _repos->clone("work");
        QVERIFY(work);
        if (remotes == 0)
            QVERIFY(_repos->git(*work, {"remote", "remove", "origin"}));
        // Both remotes lead to the same repository, so what git lacks is the choice of a name and
        // not a place to push to.
        if (remotes == 2)
            QVERIFY(_repos->git(*work, {"remote", "add", "mirror", _repos->remote()}));
        QVERIFY(_repos->git(*work, {"checkout", "-q", "-b", "feature"}));
        QVERIFY(_repos->commit(*work, "feature.py", "print('new')\n"));

        MainWindow &w = window();
        open_project(w, *work);
        const int prompts_before = terminal_text(w).count(prompt_of(*work));
        w.git_push();
        // All three cases end with the same two extra prompts, also the one in which git is not
        // asked to push.
        QTRY_VERIFY_WITH_TIMEOUT(terminal_idle_in(w, *work, prompts_before + 2), GIT_TIMEOUT_MS);
        QVERIFY(_dialogs->calls.isEmpty());
        const QString text = terminal_text(w);

        // With --verify -q git fails when the branch is missing, which leaves the optional empty.
        // That is how the cases below tell that nothing was pushed.
        const std::optional<QString> pushed
            = _repos->git(_repos->remote(), {"rev-parse", "--verify", "-q", "feature"});
        if (remotes == 1) {
            QCOMPARE(pushed.value_or(QString()).trimmed(), _repos->head(*work));
            QCOMPARE(_repos->git(*work, {"rev-parse", "--abbrev-ref", "@{upstream}"})
                         .value_or(QString())
                         .trimmed(),
                     QString("origin/feature"));
            QVERIFY(!text.contains("no upstream"));
            return;
        }
        QVERIFY(!pushed);
        if (remotes == 2) {
            QVERIFY(text.contains("no upstream branch"));
            return;
        }
        const QString message
            = "error: This repository has no remote to push to. Add one with: git remote add "
              "origin <url>";
        QVERIFY(text.contains(message + "\n"));
        auto *view = w.terminal()->findChild<InlineInputOutput *>();
        QTextCursor at(view->document());
        // A cursor reports the format of the character before it, so it has to stand one past the
        // start: for a message at 40, position 41 gives the colour of its first letter.
        at.setPosition(int(text.indexOf(message)) + 1);
        QCOMPARE(at.charFormat().foreground().color(), QColor("#ff0000"));
    }

    void push_with_nothing_open_only_says_so()
    {
        MainWindow &w = window();
        // The panel is hidden and the status bar given a known text beforehand, so that any change
        // the refused push made to them would show.
        w.minimize_bottom_panel();
        w.statusBar()->showMessage("before");
        const QString before = terminal_text(w);

        w.git_push();

        QCOMPARE(_dialogs->calls.size(), 1);
        QCOMPARE(_dialogs->last().kind, QString("information"));
        QCOMPARE(_dialogs->last().title, QString("Duvo"));
        QCOMPARE(_dialogs->last().text, NOTHING_TO_PUSH_FROM);
        QVERIFY(w.pane_layout().bottom_minimized);
        QVERIFY(w.bottom_tabs()->isHidden());
        QCOMPARE(w.bottom_tabs()->currentWidget(), w.output_container());
        QCOMPARE(w.statusBar()->currentMessage(), QString("before"));
        // Output of a command would arrive through the event loop; this gives it time to appear
        // before the text is compared.
        QTest::qWait(200);
        QCOMPARE(terminal_text(w), before);
    }

    void push_while_a_push_runs_gets_the_busy_message()
    {
        const std::optional<QString> work = _repos->clone("work");
        QVERIFY(work);
        QVERIFY(_repos->commit(*work, "main.py", "print('ahead')\n"));
        const QString log = _repos->path("received.log");
        const QString release = _repos->path("release");
        QVERIFY(_repos->hold_pushes(log, release));

        MainWindow &w = window();
        open_project(w, *work);
        const int prompts_before = terminal_text(w).count(prompt_of(*work));
        w.git_push();
        // Once the hook has written its line, the first push is known to be running and held, so
        // the second call cannot come too early or too late.
        QTRY_COMPARE_WITH_TIMEOUT(lines_in(log), 1, GIT_TIMEOUT_MS);

        w.git_push();
        // The refusal is checked without waiting, since it has to be printed within the call
        // itself.
        QVERIFY(terminal_text(w).endsWith(BUSY_MESSAGE + "\n" + prompt_of(*work)));

        // The hook looks only for the file's existence, so opening it once for writing is enough
        // to let the push go on.
        QVERIFY(QFile(release).open(QIODevice::WriteOnly));
        // Prompts: before the first push, before the second, after the busy message, at the end.
        QTRY_VERIFY_WITH_TIMEOUT(terminal_idle_in(w, *work, prompts_before + 4), GIT_TIMEOUT_MS);
        QCOMPARE(_repos->head(_repos->remote(), "main"), _repos->head(*work));
        // A second git would have pushed alongside the first, or found nothing left to push.
        QCOMPARE(lines_in(log), 1);
        QVERIFY(!terminal_text(w).contains("up-to-date"));
        QVERIFY(_dialogs->calls.isEmpty());
    }

    void update_pulls_the_application_folder_data()
    {
        QTest::addColumn<bool>("project_open");
        QTest::newRow("no project open") << false;
        QTest::newRow("a project open stays as it was") << true;
    }
    // All three clones start at the same commit, and "other" then pushes a new one, which leaves
    // the installation and the project one behind. Afterwards the installation must have the new
    // commit and the project still the old one, which shows where the pull ran.
    void update_pulls_the_application_folder()
    {
        QFETCH(bool, project_open);

        const std::optional<QString> installation = _repos->clone("duvo");
        const std::optional<QString> project = _repos->clone("project");
        const std::optional<QString> other = _repos->clone("other");
        QVERIFY(installation && project && other);
        const QString old_head = _repos->head(*installation);
        QVERIFY(_repos->commit(*other, "new.py", "print('new')\n"));
        QVERIFY(_repos->git(*other, {"push", "-q"}));
        const QString new_head = _repos->head(_repos->remote(), "main");
        QVERIFY(new_head != old_head);

        MainWindow &w = window();
        // Before a folder is set, the update works in the folder of the running executable with
        // links resolved. This must be read before the next line replaces it.
        QCOMPARE(w.update_folder(),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
        w.set_application_folder(*installation);
        if (project_open)
            open_project(w, *project);
        w.minimize_bottom_panel();

        const QString worked_in = w.terminal()->working_directory();
        w.update_duvo();

        QCOMPARE(w.bottom_tabs()->currentWidget(), w.terminal());
        QVERIFY(!w.pane_layout().bottom_minimized);
        // The pull runs in the installation; then the terminal goes back where it worked.
        QTRY_VERIFY_WITH_TIMEOUT(terminal_text(w).contains(prompt_of(*installation)),
                                 GIT_TIMEOUT_MS);
        // The terminal already ended with this prompt before the update, so this wait has a
        // meaning only after the one for the installation's prompt.
        QTRY_VERIFY_WITH_TIMEOUT(terminal_text(w).endsWith(prompt_of(worked_in)), GIT_TIMEOUT_MS);
        QCOMPARE(w.terminal()->working_directory(), worked_in);
        QCOMPARE(_repos->head(*installation), new_head);
        QCOMPARE(_repos->head(*project), old_head);
        QVERIFY(_dialogs->calls.isEmpty());
    }

    // A copy installed from the package has no working copy: the user is told so, and the
    // terminal stays where it was.
    void update_of_a_packaged_copy_says_so()
    {
        MainWindow &w = window();
        // An empty folder has no git marker, which is what makes the update treat it as a packaged
        // copy.
        QTemporaryDir installed;
        w.set_application_folder(installed.path());
        const QString before = terminal_text(w);
        const QString worked_in = w.terminal()->working_directory();
        w.update_duvo();
        QCOMPARE(_dialogs->last().kind, QString("information"));
        QCOMPARE(_dialogs->last().text,
                 QString("This copy of Duvo was installed by the system's package manager, which "
                         "also updates it."));
        QCOMPARE(terminal_text(w), before);
        QCOMPARE(w.terminal()->working_directory(), worked_in);
    }

    void help_lists_every_shortcut_and_the_versions()
    {
        const QString shortcuts = keyboard_shortcuts_text();
        QVERIFY(shortcuts.contains("Run File    Ctrl+R, F5"));
        QVERIFY(shortcuts.contains("Close Tab    Ctrl+W"));
        QVERIFY(shortcuts.contains("Indent Lines    Tab"));
        QVERIFY(!shortcuts.contains("Show Explorer"));
        MainWindow &w = window();
        w.show_about();
        QCOMPARE(_dialogs->last().title, QString("About Duvo"));
        // Both versions are asked for while the test runs, so a new release needs no change here.
        QVERIFY(_dialogs->last().text.contains(duvo_version()));
        QVERIFY(_dialogs->last().text.contains(QString::fromLatin1(qVersion())));
    }
};

// Widgets need a full QApplication, which this main creates. The moc file is included because the
// class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestGit)
#include "test_git.moc"
