/*
 * Exercises the recovery of unsaved text from end to end, with real windows on a temporary home
 * folder. Snapshots get into the store directly, through autosave of an earlier window, or from a
 * child process that is then killed; the next MainWindow reads the store while it is being
 * constructed and asks about what it finds. The tests then compare the questions asked, the tabs
 * opened and the snapshots left. TempHome therefore has to come first, and the scripted answers
 * have to be queued before the window is built. Some tests look at autosave alone: when it writes,
 * when it keeps quiet and how its timer runs.
 */
#include "app/document_session.h"
#include "app/recent_project.h"
#include "core/ending_signals.h"
#include "core/file_manager.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "support/window_probe.h"
#include "ui/editor/editor.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

const QString TITLE_SUFFIX = QString(" \u2014 Duvo");
// Takes the place of the path in the question about a text that has no file.
const QString UNSAVED = "Unsaved file";
// Generous: the machine running the tests may be busy with other builds.
constexpr int TIMEOUT_MS = 30000;

// The tests compare the whole text for equality, so a change of wording in the dialog has to be
// made here as well.
QString question_for(const QString &path)
{
    return "Recovered unsaved work found for: " + path + "\nRestore it?";
}

// A snapshot taken a moment after the one before, so the listing has them in writing order.
void snapshot(const std::optional<QString> &path, const QString &text)
{
    QThread::msleep(2);
    // In a helper QVERIFY returns from the helper only: the failure is recorded, but the test that
    // called it runs on.
    QVERIFY(write_recovery(path, text));
}

// The owner of every snapshot in the store, newest first; "-" for a text without a file.
QStringList stored_owners()
{
    const QList<RecoveryMeta> records = list_recoveries().value();
    QStringList owners;
    for (const RecoveryMeta &record : records)
        owners.append(record.original_path().value_or("-"));
    return owners;
}

// Dialogs of other kinds are left out. The calls pile up over all the windows of a test, so a test
// that builds a second window clears them first when it wants only the later questions.
QStringList question_texts(const ScriptedDialogs *dialogs)
{
    QStringList texts;
    for (const ScriptedDialogs::Call &call : dialogs->calls) {
        if (call.kind == "question")
            texts.append(call.text);
    }
    return texts;
}

bool on_editor_page(const MainWindow &window)
{
    return !window.welcome_shown();
}

// The texts of the window's tabs, in tab order.
QStringList tab_texts(const MainWindow &window)
{
    QStringList texts;
    for (const DocumentSession *session : window.tabs()->sessions())
        texts.append(session->exact_text());
    return texts;
}

} // namespace

// Every test works on a TempHome of its own, so no snapshot passes from one to the next. A window
// in an inner block is destroyed at the closing brace, and what it stored is then met by the next
// window as at a new start.
class TestRecovery : public QObject
{
    Q_OBJECT
private slots:
    void nothing_to_offer_data()
    {
        QTest::addColumn<bool>("store_blocked");
        QTest::newRow("empty store") << false;
        QTest::newRow("store folder blocked by a file") << true;
    }

    void nothing_to_offer()
    {
        QFETCH(bool, store_blocked);
        TempHome home;
        // With a plain file in its place the store folder can be neither made nor read. The start
        // has to go on as if nothing were stored.
        if (store_blocked)
            write_bytes(home.file(".duvo_recovery"), "in the way");
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        MainWindow window;

        // The whole list of calls has to be empty, not just the questions, so a warning about the
        // blocked store would fail here too.
        QVERIFY(dialogs->calls.isEmpty());
        QCOMPARE(window.statusBar()->currentMessage(), QString("Ready"));
        QVERIFY(window.welcome_shown());
        QCOMPARE(window.tabs()->count(), 0);
    }

    // The newest snapshot alone decides whether the user is asked. If it equals the file, the
    // older ones go with it, whatever they hold.
    void text_already_on_disk_is_dropped_silently_data()
    {
        QTest::addColumn<QByteArray>("on_disk"); // empty: no file at the path
        QTest::addColumn<QStringList>("snapshots"); // oldest first
        QTest::addColumn<bool>("asked");

        QTest::newRow("newest equals the file, older ones differ")
            << QByteArray("x = 2\n") << QStringList {"x = 0\n", "x = 1\n", "x = 2\n"} << false;
        // Line ends do not count as a difference: the file's CR LF are compared as LF.
        QTest::newRow("file with CR LF equals its LF snapshot")
            << QByteArray("a\r\nb\r\n") << QStringList {"a\nb\n"} << false;
        // The older snapshot equals the file, but "x = 3" came later and is not on disk, so the
        // question has to come.
        QTest::newRow("edited after the save: newest differs, an older one equals")
            << QByteArray("x = 2\n") << QStringList {"x = 2\n", "x = 3\n"} << true;
        // If the unreadable byte were simply left out, the file would equal the snapshot "\n" and
        // the text would be dropped without a word.
        QTest::newRow("file that is not UTF-8 counts as a difference")
            << QByteArray("\xff\n") << QStringList {"\n"} << true;
        QTest::newRow("file deleted since") << QByteArray() << QStringList {"x = 1\n"} << true;
    }

    void text_already_on_disk_is_dropped_silently()
    {
        QFETCH(QByteArray, on_disk);
        QFETCH(QStringList, snapshots);
        QFETCH(bool, asked);

        TempHome home;
        const QString path = home.file("project/main.py");
        // The file is written before the snapshots. The other way round it would be newer than
        // they are, and the question would carry an extra sentence about that.
        if (!on_disk.isEmpty())
            write_bytes(path, on_disk);
        for (const QString &text : snapshots)
            snapshot(path, text);
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        // Queued for the silent rows as well, where no question comes to use it.
        dialogs->answer_button(QMessageBox::No);
        MainWindow window;

        QCOMPARE(question_texts(dialogs), asked ? QStringList {question_for(path)} : QStringList());
        // Dropped or answered: every snapshot of the file goes.
        QCOMPARE(stored_owners(), QStringList());
        QCOMPARE(window.tabs()->count(), 0);
        // Neither dropping the snapshots nor answering No may change a byte of the file, its CR LF
        // included.
        if (!on_disk.isEmpty())
            QCOMPARE(file_bytes(path), on_disk);
    }

    // The answers are given in the order of the questions, two.py before one.py, and the tabs open
    // in that same order. "No, then Yes" therefore brings back one.py alone.
    void groups_are_asked_newest_first_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("restored"); // the restored texts in tab order

        QTest::newRow("Yes to both") << QList<int> {QMessageBox::Yes, QMessageBox::Yes}
                                     << QStringList {"two = 2\n", "first = 1\n"};
        QTest::newRow("Yes to the newest only")
            << QList<int> {QMessageBox::Yes, QMessageBox::No} << QStringList {"two = 2\n"};
        QTest::newRow("No, then Yes")
            << QList<int> {QMessageBox::No, QMessageBox::Yes} << QStringList {"first = 1\n"};
        QTest::newRow("No to both")
            << QList<int> {QMessageBox::No, QMessageBox::No} << QStringList();
        // A box closed without a choice must not restore anything, and the next group is still
        // asked about.
        QTest::newRow("box closed counts as No")
            << QList<int> {QMessageBox::Escape, QMessageBox::No} << QStringList();
    }

    // Every group is offered, newest first; each one restored opens a tab of its own.
    void groups_are_asked_newest_first()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, restored);

        TempHome home;
        const QString one = home.file("one.py");
        const QString two = home.file("two.py");
        // Both files are older than their snapshots, so neither question mentions a later save.
        write_bytes(one, "first = 0\n");
        write_bytes(two, "two = 0\n");
        // one.py's older snapshot is older than two.py's, its newest is older too.
        snapshot(one, "first = 0.5\n");
        snapshot(two, "two = 1\n");
        snapshot(one, "first = 1\n");
        // The last one written, which puts two.py's group first. Within a group just the newest
        // text is offered: "two = 1" and "first = 0.5" must not come back.
        snapshot(two, "two = 2\n");
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        for (int answer : answers)
            dialogs->answer_button(QMessageBox::StandardButton(answer));
        MainWindow window;

        QCOMPARE(question_texts(dialogs), (QStringList {question_for(two), question_for(one)}));
        QCOMPARE(dialogs->calls.first().title, QString("Duvo"));
        QCOMPARE(dialogs->calls.first().buttons, QMessageBox::Yes | QMessageBox::No);
        // A No drops the file's snapshots; a Yes keeps the restored copy alone, until the text is
        // saved or snapshotted anew.
        QStringList kept;
        // The first word of a text tells which file it belongs to. Both lists are sorted before
        // the comparison, since the order in the store is not what is tested here.
        for (const QString &text : restored)
            kept.append(text.startsWith("two") ? two : one);
        QStringList owners = stored_owners();
        owners.sort();
        kept.sort();
        QCOMPARE(owners, kept);
        const QList<RecoveryMeta> records = list_recoveries().value();
        // The owners alone would not show which snapshot was kept, so the contents are checked
        // too: it has to be the restored text and not an older one.
        for (const RecoveryMeta &record : records)
            QVERIFY(restored.contains(read_recovery(record.key())->content));

        QCOMPARE(tab_texts(window), restored);
        if (restored.isEmpty()) {
            QVERIFY(window.welcome_shown());
            return;
        }
        // The tab restored last is the current one. After Yes to both that is one.py, although
        // two.py was asked about first.
        const QString path = restored.last().startsWith("two") ? two : one;
        QCOMPARE(window.current_editor()->exact_text(), restored.last());
        QCOMPARE(current_path(window), path);
        QVERIFY(window.current_editor()->document()->isModified());
        // The restored text counts as modified, yet there is no step to undo, so Undo cannot take
        // the recovered text away again.
        QVERIFY(!window.current_editor()->document()->isUndoAvailable());
        QVERIFY(on_editor_page(window));
        QCOMPARE(window.windowTitle(), "*" + QFileInfo(path).fileName() + TITLE_SUFFIX);
        // The files on disk are not touched until the user saves.
        QCOMPARE(file_bytes(one), QByteArray("first = 0\n"));
        QCOMPARE(file_bytes(two), QByteArray("two = 0\n"));
    }

    void unsaved_texts_form_one_group_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    // Texts stored with neither a path nor a document's identifier count as one group, of which
    // the newest, "third run", is offered. It was also written last of all, so its question comes
    // before the one for kept.py.
    void unsaved_texts_form_one_group()
    {
        QFETCH(bool, restore);
        TempHome home;
        snapshot(std::nullopt, "first run\n");
        snapshot(std::nullopt, "second run\n");
        const QString file = home.file("kept.py");
        write_bytes(file, "kept = 0\n");
        snapshot(file, "kept = 1\n");
        snapshot(std::nullopt, "third run\n");
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        dialogs->answer_button(restore ? QMessageBox::Yes : QMessageBox::No);
        // For kept.py, the second question, whichever way the first one is answered.
        dialogs->answer_button(QMessageBox::No);
        MainWindow window;

        QCOMPARE(question_texts(dialogs),
                 (QStringList {question_for(UNSAVED), question_for(file)}));
        // The answers removed the file's snapshot and every unsaved text but the restored one.
        QCOMPARE(stored_owners(), restore ? QStringList {"-"} : QStringList());
        if (!restore) {
            QCOMPARE(window.tabs()->count(), 0);
            return;
        }
        QCOMPARE(window.tabs()->count(), 1);
        QCOMPARE(window.current_editor()->exact_text(), QString("third run\n"));
        QVERIFY(!current_path(window));
        QVERIFY(window.current_editor()->document()->isModified());
        QCOMPARE(window.windowTitle(), "*Untitled" + TITLE_SUFFIX);
        QVERIFY(on_editor_page(window));
    }

    // Two tabs without a file, each snapshotted, come back as two texts after a crash: neither
    // answer to one of them drops the other's text.
    void untitled_texts_are_each_offered()
    {
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        {
            MainWindow first;
            // Opened with true as the last argument, the texts are snapshotted without an edit.
            for (const char *text : {"one = 1\n", "two = 2\n"})
                first.open_text(std::nullopt, text, true);
            // One call covers both tabs, not just the current one, as the two records below show.
            first.autosave();
            // The window goes without closing, as after a crash.
        }
        QCOMPARE(stored_owners(), (QStringList {"-", "-"}));
        dialogs->answer_button(QMessageBox::Yes);
        dialogs->answer_button(QMessageBox::Yes);
        MainWindow window;
        QCOMPARE(question_texts(dialogs),
                 (QStringList {question_for(UNSAVED), question_for(UNSAVED)}));
        // Sorted, because the order in which the two come back does not matter here.
        QStringList texts = tab_texts(window);
        texts.sort();
        QCOMPARE(texts, (QStringList {"one = 1\n", "two = 2\n"}));
        // Both copies remain after the restore, so a second crash before any save would not lose
        // them.
        QCOMPARE(stored_owners(), (QStringList {"-", "-"}));
    }

    // A restored text without a file goes on as the same document: when a kill comes between
    // writing its next snapshot and removing the restored one, the next start finds both and asks
    // about them once, offering the newer.
    void a_restored_untitled_text_stays_one_document()
    {
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        {
            MainWindow first;
            first.open_text(std::nullopt, "first = 1\n", true);
            first.autosave();
        }
        // value(0) gives an empty record for an empty list, so a missing snapshot fails at the
        // next check and not in the list access.
        const QString document = list_recoveries().value().value(0).document();
        QVERIFY(!document.isEmpty());
        dialogs->answer_button(QMessageBox::Yes);
        {
            MainWindow second;
            QCOMPARE(tab_texts(second), (QStringList {"first = 1\n"}));
            // The cursor of a freshly restored text is at its start, so the new line goes in
            // front: "later = 2", then "first = 1".
            second.current_editor()->textCursor().insertText("later = 2\n");
            second.autosave();
            const QList<RecoveryMeta> records = list_recoveries().value();
            // One record means that the new snapshot took the place of the restored copy, and the
            // equal identifier means that the text is still the same document.
            QCOMPARE(records.size(), 1);
            QCOMPARE(records[0].document(), document);
        }
        // What the kill would have left: the restored copy beside the newer snapshot.
        QThread::msleep(2);
        QVERIFY(write_snapshot(std::nullopt, "first = 1\n", QString(), document).key);
        QThread::msleep(2);
        // The same identifier on both is what makes them one group. With different ones the third
        // window would ask twice and might bring back the older text in a tab of its own.
        QVERIFY(write_snapshot(std::nullopt, "later = 2\nfirst = 1\n", QString(), document).key);
        dialogs->calls.clear();
        dialogs->answer_button(QMessageBox::Yes);
        MainWindow third;
        QCOMPARE(question_texts(dialogs), (QStringList {question_for(UNSAVED)}));
        QCOMPARE(tab_texts(third), (QStringList {"later = 2\nfirst = 1\n"}));
    }

    void restore_reports_in_the_status_bar()
    {
        // At start-up the constructor's "Ready" replaces the message, so it is read here on a
        // window that is already built.
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        MainWindow window;
        // Stored after the window was built, so its own check at start-up found nothing and the
        // call below is the one that asks.
        snapshot(std::nullopt, "later\n");
        dialogs->answer_button(QMessageBox::Yes);
        window.check_startup_recovery();
        QCOMPARE(window.statusBar()->currentMessage(), QString("Recovered unsaved work"));
        QCOMPARE(window.current_editor()->exact_text(), QString("later\n"));
        // The user can type into the restored text at once, without clicking into it.
        QCOMPARE(window.focusWidget(), static_cast<QWidget *>(window.current_editor()));
    }

    void restored_text_keeps_every_character()
    {
        TempHome home;
        // A paragraph separator, a no-break space and a line separator inside string literals.
        const QString text = "a = '\u2029'\nb = '\u00a0'\nc = '\u2028'\n";
        snapshot(std::nullopt, text);
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        dialogs->answer_button(QMessageBox::Yes);
        MainWindow window;
        // Qt's toPlainText() turns these three characters into line breaks and plain spaces, so
        // only exact_text() can show that they survived.
        QCOMPARE(window.current_editor()->exact_text(), text);
    }

    void unsaved_text_against_the_restored_file_data()
    {
        QTest::addColumn<QString>("unsaved");
        QTest::addColumn<bool>("asked");
        QTest::newRow("equal to the restored file") << "same = 1\n" << false;
        QTest::newRow("different") << "other = 2\n" << true;
    }

    // A text without a file has no path to be compared with. It is held against the file that the
    // window reopens from the remembered project, and dropped without a question when the two are
    // equal.
    void unsaved_text_against_the_restored_file()
    {
        QFETCH(QString, unsaved);
        QFETCH(bool, asked);

        TempHome home;
        const QString project = home.file("demo");
        const QString file = project + "/main.py";
        write_bytes(file, "same = 1\n");
        // Names the project and file that the window opens at start-up. The paths are put into the
        // JSON as they are, so they must hold no quote or backslash.
        write_bytes(recent_project_file(),
                    "{\"project\": \"" + project.toUtf8() + "\", \"file\": \"" + file.toUtf8()
                        + "\"}");
        snapshot(std::nullopt, unsaved);
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        dialogs->answer_button(QMessageBox::Yes);
        MainWindow window;

        QCOMPARE(question_texts(dialogs),
                 asked ? QStringList {question_for(UNSAVED)} : QStringList());
        // The restored copy stays in the store as a text without a file; an equal one is removed
        // although no answer was given.
        QCOMPARE(stored_owners(), asked ? QStringList {"-"} : QStringList());
        if (!asked) {
            QCOMPARE(current_path(window), file);
            QCOMPARE(window.current_editor()->exact_text(), QString("same = 1\n"));
            QVERIFY(!window.current_editor()->document()->isModified());
            return;
        }
        // The restored text has no file: it opens in a tab beside the project's file.
        QVERIFY(!current_path(window));
        QCOMPARE(window.current_editor()->exact_text(), unsaved);
        QCOMPARE(window.windowTitle(), "*Untitled" + TITLE_SUFFIX);
        QCOMPARE(window.project_folder(), project);
        // The project's file was opened first and keeps its tab; the restored text is added after
        // it and becomes the current one.
        QCOMPARE(tab_texts(window), (QStringList {"same = 1\n", unsaved}));
    }

    void snapshot_of_a_deleted_file_is_restored_modified_and_saved_again()
    {
        TempHome home;
        const QString path = home.file("gone/deleted.py");
        // Nothing is ever written at the path before this, so the snapshot is the only copy of the
        // text.
        snapshot(path, "print('back')\n");
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        dialogs->answer_button(QMessageBox::Yes);
        MainWindow window;

        QCOMPARE(question_texts(dialogs), QStringList {question_for(path)});
        QCOMPARE(current_path(window), path);
        QCOMPARE(window.current_editor()->exact_text(), QString("print('back')\n"));
        QVERIFY(window.current_editor()->document()->isModified());
        // The restored copy waits in the store until the save.
        QCOMPARE(stored_owners(), QStringList {path});

        // A successful save does three things, checked below: it makes the file again, clears the
        // modified flag and removes the copy from the store.
        QVERIFY(window.save_file());
        QCOMPARE(file_bytes(path), QByteArray("print('back')\n"));
        QVERIFY(!window.current_editor()->document()->isModified());
        QCOMPARE(stored_owners(), QStringList());
    }

    void discarded_changes_are_offered_at_the_next_start()
    {
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        {
            MainWindow window;
            window.open_text(std::nullopt, QString(), false);
            window.current_editor()->insertPlainText("draft 1");
            window.autosave();
            // insertPlainText leaves the cursor after what it put in, so the two drafts join to
            // "draft 1, draft 2".
            window.current_editor()->insertPlainText(", draft 2");
            window.autosave();
            // Answers the question that close() asks about the modified text. Discard lets the
            // window go but leaves the snapshot, so a wrong click there can still be undone at the
            // next start.
            dialogs->answer_button(QMessageBox::Discard);
            QVERIFY(window.close());
        }
        // One snapshot per document: the second tick replaced the first.
        QCOMPARE(stored_owners(), QStringList({"-"}));

        dialogs->calls.clear();
        dialogs->answer_button(QMessageBox::Yes);
        MainWindow next;
        QCOMPARE(question_texts(dialogs), QStringList {question_for(UNSAVED)});
        QCOMPARE(next.current_editor()->exact_text(), QString("draft 1, draft 2"));
    }

    // Asked to end by the system (a logout, a shutdown): what was typed after the last tick goes
    // into the store, to be offered at the next start, and no question holds the end up.
    void ending_without_questions_keeps_what_was_typed_after_the_tick()
    {
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        const QString file = home.file("demo/main.py");
        write_bytes(file, "import os\n");
        {
            MainWindow window;
            QVERIFY(window.open_file(file));
            // The file opens with the cursor at the start; without this the typed lines would
            // stand before "import os".
            window.current_editor()->moveCursor(QTextCursor::End);
            window.current_editor()->insertPlainText("ticked = 1\n");
            window.autosave();
            window.current_editor()->insertPlainText("after = 'the tick'\n");
            // A real signal, through the handler, as the system sends it.
            EndingSignals ending;
            // The handler has to be in place before raise(), since an unhandled SIGTERM ends the
            // test program itself.
            QSignalSpy arrived(&ending, &EndingSignals::arrived);
            QCOMPARE(::raise(SIGTERM), 0);
            // The arrival may be reported only once events are processed, so the check runs the
            // event loop while it waits.
            QTRY_COMPARE(arrived.count(), 1);
            QCOMPARE(arrived.first().first().toInt(), SIGTERM);
            window.end_without_questions();
            // No answer was queued, and the list is read while the window still exists: ending
            // must not open any dialog.
            QVERIFY(dialogs->calls.isEmpty());
        }
        // The typed text went into the store and not into the file, which the user never asked to
        // save.
        QCOMPARE(file_bytes(file), QByteArray("import os\n"));

        dialogs->answer_button(QMessageBox::Yes);
        MainWindow next;
        QCOMPARE(question_texts(dialogs), QStringList {question_for(file)});
        QCOMPARE(next.current_editor()->exact_text(),
                 QString("import os\nticked = 1\nafter = 'the tick'\n"));
        QVERIFY(next.current_editor()->document()->isModified());
    }

    void autosave_writes_a_snapshot_while_modified_data()
    {
        QTest::addColumn<QString>("path"); // empty: a text without a file
        QTest::addColumn<bool>("modified");

        QTest::newRow("clean document") << "/nowhere/clean.py" << false;
        // No such file exists. Autosave needs just the path that the text belongs to.
        QTest::newRow("modified file") << "/nowhere/edited.py" << true;
        QTest::newRow("modified text without a file") << "" << true;
    }

    void autosave_writes_a_snapshot_while_modified()
    {
        QFETCH(QString, path);
        QFETCH(bool, modified);

        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        window.open_text(path.isEmpty() ? std::nullopt : std::optional<QString>(path), QString(),
                         false);
        // No-break space and line separator: the snapshot keeps every character the editor holds.
        const QString text = "x = 1\u00a0# caf\u00e9\u2028\n\ty = '\U0001F600'";
        window.current_editor()->insertPlainText(text);
        // Set after typing, so the clean row holds text as well: the flag decides whether a
        // snapshot is taken, not the contents.
        window.current_editor()->document()->setModified(modified);

        window.autosave();
        // Listed between two ticks, so that the keys can be compared afterwards. An equal key
        // shows that the second tick left the first snapshot alone instead of writing the same
        // text again.
        const QList<RecoveryMeta> first = list_recoveries().value();
        window.autosave();

        const QList<RecoveryMeta> records = list_recoveries().value();
        if (!modified) {
            QVERIFY(records.isEmpty());
            return;
        }
        // A tick with nothing new to keep writes nothing.
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().key(), first.first().key());
        for (const RecoveryMeta &record : records) {
            QCOMPARE(record.original_path(),
                     path.isEmpty() ? std::nullopt : std::optional<QString>(path));
            QCOMPARE(read_recovery(record.key())->content, text);
        }
        // The editor is not touched by a tick.
        QVERIFY(window.current_editor()->document()->isModified());
        QCOMPARE(window.current_editor()->exact_text(), text);
    }

    void autosave_failure_is_silent()
    {
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        MainWindow window;
        // The start-up check made the store folder; a file takes its place.
        QVERIFY(QDir(home.file(".duvo_recovery")).removeRecursively());
        write_bytes(home.file(".duvo_recovery"), "in the way");
        window.open_text(std::nullopt, QString(), false);
        window.current_editor()->insertPlainText("text");
        window.autosave();
        // The timer would bring up such a dialog again every ten seconds, so a failed write stays
        // silent.
        QVERIFY(dialogs->calls.isEmpty());
        QCOMPARE(window.current_editor()->exact_text(), QString("text"));
        // Still marked as modified, so the text goes on counting as unsaved after the failed
        // write.
        QVERIFY(window.current_editor()->document()->isModified());
    }

    void autosave_timer_ticks_every_ten_seconds()
    {
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        QTimer *timer = window.autosave_timer();
        QCOMPARE(timer->interval(), 10000);
        QVERIFY(!timer->isSingleShot());
        QVERIFY(timer->isActive());
        QCOMPARE(timer->parent(), &window);

        // A minute of ticks, shortened through the timer's own setting: a clean document is never
        // snapshotted, and a modified one gets one pair, replaced only when the text changes.
        constexpr int TICKS_PER_MINUTE = 6;
        QSignalSpy ticks(timer, &QTimer::timeout);
        // Six ticks stand for a minute at the real interval and take about 120 ms here.
        timer->setInterval(20);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= TICKS_PER_MINUTE, TIMEOUT_MS);
        QVERIFY(list_recoveries()->isEmpty());

        window.open_text(std::nullopt, QString(), false);
        // An empty, unmodified text without a file is not worth a snapshot either.
        QVERIFY(list_recoveries()->isEmpty());
        window.current_editor()->insertPlainText("unsaved");
        // The count starts again after the edit, so the ticks waited for below all come after it.
        ticks.clear();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= TICKS_PER_MINUTE, TIMEOUT_MS);
        QList<RecoveryMeta> records = list_recoveries().value();
        QCOMPARE(records.size(), 1);
        QCOMPARE(read_recovery(records.first().key())->content, QString("unsaved"));
        const QString first_key = records.first().key();

        window.current_editor()->insertPlainText(" more");
        ticks.clear();
        // Two ticks are enough: the first stores the new text, and the second has nothing to add.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, TIMEOUT_MS);
        // Stopped before the store is listed, so that no tick can change it between the listing
        // and the reads.
        timer->stop();
        records = list_recoveries().value();
        QCOMPARE(records.size(), 1);
        // A changed text gets a new snapshot with a key of its own, and the old one is gone, as
        // the single record shows.
        QVERIFY(records.first().key() != first_key);
        QCOMPARE(read_recovery(records.first().key())->content, QString("unsaved more"));
    }

    // The data loss of an ordinary session: edit, a tick, more edits, Save, quit. Nothing older
    // than the save is offered at the next start.
    void a_save_removes_the_older_snapshot()
    {
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        const QString path = home.file("work.py");
        write_bytes(path, "v = 0\n");
        {
            MainWindow window;
            window.open_file(path);
            window.current_editor()->insertPlainText("# tick\n");
            window.autosave();
            // The snapshot has to be there first, or the empty store after the save would prove
            // nothing.
            QCOMPARE(stored_owners(), QStringList {path});
            window.current_editor()->insertPlainText("# more\n");
            // "# more" was typed after the tick, so the snapshot differs from the saved file. Were
            // it kept, the next start would offer to go back to the older text.
            QVERIFY(window.save_file());
            QCOMPARE(stored_owners(), QStringList());
            // Nothing is modified after the save, so the window closes without a question and no
            // answer is queued.
            QVERIFY(window.close());
        }
        dialogs->calls.clear();
        MainWindow next;
        QVERIFY(question_texts(dialogs).isEmpty());
        // Both lines were typed at the start of the file, hence their place before "v = 0".
        QCOMPARE(file_bytes(path), QByteArray("# tick\n# more\nv = 0\n"));
    }

    void a_copy_older_than_the_file_says_so_and_defaults_to_no()
    {
        TempHome home;
        const QString path = home.file("newer.py");
        snapshot(path, "old copy\n");
        // Written a moment after the snapshot was taken.
        QTest::qWait(20);
        write_bytes(path, "saved later\n");
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        dialogs->answer_button(QMessageBox::No);
        MainWindow window;
        // The usual question with a sentence added. The file differs from the copy, so the user is
        // still asked, but is told that Yes brings back the older text.
        QCOMPARE(
            question_texts(dialogs),
            QStringList {question_for(path) + "\n\nThe file on disk was saved after this copy."});
        // Pressing Enter without reading must not bring the older text back over the later one.
        QCOMPARE(dialogs->calls.first().default_button, QMessageBox::No);
        QCOMPARE(window.tabs()->count(), 0);
        QCOMPARE(file_bytes(path), QByteArray("saved later\n"));
    }

    void killed_window_gets_its_text_back_data()
    {
        QTest::addColumn<QString>("restored"); // the file restored from the project; empty: none
        QTest::addColumn<QString>("entered");

        // Holds what is easily lost on the way: characters outside ASCII and outside the BMP, a
        // tab, a no-break space, trailing blanks and a last line without a break.
        QTest::newRow("text without a file")
            << ""
            << "greeting = 'hello'\nname = 'caf\u00e9 \u6f22\u5b57 \U0001F600'\n\tindented\u00a0"
               "nbsp  \n\n# no final line break";
        QTest::newRow("edited file") << "import sys\n"
                                     << "print(sys.argv)\nvalue = '\u00fcber'   \n";
    }

    void killed_window_gets_its_text_back()
    {
        QFETCH(QString, restored);
        QFETCH(QString, entered);

        TempHome home;
        const QString project = home.file("demo");
        const QString file = project + "/main.py";
        if (!restored.isEmpty()) {
            write_bytes(file, restored.toUtf8());
            write_bytes(recent_project_file(),
                        "{\"project\": \"" + project.toUtf8() + "\", \"file\": \"" + file.toUtf8()
                            + "\"}");
        }
        // The child adds the entered text after the one it restored, and this sum is what has to
        // come back. The child gets both the sum and the added part, as files.
        const QString expected = restored + entered;
        const QString expected_file = home.file("expected.txt");
        const QString entered_file = home.file("entered.txt");
        write_bytes(expected_file, expected.toUtf8());
        write_bytes(entered_file, entered.toUtf8());

        QProcess child;
        // The child's errors go straight to the test's output, while its standard output stays
        // here to be read for the word awaited below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(RECOVERY_CRASH_CHILD, {expected_file, entered_file});
        QVERIFY(child.waitForStarted(TIMEOUT_MS));
        QByteArray output;
        // Each read returns only what is new, so the pieces are added up; the word might arrive in
        // two of them. A child that has ended stops the wait at once, and the next check then
        // reports it, without the full timeout.
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("stored")
                                     || child.state() == QProcess::NotRunning,
                                 TIMEOUT_MS);
        QVERIFY2(output.contains("stored"), "the child ended before a snapshot was stored");
        // SIGKILL cannot be caught, so the child gets no chance to save, ask or clean up: only
        // what is already in the store can come back.
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(TIMEOUT_MS));
        // Confirms that the signal ended the child. Had it left by itself, the test would not show
        // recovery after a kill.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        dialogs->answer_button(QMessageBox::Yes);
        MainWindow window;

        QCOMPARE(question_texts(dialogs),
                 QStringList {question_for(restored.isEmpty() ? UNSAVED : file)});
        // Compared as UTF-8 bytes, so a character replaced by a similar-looking one counts as a
        // difference.
        QCOMPARE(window.current_editor()->exact_text().toUtf8(), expected.toUtf8());
        QVERIFY(window.current_editor()->document()->isModified());
        QCOMPARE(current_path(window),
                 restored.isEmpty() ? std::nullopt : std::optional<QString>(file));
        // The edited file still holds its old text, since the child was killed without saving.
        if (!restored.isEmpty())
            QCOMPARE(file_bytes(file), restored.toUtf8());
    }

    // Two modified tabs of the remembered project, the machine dies after a tick: both are offered
    // and both come back as tabs, byte for byte.
    void two_killed_tabs_both_come_back()
    {
        TempHome home;
        const QString project = home.file("demo");
        const QStringList files {project + "/a.py", project + "/b.py"};
        const QStringList on_disk {"import os\n", "x = 1\n"};
        const QStringList entered {"first = 1\n\tnext = 'caf\u00e9'\u00a0\n",
                                   "second = 2\nface = '\U0001F600'\n# end"};
        QStringList arguments;
        // The arguments go in pairs, the expected text and then the entered one, first for a.py
        // and then for b.py. The killed window above passes a single pair.
        for (int i = 0; i < files.size(); ++i) {
            write_bytes(files[i], on_disk[i].toUtf8());
            const QString expected = home.file(QString("expected%1.txt").arg(i));
            const QString typed = home.file(QString("entered%1.txt").arg(i));
            write_bytes(expected, (on_disk[i] + entered[i]).toUtf8());
            write_bytes(typed, entered[i].toUtf8());
            arguments << expected << typed;
        }
        // "files" lists both tabs to reopen, and "file" names one of them.
        write_bytes(recent_project_file(),
                    "{\"project\": \"" + project.toUtf8() + "\", \"file\": \"" + files[0].toUtf8()
                        + "\", \"files\": [\"" + files[0].toUtf8() + "\", \"" + files[1].toUtf8()
                        + "\"]}");

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(RECOVERY_CRASH_CHILD, arguments);
        QVERIFY(child.waitForStarted(TIMEOUT_MS));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("stored")
                                     || child.state() == QProcess::NotRunning,
                                 TIMEOUT_MS);
        QVERIFY2(output.contains("stored"), "the child ended before both snapshots were stored");
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(TIMEOUT_MS));

        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        // Both answers are Yes, so the test does not depend on which file is asked about first;
        // for the same reason the questions are looked up below and not compared in order.
        dialogs->answer_button(QMessageBox::Yes);
        dialogs->answer_button(QMessageBox::Yes);
        MainWindow window;
        QCOMPARE(question_texts(dialogs).size(), 2);
        QVERIFY(question_texts(dialogs).contains(question_for(files[0])));
        QVERIFY(question_texts(dialogs).contains(question_for(files[1])));
        QCOMPARE(window.tabs()->count(), 2);
        for (int i = 0; i < files.size(); ++i) {
            // Looked up by path, since the order of the tabs is left open. The pointer is checked
            // before it is used, so a tab that did not come back fails there.
            const DocumentSession *tab
                = window.tabs()->session(window.tabs()->index_of_path(files[i]));
            QVERIFY(tab);
            QCOMPARE(tab->exact_text().toUtf8(), (on_disk[i] + entered[i]).toUtf8());
            QVERIFY(tab->is_modified());
            QCOMPARE(file_bytes(files[i]), on_disk[i].toUtf8());
        }
    }
};

// The windows need a QApplication, which this macro creates; QTEST_GUILESS_MAIN gives just a
// QCoreApplication, enough for tests without widgets.
QTEST_MAIN(TestRecovery)
#include "test_recovery.moc"
