/*
 * Keeps one process-wide answerer for modal questions and supplies the default one, which passes
 * each call straight to Qt's static dialogs. Callers reach the answerer through instance(), and
 * install() swaps it in the same slot, so a swap affects every later call to instance().
 */
#include "app/dialogs.h"

#include <QInputDialog>

namespace {
std::unique_ptr<Dialogs> &installed()
{
    // Built on the first call, so it doesn't depend on the order in which other statics are
    // initialised. The slot itself is returned by reference, which lets install() assign to it.
    static std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>();
    return dialogs;
}
} // namespace

Dialogs &Dialogs::instance()
{
    // The slot is never left null, because install() puts a QtDialogs in place of nullptr. Don't
    // keep the reference across an install().
    return *installed();
}

void Dialogs::install(std::unique_ptr<Dialogs> dialogs)
{
    // The assignment destroys the previous answerer, so references taken from it dangle
    // afterwards.
    installed() = dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>();
}

QMessageBox::StandardButton QtDialogs::question(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton default_button)
{
    return QMessageBox::question(parent, title, text, buttons, default_button);
}

QMessageBox::StandardButton QtDialogs::warning(QWidget *parent, const QString &title,
                                               const QString &text,
                                               QMessageBox::StandardButtons buttons)
{
    return QMessageBox::warning(parent, title, text, buttons);
}

QMessageBox::StandardButton QtDialogs::critical(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons)
{
    return QMessageBox::critical(parent, title, text, buttons);
}

QMessageBox::StandardButton QtDialogs::information(QWidget *parent, const QString &title,
                                                   const QString &text,
                                                   QMessageBox::StandardButtons buttons)
{
    return QMessageBox::information(parent, title, text, buttons);
}

QString QtDialogs::getText(QWidget *parent, const QString &title, const QString &label,
                           const QString &text, bool *ok)
{
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, ok);
}

QString QtDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter)
{
    // An empty path means the user cancelled; DocumentSession::save_as returns on it before
    // changing its own path.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtDialogs::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}
