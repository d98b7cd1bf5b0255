/*
 * Drives the code editor's completion list with simulated keys and clicks and checks which entries
 * it shows, what it inserts and when it closes. A test puts text into the editor with open(),
 * sends keys, then compares the pop-up's filtered entries and the resulting text. While the list
 * is closed the keys go to the editor; once it is open, several tests send them to the pop-up,
 * which holds the keyboard then. The editor is built anew before a test and deleted after it, so
 * no state carries over. The last test uses a main window's editor instead.
 */
#include "app/run_session.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/window/main_window.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>
#include <QTest>

namespace {

// The entries the pop-up shows for the completer's present prefix, in display order.
QStringList shown_entries(QCompleter *completer)
{
    // completionModel() holds the rows left after filtering by the prefix, while model() is the
    // full list behind it. With the prefix "va" and the entries value and print, the result is
    // just value.
    QStringList entries;
    QAbstractItemModel *model = completer->completionModel();
    for (int row = 0; row < model->rowCount(); ++row)
        entries.append(model->index(row, 0).data().toString());
    return entries;
}

} // namespace

class TestCompletionEditor : public QObject
{
    Q_OBJECT
private:
    CodeEditor *_editor = nullptr;

    // An editor on screen with the cursor at the end of `text`, so keys reach it as typed keys.
    void open(const QString &text)
    {
        // Replacing the text leaves the cursor at the start, so it is moved to the end; otherwise
        // a typed key would land before the text.
        _editor->setPlainText(text);
        _editor->moveCursor(QTextCursor::End);
    }
    bool popup_shown() const { return _editor->_completer->popup()->isVisible(); }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and each data row, so a row starts with a
        // fresh editor whose suggestion list is still empty.
        _editor = new CodeEditor;
        _editor->resize(600, 400);
        _editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(_editor));
        _editor->activateWindow();
        _editor->setFocus();
    }
    void cleanup()
    {
        delete _editor;
        _editor = nullptr;
    }

    void completer_is_set_up_on_the_model()
    {
        QCompleter *completer = _editor->_completer;
        // The completer filters the editor's own string list, so replacing that list's strings is
        // enough to change what is offered. Its parent is the editor, which therefore deletes it.
        QCOMPARE(completer->model(), _editor->_completion_model);
        QCOMPARE(completer->widget(), _editor);
        QCOMPARE(completer->parent(), _editor);
        QCOMPARE(completer->completionMode(), QCompleter::PopupCompletion);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        QVERIFY(_editor->_completion_model->stringList().isEmpty());
    }

    void dot_after_a_module_lists_its_members_data()
    {
        // The texts hold no import, so the name before the dot is enough to bring the members. The
        // row "x = math" shows that the word at the cursor counts and not the whole line.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("os") << "os" << QStringList {"chdir", "getcwd", "listdir", "makedirs",
                                                    "mkdir", "path",   "remove",  "rename"};
        QTest::newRow("math") << "x = math" << QStringList {"cos", "e", "pi", "sin", "sqrt", "tan"};
        QTest::newRow("sys") << "sys"
                             << QStringList {"argv", "exit", "path", "stderr", "stdin", "stdout"};
        QTest::newRow("json") << "json" << QStringList {"dump", "dumps", "load", "loads"};
        QTest::newRow("pathlib: capitals first") << "pathlib" << QStringList {"Path", "PurePath"};
    }
    void dot_after_a_module_lists_its_members()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, members);
        open(before);
        QTest::keyClick(_editor, '.');
        QVERIFY(popup_shown());
        // After the dot the word being typed is empty, so the whole member list passes the filter.
        // A prefix left at "os" would hide the members, as none of them begins with it.
        QCOMPARE(_editor->_completer->completionPrefix(), QString());
        QCOMPARE(shown_entries(_editor->_completer), members);
        QCOMPARE(_editor->toPlainText(), before + ".");
    }

    // The members stay the list while the word after the dot is typed, also where the text with
    // the dot parses (in a comment) and its check brings new suggestions.
    void members_stay_while_the_member_is_typed_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("in code") << "import os\nos"
                                 << ".g" << QStringList {"getcwd"};
        QTest::newRow("in a comment") << "# os"
                                      << ".ma" << QStringList {"makedirs"};
        QTest::newRow("two letters of math") << "import math\nx = math"
                                             << ".s" << QStringList {"sin", "sqrt"};
        // Nothing in os begins with zz, so the list closes, yet the model must still hold the
        // members: the general names must not come back in the middle of a member.
        QTest::newRow("no member starts so") << "import os\nos"
                                             << ".zz" << QStringList {};
    }
    void members_stay_while_the_member_is_typed()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        open(before);
        QTest::keyClicks(_editor, typed);
        QCOMPARE(popup_shown(), !shown.isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(shown_entries(_editor->_completer), shown);
        // The unfiltered model is checked here, with getcwd standing for the os list and sqrt for
        // the math list.
        QVERIFY(_editor->_completion_model->stringList().contains("getcwd")
                || _editor->_completion_model->stringList().contains("sqrt"));
        QCOMPARE(_editor->toPlainText(), before + typed);
    }

    // Ctrl+Space after "os.getc" offers the member, not the general names.
    void ctrl_space_after_a_module_offers_its_members()
    {
        // No dot is typed here, so Ctrl+Space has to find the module name in front of "getc" by
        // itself.
        open("import os\nos.getc");
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(popup_shown());
        QCOMPARE(shown_entries(_editor->_completer), QStringList {"getcwd"});
        QTest::keyClick(_editor->_completer->popup(), Qt::Key_Return);
        QCOMPARE(_editor->toPlainText(), QString("import os\nos.getcwd"));
        // Elsewhere the general suggestions are back.
        open("import os\nos.getcwd\npr");
        // None of the os members begins with pr, so finding print shows that the model was filled
        // with the general names again.
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(shown_entries(_editor->_completer), QStringList {"print"});
    }

    void dot_after_anything_else_only_inserts_the_dot_data()
    {
        QTest::addColumn<QString>("before");
        // The module name is matched with its case, although the completer itself ignores case. It
        // is also matched as a whole word: "myos" ends in os and brings nothing.
        QTest::newRow("capitalised") << "Os";
        QTest::newRow("longer word") << "myos";
        QTest::newRow("other name") << "x";
        QTest::newRow("nothing") << "";
    }
    void dot_after_anything_else_only_inserts_the_dot()
    {
        QFETCH(QString, before);
        open(before);
        QTest::keyClick(_editor, '.');
        QVERIFY(!popup_shown());
        QCOMPARE(_editor->toPlainText(), before + ".");
    }

    void typing_a_name_opens_the_matching_entries_in_list_order()
    {
        open("");
        QTest::keyClicks(_editor, "tr");
        QVERIFY(popup_shown());
        QCOMPARE(_editor->_completer->completionPrefix(), QString("tr"));
        // Both entries match because case is ignored. Their order is that of the list, not of how
        // closely the case fits.
        QCOMPARE(shown_entries(_editor->_completer), (QStringList {"True", "try"}));
    }

    void typed_digits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("shown");
        // The digit makes the word x1. The program defines x alone, which does not begin with x1,
        // so nothing is shown.
        QTest::newRow("digit after a name joins the word") << "x = 1\nx"
                                                           << "x1" << false;
        QTest::newRow("digit after a space matches nothing") << "x = 1\nx "
                                                             << "1" << false;
        // The defined name equals the typed word and the list is still shown: an exact match
        // counts as a match.
        QTest::newRow("digit completing a defined name") << "x1 = 1\nx"
                                                         << "x1" << true;
    }
    void typed_digits()
    {
        QFETCH(QString, before);
        QFETCH(QString, prefix);
        QFETCH(bool, shown);
        open(before);
        QTest::keyClick(_editor, '1');
        QCOMPARE(_editor->_completer->completionPrefix(), prefix);
        QCOMPARE(popup_shown(), shown);
    }

    void other_keys_do_not_open_the_pop_up()
    {
        open("x = 1\n");
        QTest::keyClick(_editor, '(');
        QTest::keyClick(_editor, ' ');
        QVERIFY(!popup_shown());
    }

    void ctrl_space_lists_everything_and_inserts_nothing()
    {
        open("value = 1\n");
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(popup_shown());
        // With no word under the cursor the prefix is empty, which matches the whole list. The
        // text is compared too, because Ctrl+Space must not leave a space behind.
        QCOMPARE(_editor->_completer->completionPrefix(), QString());
        QCOMPARE(shown_entries(_editor->_completer), _editor->_completion_model->stringList());
        QCOMPARE(_editor->toPlainText(), QString("value = 1\n"));
    }

    void ctrl_space_uses_the_word_under_the_cursor()
    {
        open("value = 1\nva");
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(_editor->_completer->completionPrefix(), QString("va"));
        QCOMPARE(shown_entries(_editor->_completer), QStringList {"value"});
        QCOMPARE(_editor->toPlainText(), QString("value = 1\nva"));
    }

    void word_under_cursor_leaves_the_cursor_alone()
    {
        open("alpha beta");
        QTextCursor cursor = _editor->textCursor();
        cursor.setPosition(2);
        _editor->setTextCursor(cursor);
        QCOMPARE(_editor->_word_under_cursor(), QString("alpha"));
        // Selecting the word through the editor's own cursor would move it to 5, the end of alpha,
        // and leave a selection; both are checked.
        QCOMPARE(_editor->textCursor().position(), 2);
        QVERIFY(!_editor->textCursor().hasSelection());
        // Position 5 is the boundary between alpha and the space and still belongs to alpha. After
        // the trailing space of "alpha " the word is empty.
        cursor.setPosition(5);
        _editor->setTextCursor(cursor);
        QCOMPARE(_editor->_word_under_cursor(), QString("alpha"));
        open("alpha ");
        QCOMPARE(_editor->_word_under_cursor(), QString());
    }

    // Return, Enter, Tab or a click put the entry in place of the word being typed.
    void choosing_an_entry_replaces_the_word_data()
    {
        // The "how" column holds key names parted by spaces, or the word click. A "|" in "before"
        // is a marker and is taken out before the text is set.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("after");
        QTest::newRow("Return") << "value = 1\nif value:\n    va"
                                << "return"
                                << "value = 1\nif value:\n    value";
        QTest::newRow("keypad Enter") << "value = 1\nva"
                                      << "enter"
                                      << "value = 1\nvalue";
        QTest::newRow("Tab") << "value = 1\nva"
                             << "tab"
                             << "value = 1\nvalue";
        QTest::newRow("click") << "value = 1\nva"
                               << "click"
                               << "value = 1\nvalue";
        // The first entry is current as soon as the list opens, so one Down moves from value to
        // variant; the rows with a lone key take value.
        QTest::newRow("the second entry by Down") << "value = 1\nvariant = 2\nva"
                                                  << "down return"
                                                  << "value = 1\nvariant = 2\nvariant";
        // The list is asked for val, and the rest of the word has to go too: valx() becomes
        // value() and not valuex().
        QTest::newRow("the whole word around the cursor") << "value = 1\nvalx(|)"
                                                          << "return"
                                                          << "value = 1\nvalue()";
    }
    void choosing_an_entry_replaces_the_word()
    {
        QFETCH(QString, before);
        QFETCH(QString, how);
        QFETCH(QString, after);
        // The cursor stands at "|" when the text has one, else at its end.
        QString text = before;
        // indexOf() gives -1 without a marker, which selects the plain path in both places below.
        // In the marked row it gives 15: ten characters for the first line with its line break,
        // then "valx(".
        const qsizetype at = text.indexOf('|');
        text.remove('|');
        open(text);
        if (at >= 0) {
            QTextCursor cursor = _editor->textCursor();
            // 15 - 2 is 13, between "val" and "x".
            cursor.setPosition(int(at) - 2);
            _editor->setTextCursor(cursor);
            // Two fixed entries make the result independent of the text's own names: val matches
            // value alone, and row 0 is that entry.
            _editor->_completion_model->setStringList({"value", "print"});
        }
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *popup = _editor->_completer->popup();
        if (at >= 0) {
            // "valx" starts no entry; the list is asked for the part before the cursor.
            QVERIFY(!popup->isVisible());
            QTextCursor cursor = _editor->textCursor();
            // 15 - 3 is 12, between "va" and "lx", so the word has characters on both sides of the
            // cursor when the entry is chosen.
            cursor.setPosition(int(at) - 3);
            _editor->setTextCursor(cursor);
            _editor->_completer->setCompletionPrefix("val");
            _editor->_completer->complete();
            popup->setCurrentIndex(_editor->_completer->completionModel()->index(0, 0));
        }
        QVERIFY(popup->isVisible());
        if (how == "click") {
            const QModelIndex first = popup->model()->index(0, 0);
            // An item view receives mouse events on its viewport, and visualRect() is in the
            // viewport's coordinates, so the two go together.
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                              popup->visualRect(first).center());
        } else {
            for (const QString &key : how.split(' ')) {
                const Qt::Key code = key == "return" ? Qt::Key_Return
                    : key == "enter"                 ? Qt::Key_Enter
                    : key == "tab"                   ? Qt::Key_Tab
                                                     : Qt::Key_Down;
                QTest::keyClick(popup, code);
            }
        }
        // The list may close a turn of the event loop after the key or click, so this waits
        // instead of checking once.
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(_editor->toPlainText(), after);
        // One undo step takes the whole completion back.
        _editor->undo();
        // Removing the typed word and inserting the entry must form one edit; as two, a single
        // undo would bring back a text without the word.
        QCOMPARE(_editor->toPlainText(), text);
    }

    // An entry that is the typed word itself completes nothing; the key keeps its meaning.
    void return_after_a_whole_word_makes_a_new_line()
    {
        open("value = 1\nif value:\n    value");
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *popup = _editor->_completer->popup();
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->currentIndex().data().toString(), QString("value"));
        // One key press has to do two things: close the list and break the line in the editor. The
        // new line takes over the four spaces of the line above.
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(_editor->toPlainText(), QString("value = 1\nif value:\n    value\n    "));
    }

    // The pop-up stands at the cursor: below the line from where the name starts, as wide as
    // its entries, with a border; near the editor's bottom edge it goes above the line.
    void pop_up_opens_at_the_cursor_data()
    {
        QTest::addColumn<int>("blank_lines");
        QTest::addColumn<bool>("above");
        QTest::newRow("near the top: below the line") << 1 << false;
        QTest::newRow("near the bottom: above the line") << 40 << true;
    }
    void pop_up_opens_at_the_cursor()
    {
        QFETCH(int, blank_lines);
        QFETCH(bool, above);
        open("value = 1\nvariant = 2\nvalid = 3" + QString("\n").repeated(blank_lines) + "va");
        _editor->ensureCursorVisible();
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *popup = _editor->_completer->popup();
        QVERIFY(popup->isVisible());
        QCOMPARE(shown_entries(_editor->_completer).size(), 3);

        QTextCursor name_start = _editor->textCursor();
        // The cursor is after "va"; two positions back is where the name starts, and the list
        // lines up with that edge.
        name_start.setPosition(name_start.position() - 2);
        const QRect line = _editor->cursorRect(name_start);
        // The pop-up is a window of its own with its geometry in screen coordinates, so the line's
        // rectangle is mapped from the viewport before the two are compared.
        const QPoint line_top = _editor->viewport()->mapToGlobal(line.topLeft());
        const QPoint line_bottom = _editor->viewport()->mapToGlobal(line.bottomLeft());
        const QRect placed = popup->geometry();
        QCOMPARE(placed.left(), line_top.x());
        // QRect::bottom() is the last pixel row inside the rectangle. Above the line the
        // comparison is therefore strict, while below it the list may begin on the line's own last
        // row.
        if (above)
            QVERIFY(placed.bottom() < line_top.y());
        else
            QVERIFY(placed.top() >= line_bottom.y());
        const QRect editor_area(_editor->viewport()->mapToGlobal(QPoint(0, 0)),
                                _editor->viewport()->size());
        QVERIFY(editor_area.contains(placed));
        // Sized to the entries, not the editor.
        QVERIFY(placed.width() >= popup->sizeHintForColumn(0));
        QVERIFY(placed.width() < _editor->width() / 2);
        QVERIFY(popup->styleSheet().contains("border"));
    }

    // The list closes on Escape, on a character no name holds, once the typed text starts no
    // entry, and when the word is gone.
    void pop_up_closes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("after");
        // The "after" column includes the typed character, since closing the list must not swallow
        // the key. Escape leaves the text as it was.
        QTest::newRow("Escape") << "escape"
                                << "value = 1\nva";
        QTest::newRow("an opening bracket") << "("
                                            << "value = 1\nva(";
        QTest::newRow("a space") << " "
                                 << "value = 1\nva ";
        QTest::newRow("a colon") << ":"
                                 << "value = 1\nva:";
        QTest::newRow("no entry starts so") << "x"
                                            << "value = 1\nvax";
        QTest::newRow("the word backspaced away") << "backspace backspace"
                                                  << "value = 1\n";
    }
    void pop_up_closes()
    {
        QFETCH(QString, action);
        QFETCH(QString, after);
        open("value = 1\nva");
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *popup = _editor->_completer->popup();
        QVERIFY(popup->isVisible());
        // The keys go to the open pop-up, and what they type must still reach the editor's text.
        // In "backspace backspace" the count is 2, which takes away both letters of va.
        if (action == "escape") {
            QTest::keyClick(popup, Qt::Key_Escape);
        } else if (action.startsWith("backspace")) {
            for (int i = 0; i < action.count("backspace"); ++i)
                QTest::keyClick(popup, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(popup, action);
        }
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(_editor->toPlainText(), after);
    }

    // Typing on narrows the open list; Backspace widens it again.
    void the_list_follows_the_typed_word()
    {
        open("value = 1\nvariant = 2\nv");
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *popup = _editor->_completer->popup();
        // contains() leaves room for other names that begin with the same letters; after "vari"
        // the match is variant alone, so that list is compared whole.
        QVERIFY(shown_entries(_editor->_completer).contains("variant"));
        QTest::keyClicks(popup, "ari");
        QCOMPARE(shown_entries(_editor->_completer), QStringList {"variant"});
        QTest::keyClick(popup, Qt::Key_Backspace);
        QTest::keyClick(popup, Qt::Key_Backspace);
        QVERIFY(popup->isVisible());
        QCOMPARE(_editor->_completer->completionPrefix(), QString("va"));
        QVERIFY(shown_entries(_editor->_completer).contains("value"));
    }

    // Save and Run never leave the list open, nor does the focus going to another pane.
    void the_window_closes_the_list_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Save") << "save";
        QTest::newRow("Run") << "run";
        QTest::newRow("the terminal takes the focus") << "terminal";
    }
    void the_window_closes_the_list()
    {
        QFETCH(QString, action);
        // Locals are destroyed in reverse order of declaration, so the window goes before the
        // temporary home that holds its script.
        TempHome home;
        ScriptedDialogs::install();
        const QString path = home.file("script.py");
        write_bytes(path, "value = 1\n");
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(window.open_file(path));
        CodeEditor *editor = window.current_editor();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, "va");
        QAbstractItemView *popup = editor->_completer->popup();
        QVERIFY(popup->isVisible());
        if (action == "save") {
            QVERIFY(window.save_file());
        } else if (action == "run") {
            window.run_file();
            // The program's end is waited for, so the window is not destroyed while the run is
            // still going on.
            QTRY_VERIFY(!window.run_session()->is_running());
        } else {
            window.show_bottom_panel(PANE_TERMINAL);
        }
        QTRY_VERIFY(!popup->isVisible());
    }
};

// QTEST_MAIN creates the application object that widgets need. The moc output is included below it
// because the Q_OBJECT class is defined in this .cpp file and not in a header.
QTEST_MAIN(TestCompletionEditor)
#include "test_completion_editor.moc"
