#pragma once

#include "app/dialogs.h"

#include <QList>
#include <QStringList>

// A Dialogs answerer for tests: every call is recorded, and answers come from a queue the test
// fills beforehand. A call with no queued answer gets the "cancel" answer of its kind (Cancel,
// No or Escape for boxes, an empty string and ok=false for inputs and file dialogs).
class ScriptedDialogs : public Dialogs
{
public:
    struct Call
    {
        QString kind; // "question", "warning", "critical", "information", "getText", ...
        QString title; // message box title or dialog caption
        QString text; // message text, input label
        QMessageBox::StandardButtons buttons;
        QString initial; // getText's initial text, the file dialogs' starting folder
        QString filter; // file dialogs' filter
        QMessageBox::StandardButton default_button = QMessageBox::NoButton; // questions only
    };

    // Installs a fresh answerer and returns it; the previous one is discarded.
    static ScriptedDialogs *install();

    void answer_button(QMessageBox::StandardButton button) { _buttons.append(button); }
    // For getText and the file dialogs; an empty text with ok=false is a cancelled dialog.
    void answer_text(const QString &text, bool ok = true) { _texts.append({text, ok}); }

    QList<Call> calls;
    Call last() const { return calls.isEmpty() ? Call {} : calls.last(); }
    int pending_answers() const { return _buttons.size() + _texts.size(); }

    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button) override;
    QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton information(QWidget *parent, const QString &title,
                                            const QString &text,
                                            QMessageBox::StandardButtons buttons) override;
    QString getText(QWidget *parent, const QString &title, const QString &label,
                    const QString &text, bool *ok) override;
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &caption,
                                 const QString &dir) override;

private:
    QMessageBox::StandardButton box(const QString &kind, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons);
    QString text_answer(const Call &call, bool *ok);

    struct TextAnswer
    {
        QString text;
        bool ok;
    };
    QList<QMessageBox::StandardButton> _buttons;
    QList<TextAnswer> _texts;
};
