/*
 * Answers message boxes, text inputs and file dialogs from queues instead of showing them, and
 * records each call. The four box kinds go through box() and the button queue, while getText and
 * the file dialogs go through text_answer() and one shared text queue. Answers are taken in the
 * order they were queued, whichever dialog of that group asks first.
 */
#include "support/scripted_dialogs.h"

ScriptedDialogs *ScriptedDialogs::install()
{
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Taken before the move empties the unique_ptr. The test gets a pointer it does not own and
    // must not delete.
    ScriptedDialogs *raw = dialogs.get();
    Dialogs::install(std::move(dialogs));
    return raw;
}

QMessageBox::StandardButton ScriptedDialogs::box(const QString &kind, const QString &title,
                                                 const QString &text,
                                                 QMessageBox::StandardButtons buttons)
{
    calls.append({kind, title, text, buttons, {}, {}});
    // A queued button is returned as it stands, without a look at whether the box offers it.
    if (!_buttons.isEmpty())
        return _buttons.takeFirst();
    // The order matters: a box with Yes, No and Cancel gets Cancel, one with Yes and No gets No,
    // and one with Ok alone falls through to Ok.
    for (auto cancel : {QMessageBox::Cancel, QMessageBox::No}) {
        if (buttons.testFlag(cancel))
            return cancel;
    }
    return QMessageBox::Ok;
}

QString ScriptedDialogs::text_answer(const Call &call, bool *ok)
{
    calls.append(call);
    TextAnswer answer {QString(), false};
    if (!_texts.isEmpty())
        answer = _texts.takeFirst();
    // Only getText hands in a pointer; the file dialogs pass nullptr and show a cancel by the
    // empty string alone.
    if (ok)
        *ok = answer.ok;
    return answer.ok ? answer.text : QString();
}

QMessageBox::StandardButton ScriptedDialogs::question(QWidget *, const QString &title,
                                                      const QString &text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton default_button)
{
    const QMessageBox::StandardButton answer = box("question", title, text, buttons);
    // box() has just appended this call, so last() is its entry; the default button is added
    // afterwards because box() does not take it.
    calls.last().default_button = default_button;
    return answer;
}

QMessageBox::StandardButton ScriptedDialogs::warning(QWidget *, const QString &title,
                                                     const QString &text,
                                                     QMessageBox::StandardButtons buttons)
{
    return box("warning", title, text, buttons);
}

QMessageBox::StandardButton ScriptedDialogs::critical(QWidget *, const QString &title,
                                                      const QString &text,
                                                      QMessageBox::StandardButtons buttons)
{
    return box("critical", title, text, buttons);
}

QMessageBox::StandardButton ScriptedDialogs::information(QWidget *, const QString &title,
                                                         const QString &text,
                                                         QMessageBox::StandardButtons buttons)
{
    return box("information", title, text, buttons);
}

QString ScriptedDialogs::getText(QWidget *, const QString &title, const QString &label,
                                 const QString &text, bool *ok)
{
    return text_answer({"getText", title, label, {}, text, {}}, ok);
}

QString ScriptedDialogs::getOpenFileName(QWidget *, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    return text_answer({"getOpenFileName", caption, {}, {}, dir, filter}, nullptr);
}

QString ScriptedDialogs::getSaveFileName(QWidget *, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    return text_answer({"getSaveFileName", caption, {}, {}, dir, filter}, nullptr);
}

QString ScriptedDialogs::getExistingDirectory(QWidget *, const QString &caption, const QString &dir)
{
    return text_answer({"getExistingDirectory", caption, {}, {}, dir, {}}, nullptr);
}
