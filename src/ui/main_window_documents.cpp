#include "ui/main_window.h"

#include "ui/dialogs.h"
#include "ui/editor.h"

namespace {
const QString UNSAVED_CHANGES_QUESTION
    = QStringLiteral("This file has unsaved changes. Save before continuing?");
} // namespace

// Creating, opening and saving files are not built yet: until then these change nothing, and the
// saves report that nothing was written.

void MainWindow::new_file() { }

void MainWindow::open_file_dialog() { }

void MainWindow::open_file(const QString &) { }

bool MainWindow::save_file()
{
    return false;
}

bool MainWindow::save_file_as()
{
    return false;
}

bool MainWindow::_confirm_discard_changes()
{
    if (!editor->document()->isModified())
        return true;
    const auto answer = Dialogs::instance().question(
        this, APP_NAME, UNSAVED_CHANGES_QUESTION,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::Save)
        return save_file();
    // Closing the box counts as Cancel.
    return answer == QMessageBox::Discard;
}
