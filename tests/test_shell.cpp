// The Shell tab with real interpreters in real pseudo-terminals: what is typed into the view
// reaches the interpreter, what it prints lands in the screen model.

#include "core/pty_process.h"
#include "core/runner.h"
#include "core/terminal_screen.h"
#include "ui/output/shell_panel.h"
#include "ui/output/terminal_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Generous: the machine running the tests may be busy with other builds.
constexpr int TIMEOUT_MS = 30000;
// Lines lose their trailing blanks, the prompt's space among them.
const QString PROMPT = QStringLiteral(">>>");
const char DEFAULT_INTERPRETER[] = "default";
const char PYREPL_INTERPRETER[] = "3.13";

QString all_text(const TerminalScreen *screen)
{
    return screen->text(screen->first_line(), 0, screen->screen_top() + screen->rows() - 1,
                        screen->columns());
}

QStringList all_lines(const TerminalScreen *screen)
{
    return all_text(screen).split(QLatin1Char('\n'));
}

int prompt_count(const TerminalScreen *screen)
{
    int count = 0;
    for (const QString &line : all_lines(screen))
        count += line == PROMPT || line.startsWith(PROMPT + ' ') ? 1 : 0;
    return count;
}

// The interpreter 3.13 brought, with its own line editor, where one is installed.
QString pyrepl_interpreter()
{
    static const QString found = [] {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PYENV_VERSION", "3.13.0");
        probe.setProcessEnvironment(environment);
        for (const QString &program : {QString("python3.13"), QString("python3")}) {
            probe.start(program,
                        {"-c",
                         "import sys; print(sys.version_info[:2] == (3, 13), "
                         "sys.executable)"});
            if (!probe.waitForFinished(TIMEOUT_MS))
                continue;
            const QStringList answer
                = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(' ');
            if (answer.size() == 2 && answer[0] == "True")
                return answer[1];
        }
        return QString();
    }();
    return found;
}

// Whether the process with this id still runs (a zombie does not count).
bool process_alive(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return ::kill(pid_t(pid), 0) == 0;
    const QByteArray line = stat.readAll();
    const int after_name = line.lastIndexOf(')');
    return after_name > 0 && line.mid(after_name + 2, 1) != "Z";
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _folder;
    std::unique_ptr<ShellPanel> _panel;

    TerminalScreen *screen() const { return _panel->view()->screen(); }

    // A fresh panel running the row's interpreter in the test folder, at its first prompt.
    bool start_shell(const QStringList &arguments = {})
    {
        QFETCH(QString, interpreter);
        _panel = std::make_unique<ShellPanel>();
        _panel->resize(700, 400);
        _panel->show();
        if (!QTest::qWaitForWindowExposed(_panel.get()))
            return false;
        _panel->focus_input();
        _panel->start(interpreter, arguments, _folder.path());
        return wait_for_prompts(1);
    }

    bool wait_for_prompts(int count)
    {
        QDeadlineTimer deadline(TIMEOUT_MS);
        while (prompt_count(screen()) < count && !deadline.hasExpired())
            QTest::qWait(10);
        if (prompt_count(screen()) < count)
            qWarning().noquote() << "screen:\n" << all_text(screen());
        return prompt_count(screen()) >= count;
    }

    bool wait_for_line(const QString &line)
    {
        QDeadlineTimer deadline(TIMEOUT_MS);
        while (!all_lines(screen()).contains(line) && !deadline.hasExpired())
            QTest::qWait(10);
        if (!all_lines(screen()).contains(line))
            qWarning().noquote() << "no line" << line << "on the screen:\n" << all_text(screen());
        return all_lines(screen()).contains(line);
    }

    // Types a line and waits for the prompt after it.
    bool enter(const QString &line)
    {
        const int before = prompt_count(screen());
        type(line);
        return wait_for_prompts(before + 1);
    }

    void type(const QString &line)
    {
        QTest::keyClicks(_panel->view(), line);
        QTest::keyClick(_panel->view(), Qt::Key_Return);
    }

    static void interpreters()
    {
        QTest::addColumn<QString>("interpreter");
        QTemporaryDir folder;
        QTest::newRow(DEFAULT_INTERPRETER) << PythonRunner::find_interpreter(folder.path());
        if (!pyrepl_interpreter().isEmpty())
            QTest::newRow(PYREPL_INTERPRETER) << pyrepl_interpreter();
    }

private slots:
    void cleanup() { _panel.reset(); }

    void one_plus_one_data() { interpreters(); }
    void one_plus_one()
    {
        QVERIFY(start_shell());
        QVERIFY(enter("1+1"));
        QVERIFY(all_lines(screen()).contains("2"));
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
