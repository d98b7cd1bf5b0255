#include "core/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const int PROGRAM_TIMEOUT_MS = 30'000;
// The release number, then what `git describe` said in parentheses: "0.1 (v0.1-3-g0b1d8cb-dirty)".
const QRegularExpression VERSION_LINE(
    QStringLiteral("^Duvo (\\S+)(?: \\((?:.*-g)?([0-9a-f]{7,40})(?:-dirty)?\\))?\\n$"));

struct Outcome
{
    int exit_code = -1;
    QString out;
    QString err;
};

// Runs the program with no display at all: no X or Wayland server and no platform chosen, as on
// a console or over ssh.
Outcome run_program(const QStringList &arguments, const QString &platform = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    if (!platform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", platform);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(DUVO_PROGRAM, arguments);
    if (!process.waitForFinished(PROGRAM_TIMEOUT_MS)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    Outcome outcome;
    outcome.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

bool is_git_checkout(const QString &folder)
{
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start("git", {"rev-parse", "--is-inside-work-tree"});
    return git.waitForFinished(PROGRAM_TIMEOUT_MS) && git.exitCode() == 0;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void version_is_printed_without_a_display_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << "--version";
        QTest::newRow("short") << "-v";
        QTest::newRow("after a path") << "some/file.py --version";
    }
    void version_is_printed_without_a_display()
    {
        QFETCH(QString, option);
        const Outcome outcome = run_program(option.split(' '));
        QCOMPARE(outcome.exit_code, 0);
        const QRegularExpressionMatch match = VERSION_LINE.match(outcome.out);
        QVERIFY2(match.hasMatch(), qPrintable(outcome.out));
        QCOMPARE(match.captured(1), QStringLiteral(DUVO_PROJECT_VERSION));
        QCOMPARE(outcome.out, QStringLiteral("Duvo %1\n").arg(duvo_version()));
    }

    // In a git checkout the version names a commit of this repository.
    void version_names_a_commit_of_the_checkout()
    {
        const QString source = qEnvironmentVariable("DUVO_SOURCE_DIR");
        if (!is_git_checkout(source))
            QSKIP("the sources are not a git checkout");
        const QString commit = VERSION_LINE.match(run_program({"--version"}).out).captured(2);
        QVERIFY2(!commit.isEmpty(), "the version carries no commit");
        QProcess git;
        git.setWorkingDirectory(source);
        git.start("git", {"cat-file", "-e", commit + "^{commit}"});
        QVERIFY(git.waitForFinished(PROGRAM_TIMEOUT_MS));
        QCOMPARE(git.exitCode(), 0);
    }

    void help_lists_the_command_line()
    {
        const Outcome outcome = run_program({"--help"});
        QCOMPARE(outcome.exit_code, 0);
        QVERIFY2(outcome.out.contains(QRegularExpression("^Usage: \\S*duvo \\[options\\] "
                                                         "\\[PATH\\.\\.\\.\\]\\n")),
                 qPrintable(outcome.out));
        for (const char *option : {"-h, --help", "-v, --version", "PATH"})
            QVERIFY2(outcome.out.contains(option), option);
    }

    // Once the toolkit has taken its own options out, anything left that is not Duvo's is a
    // mistake the user hears about.
    void unknown_option_is_refused()
    {
        const Outcome outcome = run_program({"--no-such-option"}, "offscreen");
        QCOMPARE(outcome.exit_code, 1);
        QVERIFY2(outcome.err.contains("Unknown option 'no-such-option'"), qPrintable(outcome.err));
    }

    void toolkit_options_are_not_refused()
    {
        const Outcome outcome
            = run_program({"-platform", "offscreen", "-style", "Fusion", "--no-such-option"});
        QCOMPARE(outcome.exit_code, 1);
        QVERIFY2(outcome.err.contains("no-such-option"), qPrintable(outcome.err));
        QVERIFY2(!outcome.err.contains("platform") && !outcome.err.contains("style"),
                 qPrintable(outcome.err));
    }

    // Asked by the system to end (a logout, a shutdown, the terminal it was started from
    // closing, Ctrl+C there), the window ends as a close would, asking nothing, and its exit
    // status names the signal, as a shell reports it.
    void a_signal_to_end_is_answered_like_a_close_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void a_signal_to_end_is_answered_like_a_close()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        const QString project = home.filePath("demo");
        const QString file = project + "/main.py";
        QVERIFY(QDir().mkpath(project));
        QFile source(file);
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("x = 1\n");
        source.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(DUVO_PROGRAM, {project, file});
        QVERIFY(program.waitForStarted(PROGRAM_TIMEOUT_MS));
        // The window makes the snapshot store while it is built, after the signals are watched.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.filePath(".duvo_recovery")),
                                 PROGRAM_TIMEOUT_MS);
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(PROGRAM_TIMEOUT_MS));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + signal);
        QFile recent(home.filePath(".duvo_recent.json"));
        QVERIFY(recent.open(QIODevice::ReadOnly));
        QVERIFY(recent.readAll().contains(file.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
