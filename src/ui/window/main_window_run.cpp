#include "ui/window/main_window.h"

#include "app/dialogs.h"
#include "app/document_session.h"
#include "app/run_session.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/inline_output.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>

namespace {

const QString ALREADY_RUNNING = QStringLiteral("A program is already running.");

} // namespace

void MainWindow::run_file()
{
    if (_run->is_running()) {
        Dialogs::instance().information(this, APP_NAME, ALREADY_RUNNING, QMessageBox::Ok);
        return;
    }
    DocumentSession *session = current_session();
    if (!session)
        return;
    current_editor()->close_completion();
    if (!session->path() || session->is_modified() || session->is_gone()) {
        if (!save_file() || !session->path())
            return;
    }
    const QString path = *session->path();
    const QString working_folder
        = _current_folder ? *_current_folder : QFileInfo(path).absolutePath();

    current_editor()->_check_errors();
    const QStringList messages = session->check_result().messages;
    _explorer->set_error_count(path, int(messages.size()));

    show_bottom_panel(PANE_OUTPUT);
    _run->run(path, working_folder, messages);
}

void MainWindow::stop_running()
{
    _run->stop();
}

void MainWindow::_set_running_controls(bool running)
{
    _stop_running_button->setEnabled(running);
    _stop_running_action->setEnabled(running);
}
