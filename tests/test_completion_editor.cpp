#include "ui/editor/editor.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>
#include <QTest>

namespace {

// The entries the pop-up shows for the completer's present prefix, in display order.
QStringList shown_entries(QCompleter *completer)
{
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
        _editor->setPlainText(text);
        _editor->moveCursor(QTextCursor::End);
    }
    bool popup_shown() const { return _editor->_completer->popup()->isVisible(); }

private slots:
    void init()
    {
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
        QCOMPARE(completer->model(), _editor->_completion_model);
        QCOMPARE(completer->widget(), _editor);
        QCOMPARE(completer->parent(), _editor);
        QCOMPARE(completer->completionMode(), QCompleter::PopupCompletion);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        QVERIFY(_editor->_completion_model->stringList().isEmpty());
    }

    void dot_after_a_module_lists_its_members_data()
    {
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
        QCOMPARE(_editor->_completer->completionPrefix(), QString());
        QCOMPARE(shown_entries(_editor->_completer), members);
        QCOMPARE(_editor->toPlainText(), before + ".");
    }

    void dot_in_a_comment_opens_the_members_until_the_check_replaces_them()
    {
        open("# os");
        QStringList offered;
        QObject listening; // ends the connection with this test
        connect(_editor->_completer->popup()->model(), &QAbstractItemModel::modelReset, &listening,
                [&] { offered.append(shown_entries(_editor->_completer).join(u',')); });
        QTest::keyClick(_editor, '.');
        QVERIFY(popup_shown());
        // The members came first; the text with the dot parses, so its check replaced them.
        QVERIFY(!offered.isEmpty());
        QCOMPARE(offered.first(),
                 QString("chdir,getcwd,listdir,makedirs,mkdir,path,remove,rename"));
        QVERIFY(_editor->_completion_model->stringList().contains("print"));
        QCOMPARE(_editor->toPlainText(), QString("# os."));
    }

    void dot_after_anything_else_only_inserts_the_dot_data()
    {
        QTest::addColumn<QString>("before");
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

    void member_list_stays_while_the_text_does_not_parse_and_goes_when_it_does()
    {
        open("import os\nos");
        QTest::keyClick(_editor, '.');
        QVERIFY(_editor->_completion_model->stringList().contains("getcwd"));
        QTest::keyClick(_editor, 'g');
        // "os.g" parses again: the general list is back, filtered by the typed letter.
        QVERIFY(!_editor->_completion_model->stringList().contains("getcwd"));
        QCOMPARE(_editor->_completer->completionPrefix(), QString("g"));
        QCOMPARE(shown_entries(_editor->_completer), QStringList {"global"});
    }

    void typing_a_name_opens_the_matching_entries_in_list_order()
    {
        open("");
        QTest::keyClicks(_editor, "tr");
        QVERIFY(popup_shown());
        QCOMPARE(_editor->_completer->completionPrefix(), QString("tr"));
        QCOMPARE(shown_entries(_editor->_completer), (QStringList {"True", "try"}));
    }

    void typed_digits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("shown");
        QTest::newRow("digit after a name joins the word") << "x = 1\nx"
                                                           << "x1" << false;
        QTest::newRow("digit after a space matches nothing") << "x = 1\nx "
                                                             << "1" << false;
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
        QCOMPARE(_editor->textCursor().position(), 2);
        QVERIFY(!_editor->textCursor().hasSelection());
        cursor.setPosition(5);
        _editor->setTextCursor(cursor);
        QCOMPARE(_editor->_word_under_cursor(), QString("alpha"));
        open("alpha ");
        QCOMPARE(_editor->_word_under_cursor(), QString());
    }

    void clicking_an_entry_closes_the_pop_up_and_changes_nothing()
    {
        open("value = 1\nva");
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *popup = _editor->_completer->popup();
        QVERIFY(popup->isVisible());
        const QModelIndex first = popup->model()->index(0, 0);
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(first).center());
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(_editor->toPlainText(), QString("value = 1\nva"));
    }

    void return_in_the_pop_up_makes_a_new_line_and_no_entry()
    {
        open("value = 1\nif value:\n    va");
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *popup = _editor->_completer->popup();
        QVERIFY(popup->isVisible());
        popup->setCurrentIndex(popup->model()->index(0, 0));
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(_editor->toPlainText(), QString("value = 1\nif value:\n    va\n    "));
    }

    void tab_in_the_pop_up_inserts_spaces_and_no_entry()
    {
        open("value = 1\nva");
        QTest::keyClick(_editor, Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *popup = _editor->_completer->popup();
        popup->setCurrentIndex(popup->model()->index(0, 0));
        QTest::keyClick(popup, Qt::Key_Tab);
        QCOMPARE(_editor->toPlainText(), QString("value = 1\nva  "));
    }
};

QTEST_MAIN(TestCompletionEditor)
#include "test_completion_editor.moc"
