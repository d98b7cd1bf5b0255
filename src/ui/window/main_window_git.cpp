#include "ui/window/main_window.h"

#include "app/command_table.h"
#include "app/dialogs.h"
#include "app/document_session.h"
#include "app/project_session.h"
#include "core/git_working_copy.h"
#include "core/runner.h"
#include "core/version.h"
#include "ui/output/terminal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <exception>

namespace {

const QString GIT_PUSH = QStringLiteral("git push");
const QString GIT_PUSH_SETTING_UPSTREAM = QStringLiteral("git push --set-upstream %1 %2");
// Starts with "error:", as git's own complaints do, so the terminal shows it in the error colour.
const QString NO_REMOTE_MESSAGE = QStringLiteral("error: This repository has no remote to push to. "
                                                 "Add one with: git remote add origin <url>");
const QString SHOW_MESSAGE_COMMAND = QStringLiteral("echo %1");
// The questions to git before a push read only local files.
const int GIT_QUERY_TIMEOUT_MS = 5000;
const QString GIT_PULL_REBASE = QStringLiteral("git pull --rebase");

const QString NOTHING_TO_PUSH_FROM
    = QStringLiteral("Open a project folder or file first to run git push.");
const QString PUSH_NOT_STARTED = QStringLiteral("Could not start git push:\n%1");
const QString UPDATE_NOT_STARTED = QStringLiteral("Could not start update:\n%1");
const QString PACKAGED_COPY = QStringLiteral(
    "This copy of Duvo was installed by the system's package manager, which also updates it.");
const QString ABOUT_TITLE = QStringLiteral("About Duvo");
const QString ABOUT_TEXT = QStringLiteral("Duvo %1\nA small, fast environment for writing and "
                                          "running Python programs.\n\nQt %2\nPython: %3");
const QString NO_INTERPRETER = QStringLiteral("none found");
const QString SHORTCUTS_TITLE = QStringLiteral("Keyboard Shortcuts");
const QString SHORTCUT_GAP = QStringLiteral("    ");
const QString KEYS_SEPARATOR = QStringLiteral(", ");

// Git runs in the terminal so that the user sees what it prints, errors included; the terminal
// reports a command it cannot start itself, so only a failure to hand the line over ends here.
void run_in_terminal(QWidget *window, TerminalPanel *terminal, const QString &folder,
                     const QString &command, const QString &failure)
{
    try {
        terminal->set_working_directory(folder);
        terminal->_run_command(command);
    } catch (const std::exception &error) {
        Dialogs::instance().critical(window, APP_NAME, failure.arg(QString::fromUtf8(error.what())),
                                     QMessageBox::Ok);
    }
}

// Git's answer to a question about the working copy, or nothing when it has none (not a working
// copy, no such branch) or does not answer in time.
std::optional<QString> git_answer(const QString &folder, const QStringList &arguments)
{
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), arguments);
    if (!git.waitForFinished(GIT_QUERY_TIMEOUT_MS)) {
        git.kill();
        git.waitForFinished();
        return std::nullopt;
    }
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}

QString shell_quoted(const QString &word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._/@%+=:,-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The line the terminal runs for Push. A branch without an upstream is pushed to the only
// remote and follows it from then on; with no remote there is nothing to push to. Everything
// else (a branch with an upstream, several remotes, no working copy, a detached head) is left
// to git, which says what is wrong.
QString push_command(const QString &folder)
{
    if (git_answer(folder, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{upstream}"}))
        return GIT_PUSH;
    const std::optional<QString> branch
        = git_answer(folder, {"symbolic-ref", "--quiet", "--short", "HEAD"});
    const std::optional<QString> remotes = git_answer(folder, {"remote"});
    if (!branch || branch->isEmpty() || !remotes)
        return GIT_PUSH;
    const QStringList names = remotes->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return SHOW_MESSAGE_COMMAND.arg(shell_quoted(NO_REMOTE_MESSAGE));
    if (names.size() == 1)
        return GIT_PUSH_SETTING_UPSTREAM.arg(shell_quoted(names.first().trimmed()),
                                             shell_quoted(*branch));
    return GIT_PUSH;
}

} // namespace

QString application_folder()
{
    const QFileInfo folder(QCoreApplication::applicationDirPath());
    const QString canonical = folder.canonicalFilePath();
    return canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
}

void MainWindow::git_push()
{
    std::optional<QString> folder = project_folder();
    const DocumentSession *session = current_session();
    if (!folder && session && session->path())
        folder = QFileInfo(*session->path()).absolutePath();
    if (!folder) {
        Dialogs::instance().information(this, APP_NAME, NOTHING_TO_PUSH_FROM, QMessageBox::Ok);
        return;
    }
    show_bottom_panel(PANE_TERMINAL);
    run_in_terminal(this, _terminal, *folder, push_command(*folder), PUSH_NOT_STARTED);
}

void MainWindow::update_duvo()
{
    // A copy installed by the system has no working copy to pull into, and the Terminal stays
    // where the user had it.
    if (!is_git_working_copy(_application_folder)) {
        Dialogs::instance().information(this, APP_NAME, PACKAGED_COPY, QMessageBox::Ok);
        return;
    }
    // Always the program's own working copy: a rebasing pull in the open project would rewrite
    // the user's work there and leave Duvo as it was. Afterwards the Terminal goes back to the
    // folder it worked in.
    const QString back_to = _terminal->working_directory();
    show_bottom_panel(PANE_TERMINAL);
    auto *connection = new QMetaObject::Connection;
    *connection
        = connect(_terminal, &TerminalPanel::command_finished, this, [this, back_to, connection] {
              disconnect(*connection);
              delete connection;
              if (!back_to.isEmpty())
                  QTimer::singleShot(
                      0, _terminal, [this, back_to] { _terminal->set_working_directory(back_to); });
          });
    run_in_terminal(this, _terminal, _application_folder, GIT_PULL_REBASE, UPDATE_NOT_STARTED);
}

void MainWindow::show_about()
{
    const QString interpreter = PythonRunner::find_interpreter(_project->start_folder());
    Dialogs::instance().information(
        this, ABOUT_TITLE,
        ABOUT_TEXT.arg(duvo_version(), QString::fromLatin1(qVersion()),
                       interpreter.isEmpty() ? NO_INTERPRETER : interpreter),
        QMessageBox::Ok);
}

QString keyboard_shortcuts_text()
{
    QStringList lines;
    for (const Command &entry : command_table()) {
        QStringList keys;
        for (const QKeySequence &sequence : entry.shortcuts)
            keys.append(sequence.toString(QKeySequence::NativeText));
        if (keys.isEmpty() && !entry.editor_keys.isEmpty())
            keys.append(entry.editor_keys);
        if (!keys.isEmpty())
            lines.append(entry.text + SHORTCUT_GAP + keys.join(KEYS_SEPARATOR));
    }
    return lines.join(QLatin1Char('\n'));
}

void MainWindow::show_keyboard_shortcuts()
{
    Dialogs::instance().information(this, SHORTCUTS_TITLE, keyboard_shortcuts_text(),
                                    QMessageBox::Ok);
}
