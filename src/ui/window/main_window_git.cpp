#include "ui/window/main_window.h"

#include "app/dialogs.h"
#include "app/document_session.h"
#include "ui/output/terminal.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

namespace {

const QString GIT_PUSH = QStringLiteral("git push");
const QString GIT_PULL_REBASE = QStringLiteral("git pull --rebase");

const QString NOTHING_TO_PUSH_FROM
    = QStringLiteral("Open a project folder or file first to run git push.");
const QString PUSH_NOT_STARTED = QStringLiteral("Could not start git push:\n%1");
const QString UPDATE_NOT_STARTED = QStringLiteral("Could not start update:\n%1");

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
    run_in_terminal(this, _terminal, *folder, GIT_PUSH, PUSH_NOT_STARTED);
}

void MainWindow::update_duvo()
{
    // Always the program's own working copy: a rebasing pull in the open project would rewrite
    // the user's work there and leave Duvo as it was.
    show_bottom_panel(PANE_TERMINAL);
    run_in_terminal(this, _terminal, _application_folder, GIT_PULL_REBASE, UPDATE_NOT_STARTED);
}
