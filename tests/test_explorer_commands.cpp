/*
 * Checks how the explorer's command list is collected from a window, displayed and folded away.
 * build_menus() turns short text lines into real menus, collect_menu_commands() reads them back
 * from the window, set_commands() fills the explorer's list, and listed() returns the label texts
 * for comparison, so most cases run the whole path from menu to label. The later cases toggle the
 * section and follow it in and out of the explorer's layout, together with the signal that reports
 * its visibility. Those that need isVisible() show the explorer first, because a child of a hidden
 * window never counts as visible.
 */
#include "test_explorer_support.h"
#include "ui/explorer/explorer.h"
#include "ui/explorer/explorer_commands.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace explorer_test;

namespace {

// Builds a menu bar from lines "Menu/Submenu/Entry|Shortcut": "-" as the last part is a
// separator, a line ending in "/" makes the menu alone, a line without "/" is an entry of the
// bar itself. The shortcut is portable text, or "std:" and a standard key's number.
void build_menus(QMainWindow &window, const QStringList &lines)
{
    // menuBar() creates the bar on first use, so even an empty list of lines leaves the window
    // with a bar, though an empty one.
    QMenuBar *bar = window.menuBar();
    for (const QString &line : lines) {
        // split() keeps empty parts: "&File/" gives "&File" and an empty leaf, while
        // "Loose|Ctrl+L" gives the leaf alone. No title, text or shortcut may therefore contain a
        // slash.
        QStringList parts = line.split('/');
        const QString leaf = parts.takeLast();
        if (parts.isEmpty()) {
            // Only the text is used here; a shortcut written after the bar sign is dropped, so
            // "Loose|Ctrl+L" becomes a plain "Loose".
            bar->addAction(leaf.section('|', 0, 0));
            continue;
        }
        // Null stands for the bar level. Each pass of the loop goes one menu deeper, so
        // "&File/Recent/Older/two.py" ends with the menu "Older".
        QMenu *menu = nullptr;
        for (const QString &title : parts) {
            const auto &actions = menu ? menu->actions() : bar->actions();
            QMenu *found = nullptr;
            for (QAction *action : actions) {
                // Titles are compared raw, ampersand included, so lines meant for the same menu
                // must spell it the same way; "File" and "&File" would become two menus.
                if (action->menu() && action->text() == title)
                    found = action->menu();
            }
            if (!found)
                found = menu ? menu->addMenu(title) : bar->addMenu(title);
            menu = found;
        }
        if (leaf.isEmpty())
            continue;
        if (leaf == "-") {
            menu->addSeparator();
            continue;
        }
        // The window owns the action, since QMenu::addAction() with an existing action takes no
        // ownership.
        auto *action = new QAction(leaf.section('|', 0, 0), &window);
        const QString shortcut = leaf.section('|', 1);
        // A standard key is resolved by Qt for the running platform, and the number after the
        // four-character prefix is cast back to the enum. Other text is parsed as portable text,
        // and an empty one leaves the action without a shortcut.
        if (shortcut.startsWith("std:"))
            action->setShortcut(QKeySequence::StandardKey(shortcut.mid(4).toInt()));
        else if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        menu->addAction(action);
    }
}

// Writes the key in the form build_menus() reads back, so a platform-dependent shortcut can travel
// inside a plain string.
QString std_key(QKeySequence::StandardKey key)
{
    return "std:" + QString::number(int(key));
}

// The window's menus, entry by entry.
QStringList window_menus()
{
    return {
        "&File/New File|Ctrl+N",
        "&File/New Folder|Ctrl+Shift+N",
        "&File/Open File...|Ctrl+O",
        "&File/Open Folder...|Ctrl+L",
        "&File/Close Project|Ctrl+P",
        "&File/-",
        "&File/Save|Ctrl+S",
        "&File/Save As...|Ctrl+Shift+S",
        "&File/-",
        "&File/Exit|Ctrl+Q",
        "&Edit/Undo|" + std_key(QKeySequence::Undo),
        "&Edit/Redo|Ctrl+Y",
        "&Edit/-",
        "&Edit/Cut|" + std_key(QKeySequence::Cut),
        "&Edit/Copy|" + std_key(QKeySequence::Copy),
        "&Edit/Paste|" + std_key(QKeySequence::Paste),
        "&Edit/-",
        "&Edit/Select All|" + std_key(QKeySequence::SelectAll),
        "&Run/Run File|Ctrl+R",
        "&Run/Stop Running|Ctrl+.",
        "&View/Show Explorer",
        "&View/Show Output",
        "&View/Show Terminal|Ctrl+T",
        "&View/Show Commands List",
        "&View/Restore Layout|Ctrl+0",
        "&Terminal/Focus Terminal",
        "&Git/Push (git)|Ctrl+Shift+P",
        "&Help/Update Duvo|Ctrl+U",
    };
}

// Reads the labels in layout order, which is the order on screen. Spacers have no widget and come
// out of the cast as null, so they are skipped like any widget that is not a label. The list
// widget must exist under its object name, as the pointer is used unchecked.
QStringList listed(FileExplorer &explorer)
{
    QStringList lines;
    auto *list = explorer.findChild<QWidget *>("commands_list");
    for (int i = 0; i < list->layout()->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(list->layout()->itemAt(i)->widget()))
            lines << label->text();
    }
    return lines;
}

// The folding cases address this layout by position: the section belongs at index 2 with a spacer
// behind it at 3. Anything inserted before them shifts those numbers.
QVBoxLayout *layout_of(FileExplorer &explorer)
{
    return qobject_cast<QVBoxLayout *>(explorer.layout());
}

} // namespace

class TestExplorerCommands : public QObject
{
    Q_OBJECT

private slots:
    // The 28 menu lines hold 4 separators, which leaves 24 rows. Text and shortcut are joined by
    // four blanks, and the titles of the bar's own menus do not appear.
    void lists_the_window_menus_in_order()
    {
        QMainWindow window;
        build_menus(window, window_menus());
        FileExplorer explorer;
        explorer.set_commands(collect_menu_commands(&window));
        const QStringList expected = {
            "New File    Ctrl+N",
            "New Folder    Ctrl+Shift+N",
            "Open File...    Ctrl+O",
            "Open Folder...    Ctrl+L",
            "Close Project    Ctrl+P",
            "Save    Ctrl+S",
            "Save As...    Ctrl+Shift+S",
            "Exit    Ctrl+Q",
            "Undo    Ctrl+Z",
            "Redo    Ctrl+Y",
            "Cut    Ctrl+X",
            "Copy    Ctrl+C",
            "Paste    Ctrl+V",
            "Select All    Ctrl+A",
            "Run File    Ctrl+R",
            "Stop Running    Ctrl+.",
            "Show Explorer",
            "Show Output",
            "Show Terminal    Ctrl+T",
            "Show Commands List",
            "Restore Layout    Ctrl+0",
            "Focus Terminal",
            "Push (git)    Ctrl+Shift+P",
            "Update Duvo    Ctrl+U",
        };
        QCOMPARE(listed(explorer), expected);
        for (QLabel *label :
             explorer.findChild<QWidget *>("commands_list")->findChildren<QLabel *>())
            QCOMPARE(label->styleSheet(), QString("font-size: 11px; color: #bdbdbd;"));
    }

    void collection_rules_data()
    {
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QStringList>("expected");
        // Every ampersand goes, even a doubled one that Qt would draw as a literal ampersand:
        // "Sa&&ve" is listed as "Save".
        QTest::newRow("ampersands go, blanks around are trimmed")
            << QStringList {"&File/  Save &As...  |Ctrl+Shift+S", "&File/Sa&&ve"}
            << QStringList {"Save As...    Ctrl+Shift+S", "Save"};
        QTest::newRow("an entry without a shortcut")
            << QStringList {"&View/Show Explorer"} << QStringList {"Show Explorer"};
        // A submenu is itself an entry of its parent, so "Recent" gets a row before the walk goes
        // down into it, and "Exit" follows once both levels are done.
        QTest::newRow("a submenu's entry comes before its entries")
            << QStringList {"&File/Recent/one.py", "&File/Recent/Older/two.py", "&File/Exit|Ctrl+Q"}
            << QStringList {"Recent", "one.py", "Older", "two.py", "Exit    Ctrl+Q"};
        QTest::newRow("separators are skipped")
            << QStringList {"&Edit/Cut|Ctrl+X", "&Edit/-", "&Edit/Copy|Ctrl+C"}
            << QStringList {"Cut    Ctrl+X", "Copy    Ctrl+C"};
        // Duplicates are found across menus, and the first one keeps its place. "Other" shows that
        // the walk goes on after a skipped entry.
        QTest::newRow("same text and shortcut listed once")
            << QStringList {"&File/Save|Ctrl+S", "&Edit/Save|Ctrl+S", "&Edit/Other"}
            << QStringList {"Save    Ctrl+S", "Other"};
        // Text and shortcut together identify an entry, and having no shortcut counts as a
        // difference too.
        QTest::newRow("same text, other shortcuts listed twice")
            << QStringList {"&File/Save|Ctrl+S", "&Edit/Save|Ctrl+Alt+S", "&Edit/Save"}
            << QStringList {"Save    Ctrl+S", "Save    Ctrl+Alt+S", "Save"};
        QTest::newRow("entries of the bar itself are skipped")
            << QStringList {"Loose|Ctrl+L", "&File/New"} << QStringList {"New"};
        // The text is three blanks, so nothing is left after trimming; its shortcut does not save
        // it.
        QTest::newRow("entries without text are skipped")
            << QStringList {"&File/   |Ctrl+B", "&File/Kept"} << QStringList {"Kept"};
#ifdef Q_OS_WIN
        QTest::newRow("Meta shortcuts are dropped on Windows")
            << QStringList {"&View/Zoom|Meta+Z", "&View/Kept"} << QStringList {"Kept"};
        // Here the list ends up with no label at all, not even the "No commands available" line
        // that a window without entries gets. The two kinds of empty must stay apart.
        QTest::newRow("nothing but Meta shortcuts leaves the list empty")
            << QStringList {"&View/Zoom|Meta+Z"} << QStringList();
#else
        QTest::newRow("Meta shortcuts are listed off Windows")
            << QStringList {"&View/Zoom|Meta+Z"} << QStringList {"Zoom    Meta+Z"};
#endif
        QTest::newRow("no menus") << QStringList() << QStringList {"No commands available"};
        // A menu created alone and a menu holding just a separator both count as having no
        // entries.
        QTest::newRow("menus without entries")
            << QStringList {"&File/", "&Edit/-"} << QStringList {"No commands available"};
    }
    // Runs once for each row above; the names given to QFETCH must match the column names.
    void collection_rules()
    {
        QFETCH(QStringList, menus);
        QFETCH(QStringList, expected);
        QMainWindow window;
        build_menus(window, menus);
        FileExplorer explorer;
        explorer.set_commands(collect_menu_commands(&window));
        QCOMPARE(listed(explorer), expected);
    }

    void no_commands_line_is_dimmer()
    {
        QMainWindow window;
        // The call matters for its side effect: it gives the window an empty bar, so this is the
        // case of a bar without menus, not that of a window without a bar.
        window.menuBar();
        FileExplorer explorer;
        explorer.set_commands(collect_menu_commands(&window));
        auto labels = explorer.findChild<QWidget *>("commands_list")->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->styleSheet(), QString("font-size: 11px; color: #777777;"));
    }

    void meta_filter_keeps_the_order_of_the_rest()
    {
        // The entry whose text is "Meta" has no shortcut and must survive, which shows that the
        // filter looks at the shortcut and not at the text. Calling the filter directly tests it
        // on every platform.
        const QList<CommandEntry> entries
            = {{"Zoom", "Meta+Z"}, {"Save", "Ctrl+S"}, {"Meta", ""}, {"Peek", "Meta+Shift+P"}};
        QCOMPARE(without_meta_shortcuts(entries),
                 (QList<CommandEntry> {{"Save", "Ctrl+S"}, {"Meta", ""}}));
        QCOMPARE(command_line_text({"Save", "Ctrl+S"}), QString("Save    Ctrl+S"));
        // Without a shortcut there are no trailing blanks either.
        QCOMPARE(command_line_text({"Show Explorer", ""}), QString("Show Explorer"));
    }

    // With no bar to read, the actions that are children of the window are listed instead, under
    // the same rules: the ampersand goes and the blank entry is skipped.
    void window_without_a_menu_bar_lists_its_actions()
    {
        QMainWindow window;
        (new QAction("&Run File", &window))->setShortcut(QKeySequence("Ctrl+R"));
        new QAction("Show Output", &window);
        new QAction("  ", &window);
        FileExplorer explorer;
        explorer.set_commands(collect_menu_commands(&window));
        QCOMPARE(listed(explorer), QStringList({"Run File    Ctrl+R", "Show Output"}));
        // menuWidget() returns the bar without creating one, unlike menuBar(), so this proves that
        // collecting did not add a bar to the window.
        QVERIFY(!window.menuWidget());
    }

    void filling_again_replaces_the_list()
    {
        QMainWindow first;
        build_menus(first, {"&File/One", "&File/Two"});
        QMainWindow second;
        build_menus(second, {"&Edit/Three"});
        FileExplorer explorer;
        explorer.set_commands(collect_menu_commands(&first));
        explorer.set_commands(collect_menu_commands(&second));
        QCOMPARE(listed(explorer), QStringList {"Three"});
        // This counts every label below the list, in its layout or not. Old labels that were
        // merely taken out of the layout, or still waited for deleteLater(), would be found here.
        QCOMPARE(explorer.findChild<QWidget *>("commands_list")->findChildren<QLabel *>().size(),
                 1);
    }

    void header_of_the_section()
    {
        FileExplorer explorer;
        QWidget *section = commands_section_of(explorer);
        QCOMPARE(section->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(section->layout()->contentsMargins(), QMargins(6, 6, 6, 6));
        QCOMPARE(section->layout()->spacing(), 4);
        // No object name is given, so the title has to be the first label findChild() meets in the
        // section.
        auto *title = section->findChild<QLabel *>();
        QCOMPARE(title->text(), QString("Commands"));
        QCOMPARE(title->styleSheet(), QString("font-size: 11px; font-weight: bold;"));
        QPushButton *toggle = commands_toggle_of(explorer);
        QCOMPARE(toggle->text(), QString("▁"));
        QCOMPARE(toggle->toolTip(), QString("Minimize commands list"));
        QCOMPARE(toggle->maximumWidth(), 28);
        QCOMPARE(toggle->styleSheet(), QString("border: none; min-height: 20px;"));
        QCOMPARE(toggle->cursor().shape(), Qt::PointingHandCursor);
    }

    void fold_away_and_bring_back()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"proj/"}));
        FileExplorer explorer;
        explorer.resize(300, 500);
        explorer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&explorer));
        explorer.set_root_folder(QDir(root.path()).filePath("proj"));
        QWidget *section = commands_section_of(explorer);
        QPushButton *toggle = commands_toggle_of(explorer);
        QVBoxLayout *layout = layout_of(explorer);
        QVERIFY(section->isVisible());
        // The View entry's check mark follows the signal.
        QAction view_entry("Show Commands List");
        // setChecked() does nothing on an action that is not checkable, so the order of these two
        // calls matters.
        view_entry.setCheckable(true);
        view_entry.setChecked(true);
        connect(&explorer, &FileExplorer::commands_visibility_changed, &view_entry,
                &QAction::setChecked);
        // Created after the folder was opened, so it counts just the two toggles below.
        QSignalSpy visibility(&explorer, &FileExplorer::commands_visibility_changed);

        toggle->click();
        QVERIFY(!section->isVisible());
        // Folding takes the section out of the layout, going from 4 items to 3, but keeps the
        // explorer as its parent, so the same widget can be put back later.
        QCOMPARE(layout->indexOf(section), -1);
        QCOMPARE(section->parentWidget(), &explorer);
        QCOMPARE(layout->count(), 3);
        QCOMPARE(toggle->text(), QString("▢"));
        QCOMPARE(toggle->toolTip(), QString("Restore commands list"));
        // While the section is away, the stretch at index 1 lets the tree take the freed height.
        // Bringing the section back must reset it to 0.
        QCOMPARE(layout->stretch(1), 1);
        QCOMPARE(layout->stretch(2), 0);
        QCOMPARE(visibility.size(), 1);
        QCOMPARE(visibility.last().first().toBool(), false);
        QVERIFY(!view_entry.isChecked());
        // The layout settles in the event loop, hence the retrying check. bottom() is the last row
        // inside the rectangle, so a full-height tree ends at height minus 1.
        QTRY_COMPARE(tree_of(explorer)->geometry().bottom(), explorer.height() - 1);

        explorer._toggle_commands_section();
        QVERIFY(section->isVisible());
        QCOMPARE(layout->indexOf(section), 2);
        QCOMPARE(layout->count(), 4);
        QVERIFY(layout->itemAt(3)->spacerItem());
        QCOMPARE(toggle->text(), QString("▁"));
        QCOMPARE(toggle->toolTip(), QString("Minimize commands list"));
        QCOMPARE(layout->stretch(1), 0);
        QCOMPARE(layout->stretch(2), 0);
        QCOMPARE(visibility.size(), 2);
        QCOMPARE(visibility.last().first().toBool(), true);
        QVERIFY(view_entry.isChecked());
        QTRY_VERIFY(section->geometry().top() >= tree_of(explorer)->geometry().bottom());
    }

    void bring_back_while_the_explorer_is_hidden()
    {
        FileExplorer explorer;
        QSignalSpy visibility(&explorer, &FileExplorer::commands_visibility_changed);
        // The explorer was never shown, so isVisible() is false for the section throughout. Both
        // toggles therefore bring it back and announce true, and the second must not move it from
        // index 2.
        explorer._toggle_commands_section();
        explorer._toggle_commands_section();
        QCOMPARE(visibility.size(), 2);
        QCOMPARE(visibility.at(0).first().toBool(), true);
        QCOMPARE(visibility.at(1).first().toBool(), true);
        QVERIFY(!commands_section_of(explorer)->isHidden());
        QCOMPARE(layout_of(explorer)->indexOf(commands_section_of(explorer)), 2);
    }

    void opening_a_folder_brings_a_folded_section_back()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"proj/"}));
        FileExplorer explorer;
        explorer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&explorer));
        explorer.set_root_folder(QDir(root.path()).filePath("proj"));
        explorer._toggle_commands_section();
        // Created after the fold, so a size of 0 later means that opening or closing a folder
        // changes the section silently.
        QSignalSpy visibility(&explorer, &FileExplorer::commands_visibility_changed);

        explorer.set_root_folder(QDir(root.path()).filePath("proj"));
        QWidget *section = commands_section_of(explorer);
        QVERIFY(section->isVisible());
        QCOMPARE(layout_of(explorer)->indexOf(section), 2);
        QCOMPARE(commands_toggle_of(explorer)->text(), QString("▁"));
        QCOMPARE(commands_toggle_of(explorer)->toolTip(), QString("Minimize commands list"));
        QCOMPARE(visibility.size(), 0);

        // Closing the project hides the section where it stands, again without a signal.
        explorer.set_root_folder(QString());
        QVERIFY(section->isHidden());
        QCOMPARE(layout_of(explorer)->indexOf(section), 2);
        QCOMPARE(commands_toggle_of(explorer)->text(), QString("▢"));
        QCOMPARE(visibility.size(), 0);
    }
};

QTEST_MAIN(TestExplorerCommands)
#include "test_explorer_commands.moc"
