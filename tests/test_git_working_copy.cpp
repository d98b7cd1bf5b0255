/*
 * Checks is_git_working_copy() against folders made once in initTestCase() and shared by all rows:
 * a real repository, a linked worktree, a symbolic link, plain folders and two false markers. The
 * rows only read them, so their order does not matter. The rows expecting false need a temporary
 * folder that is not itself inside a repository.
 */
#include "core/git_working_copy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const int GIT_TIMEOUT_MS = 20'000;

// True when git ended in time with exit code 0. The wait is tested first, so a git that could not
// start is reported as a failure too.
bool git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("git", arguments);
    if (!process.waitForFinished(GIT_TIMEOUT_MS) || process.exitCode() != 0) {
        qWarning() << "git" << arguments << "failed:" << process.readAll();
        return false;
    }
    return true;
}

} // namespace

// Real repositories made with git, beside plain folders, all in one temporary folder.
class TestGitWorkingCopy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(_root.isValid());
        const QDir root(_root.path());
        QVERIFY(root.mkpath("plain/inner"));
        QVERIFY(root.mkpath("repo/src/deep"));
        QVERIFY(git(root.filePath("repo"), {"init", "-q"}));
        // A worktree can only be added once there is a commit to check out, so an empty one is
        // made, with its identity given on the command line.
        QVERIFY(git(root.filePath("repo"),
                    {"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "--allow-empty",
                     "-m", "first"}));
        QVERIFY(git(root.filePath("repo"), {"worktree", "add", "-q", root.filePath("linked")}));
        // The first path is the link's target, the second the link itself.
        QVERIFY(QFile::link(root.filePath("repo/src"), root.filePath("plain/into-repo")));
        // Looks like a repository's marker but is neither a git folder nor a pointer to one.
        QVERIFY(root.mkpath("fake/.git"));
        QFile note(root.filePath("fake-file/.git"));
        // The QFile above has not touched the disk yet, so its folder can still be made before it
        // is opened.
        QVERIFY(root.mkpath("fake-file"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("not a pointer\n");
    }

    void folder_is_a_working_copy_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("expected");
        QTest::newRow("top of a repository") << "repo" << true;
        QTest::newRow("folder deep inside") << "repo/src/deep" << true;
        // filePath() keeps the "..", so the function gets the path in this form.
        QTest::newRow("the .git folder's own parent, spelt with ..") << "repo/src/.." << true;
        QTest::newRow("linked worktree (.git is a file)") << "linked" << true;
        QTest::newRow("plain folder") << "plain/inner" << false;
        QTest::newRow("link from a plain folder into a repository") << "plain/into-repo" << true;
        QTest::newRow("empty .git folder") << "fake" << false;
        QTest::newRow(".git file without gitdir") << "fake-file" << false;
        QTest::newRow("missing folder") << "gone/away" << false;
        // The repositories lie below this folder, so the search must go upwards and not down.
        QTest::newRow("the temporary folder itself") << "." << false;
    }
    void folder_is_a_working_copy()
    {
        QFETCH(QString, folder);
        QFETCH(bool, expected);
        QCOMPARE(is_git_working_copy(QDir(_root.path()).filePath(folder)), expected);
    }

    void empty_path_is_no_working_copy() { QVERIFY(!is_git_working_copy(QString())); }

private:
    QTemporaryDir _root;
};

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestGitWorkingCopy)
#include "test_git_working_copy.moc"
