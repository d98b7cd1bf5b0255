/*
 * Opens files and folders in a real main window and reads the shell's text back from its terminal
 * screen. Each test builds its own temporary home and window, so no running shell is shared. Shell
 * output arrives asynchronously and is polled for, while the chosen tab and the started state are
 * checked straight after the call.
 */
#include "core/terminal_screen.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/output/shell_panel.h"
#include "ui/output/terminal_view.h"
#include "ui/window/main_window.h"

#include <QTabWidget>
#include <QTest>

namespace {

// An upper limit, not a delay: the QTRY checks go on as soon as the text appears.
constexpr int TIMEOUT_MS = 30000;

QString screen_text(const ShellPanel *shell)
{
    const TerminalScreen *screen = shell->view()->screen();
    // The last visible row is screen_top + rows - 1, so 23 for 24 rows with the top at 0.
    return screen->text(screen->first_line(), 0, screen->screen_top() + screen->rows() - 1,
                        screen->columns());
}

} // namespace

// The Shell tab in the window: started the first time it is shown, in the project folder; Run
// File in Shell leaves the program's variables to inspect.
class TestShellTab : public QObject
{
    Q_OBJECT
private slots:
    void the_tab_starts_in_the_project_the_first_time_it_is_shown()
    {
        if (!ShellPanel::is_available())
            QSKIP("This system has no pseudo-terminals.");
        // Declared before the window, so the window is destroyed first and the folder outlives it.
        TempHome home;
        ScriptedDialogs::install();
        const QString project = home.file("proj");
        write_bytes(project + "/keep.txt", "");
        MainWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.open_project(project);
        QVERIFY(!window.shell()->has_started());
        window.show_bottom_panel(PANE_SHELL);
        // QCOMPARE needs both sides to have one type, hence the cast.
        QCOMPARE(window.bottom_tabs()->currentWidget(), static_cast<QWidget *>(window.shell()));
        QVERIFY(window.shell()->has_started());
        QCOMPARE(window.shell()->working_folder(), project);
        QTRY_VERIFY_WITH_TIMEOUT(screen_text(window.shell()).contains(">>>"), TIMEOUT_MS);
    }

    void run_file_in_shell_keeps_the_variables()
    {
        if (!ShellPanel::is_available())
            QSKIP("This system has no pseudo-terminals.");
        TempHome home;
        ScriptedDialogs::install();
        const QString path = home.file("prog.py");
        // The sum is 45, so doubling it at the prompt below must print 90.
        write_bytes(path, "total = sum(range(10))\nprint('done')\n");
        MainWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.open_file(path));
        window.run_file_in_shell();
        QCOMPARE(window.bottom_tabs()->currentWidget(), static_cast<QWidget *>(window.shell()));
        QTRY_VERIFY_WITH_TIMEOUT(screen_text(window.shell()).contains("done"), TIMEOUT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(screen_text(window.shell()).contains(">>>"), TIMEOUT_MS);
        window.shell()->focus_input();
        QTest::keyClicks(window.shell()->view(), "print(total * 2)");
        QTest::keyClick(window.shell()->view(), Qt::Key_Return);
        // The typed line holds no 90, so its echo cannot pass for the result.
        QTRY_VERIFY_WITH_TIMEOUT(screen_text(window.shell()).contains("90"), TIMEOUT_MS);
    }

    // Needs no pseudo-terminal, since the shell must not start.
    void a_file_with_issues_gets_the_report_instead()
    {
        TempHome home;
        ScriptedDialogs::install();
        const QString path = home.file("broken.py");
        // This parses, but the name is undefined, so the report is expected without any syntax
        // error.
        write_bytes(path, "pritn('x')\n");
        MainWindow window;
        QVERIFY(window.open_file(path));
        window.run_file_in_shell();
        QCOMPARE(window.bottom_tabs()->currentWidget(), window.output_container());
        QVERIFY(!window.shell()->has_started());
    }
};

QTEST_MAIN(TestShellTab)
#include "test_shell_tab.moc"
