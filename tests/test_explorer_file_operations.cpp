/*
 * Drives the explorer's file operations on real files and checks both the dialogs and what is left
 * on disk. init() builds a small project in a temporary folder, shows it and installs scripted
 * dialogs. A case queues its answers first, then choose() finds the row, opens the context menu
 * and picks an entry, so the operation runs with dialogs that answer themselves. Afterwards
 * call_kinds() tells which dialogs appeared and in what order, and snapshot() compares everything
 * under the temporary folder, including the folders beside the project.
 */
#include "support/scripted_dialogs.h"
#include "test_explorer_support.h"
#include "ui/explorer/explorer.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace explorer_test;

namespace {

// What right_click() returns when no popup was open; the angle brackets keep it apart from real
// entry texts.
const QString NO_MENU = "<no menu>";

// Every entry under a folder with what it holds: a file's bytes, "<folder>", or a link's target.
QMap<QString, QString> snapshot(const QString &folder)
{
    // The map sorts by relative path, so two snapshots compare equal whatever order the file
    // system lists entries in.
    QMap<QString, QString> entries;
    // The System filter brings in links whose target is missing, which some cases rely on. Links
    // to folders are not followed, so nothing is visited through them.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        // Links must be tested first: isDir() and reading both follow a link, so a link to a
        // folder would otherwise be recorded as "<folder>".
        if (info.isSymLink()) {
            entries[name] = "<link to " + info.symLinkTarget() + ">";
        } else if (info.isDir()) {
            entries[name] = "<folder>";
        } else {
            QFile file(info.filePath());
            entries[name] = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                           : "<unreadable>";
        }
    }
    return entries;
}

// Sets PATH for as long as it lives.
class ScopedPath
{
public:
    // The old value is saved in the initializer list, before the body overwrites it, and the
    // destructor puts it back. A failed QCOMPARE returns from the test function early, and PATH is
    // still restored.
    explicit ScopedPath(const QString &path) : _previous(qgetenv("PATH"))
    {
        qputenv("PATH", path.toLocal8Bit());
    }
    ~ScopedPath() { qputenv("PATH", _previous); }

private:
    QByteArray _previous;
};

} // namespace

// Every case works on a project folder "proj" under a fresh temporary folder, shown in the
// explorer's project view, and drives the operations through the tree's context menu.
class TestExplorerFileOperations : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _root;
    // Declared after the temporary folder and so destroyed before it, the same order cleanup()
    // follows.
    std::unique_ptr<FileExplorer> _explorer;
    // Set by init() and uninstalled by cleanup(), so it is for use inside a case only.
    ScriptedDialogs *_dialogs = nullptr;

    // Test data names entries relative to the temporary folder, and this makes them absolute.
    // QDir::filePath() returns a name that is already absolute unchanged.
    QString path(const QString &relative) const { return QDir(_root->path()).filePath(relative); }
    QTreeView *tree() { return tree_of(*_explorer); }
    QFileSystemModel *model() { return model_of(*_explorer); }

    // Where to right-click the row of an entry, once the tree shows it.
    QPoint row_point(const QString &relative)
    {
        // The model reads folders in the background, and a row inside a collapsed folder has no
        // rectangle. So every folder above the entry is expanded, and the wait keeps the event
        // loop running until the row has a valid one. A timeout gives a warning here rather than a
        // failure.
        const QModelIndex index = model()->index(path(relative));
        for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
            tree()->expand(above);
        QRect rect;
        if (!QTest::qWaitFor([&] { return (rect = tree()->visualRect(index)).isValid(); }))
            qWarning("the tree never showed %s", qPrintable(relative));
        return rect.center();
    }

    // Right-clicks at the point and chooses an entry of the menu (none for an empty choice).
    // Returns the menu's entries, "-" for a separator, or NO_MENU. `meanwhile` runs while the
    // menu is open, before the choice.
    QStringList right_click(const QPoint &pos, const QString &choice,
                            const std::function<void()> &meanwhile = {})
    {
        QStringList entries {NO_MENU};
        bool looked = false;
        // Armed before the event is sent, because a menu that blocks does not return until
        // something closes it; the timer can then fire inside the menu's own event loop. The
        // lambda works on this function's locals by reference.
        QTimer::singleShot(0, this, [&] {
            // Set before the early return, so the wait at the end also finishes when no menu
            // opened.
            looked = true;
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            entries.clear();
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                entries << (action->isSeparator() ? "-" : action->text());
                // A separator's text is normally empty, so without this test an empty choice would
                // match it.
                if (!action->isSeparator() && action->text() == choice)
                    chosen = action;
            }
            // Runs once the entries are noted but before one is chosen, which lets a case change
            // the disk behind a menu that is already open.
            if (meanwhile)
                meanwhile();
            if (chosen) {
                // The entry is chosen by keyboard, so the menu closes and reports its choice as it
                // would for a user.
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // A popup left open would keep the case from going on.
                menu->close();
            }
        });
        // The event goes to the viewport, since row_point() gives a position in viewport
        // coordinates; the global position places the menu on screen.
        QWidget *viewport = tree()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        // If no menu blocked, the timer has not fired yet and does so during this wait.
        if (!QTest::qWaitFor([&] { return looked; }))
            qWarning("the menu was never looked at");
        return entries;
    }

    QStringList choose(const QString &relative, const QString &choice,
                       const std::function<void()> &meanwhile = {})
    {
        return right_click(row_point(relative), choice, meanwhile);
    }

    // Lists the dialogs in the order they appeared. Comparing the whole list also proves that no
    // further dialog came up.
    QStringList call_kinds() const
    {
        QStringList kinds;
        for (const auto &call : _dialogs->calls)
            kinds << call.kind;
        return kinds;
    }

private slots:
    void init()
    {
        _root = std::make_unique<QTemporaryDir>();
        // Names ending in a slash become folders. "outside" and "sibling" lie next to the project,
        // so that snapshots of the temporary folder notice damage beyond it.
        QVERIFY(make_entries(_root->path(),
                             {"proj/a.py", "proj/c.txt", "proj/sub/b.py", "proj/empty/",
                              "outside/keep.txt", "sibling/"}));
        _explorer = std::make_unique<FileExplorer>();
        _explorer->resize(320, 480);
        _explorer->show();
        QVERIFY(QTest::qWaitForWindowExposed(_explorer.get()));
        _explorer->set_root_folder(path("proj"));
        // Rows exist only after the model has read the folder, so no case may start before that.
        QVERIFY(wait_until_read(*_explorer, path("proj")));
        _dialogs = ScriptedDialogs::install();
    }
    void cleanup()
    {
        // The order matters: the scripted dialogs go first, then the explorer, and only then the
        // folder on disk, so no model is left looking at a folder that is being removed.
        Dialogs::install(nullptr);
        _explorer.reset();
        _root.reset();
    }

    void context_menu_entries_data()
    {
        // The part every entry's menu shares. Rows for folders put the two creating entries in
        // front of it.
        const QStringList for_entry
            = {"Rename", "Delete", "-", "Copy Path", "Reveal in File Manager"};
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("file") << "proj/a.py" << for_entry;
        QTest::newRow("folder") << "proj/sub" << QStringList {"New File", "New Folder"} + for_entry;
        QTest::newRow("the project folder")
            << "proj" << QStringList {"New File", "New Folder"} + for_entry;
        QTest::newRow("empty space below the rows") << QString() << QStringList {NO_MENU};
    }
    void context_menu_entries()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, expected);
        // An empty entry stands for the free space: a point 5 pixels above the lower edge, well
        // below the few rows of this small project.
        const QPoint pos
            = entry.isEmpty() ? QPoint(10, tree()->viewport()->height() - 5) : row_point(entry);
        // The empty choice matches nothing, so the menu is read and closed again, and no dialog
        // may appear.
        QCOMPARE(right_click(pos, QString()), expected);
        QVERIFY(_dialogs->calls.isEmpty());
    }

    void new_file_creates_an_empty_file_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("created");
        QTest::newRow("plain name") << "proj"
                                    << "notes.txt"
                                    << "proj/notes.txt";
        QTest::newRow("in an existing subfolder") << "proj"
                                                  << "sub/notes.txt"
                                                  << "proj/sub/notes.txt";
        // The blanks around the name must reach the disk. Blanks are refused only when there is
        // nothing else in the name.
        QTest::newRow("blanks stay part of the name") << "proj"
                                                      << " padded.py "
                                                      << "proj/ padded.py ";
        QTest::newRow("from a subfolder's row") << "proj/sub"
                                                << "c.py"
                                                << "proj/sub/c.py";
        // Data functions run before init(), so the temporary folder's path is not known yet; the
        // placeholder is filled in by the test itself.
        QTest::newRow("absolute name") << "proj"
                                       << "%1/outside/abs.py"
                                       << "outside/abs.py";
    }
    void new_file_creates_an_empty_file()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, created);
        // arg() is called only where there is a placeholder, as Qt prints a warning when it finds
        // none.
        _dialogs->answer_text(name.contains("%1") ? name.arg(_root->path()) : name);
        choose(folder, "New File");

        QCOMPARE(call_kinds(), QStringList {"getText"});
        QCOMPARE(_dialogs->last().title, QString("New File"));
        QCOMPARE(_dialogs->last().text, QString("File name:"));
        QCOMPARE(_dialogs->last().initial, QString());
        // isFile() and a size of 0 together rule out both a folder and a file with contents.
        const QFileInfo file(path(created));
        QVERIFY(file.isFile());
        QCOMPARE(file.size(), 0);
        // The right-clicked folder is read again, so the tree lists the new file.
        if (created.startsWith(folder + "/") && !created.mid(folder.size() + 1).contains('/'))
            QTRY_VERIFY(
                row_named(model(), model()->index(path(folder)), file.fileName()).isValid());
    }

    void new_file_leaves_an_existing_entry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a file with contents") << "a.py";
        QTest::newRow("a folder") << "sub";
        // A link without a target does not exist for a check that follows links, yet its name is
        // taken. Creating through it would make the file "nowhere" inside the project.
        QTest::newRow("a dangling link") << "ghost";
    }
    void new_file_leaves_an_existing_entry()
    {
        QFETCH(QString, name);
        QVERIFY(QFile::link("nowhere", path("proj/ghost")));
        // Taken after the link was made, so the link is part of what must stay the same.
        const auto before = snapshot(_root->path());
        _dialogs->answer_text(name);
        choose("proj", "New File");

        QCOMPARE(call_kinds(), QStringList({"getText", "warning"}));
        QCOMPARE(_dialogs->last().title, QString("New File"));
        QCOMPARE(_dialogs->last().text,
                 QString("A file or folder with this name already exists:\n%1\n\nIt was left "
                         "untouched.")
                     .arg(path("proj/" + name)));
        QCOMPARE(snapshot(_root->path()), before);
    }

    void new_file_failure_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // The second part of the message is the system's own error text. Missing parents are not
        // created for a file, while "New Folder" does create them.
        QTest::newRow("missing subfolder") << "missing/notes.txt"
                                           << "No such file or directory";
        QTest::newRow("a file as folder") << "a.py/notes.txt"
                                          << "Not a directory";
    }
    void new_file_failure()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const auto before = snapshot(_root->path());
        _dialogs->answer_text(name);
        choose("proj", "New File");
        QCOMPARE(call_kinds(), QStringList({"getText", "critical"}));
        QCOMPARE(_dialogs->last().title, QString("Error"));
        QCOMPARE(_dialogs->last().text, "Could not create file:\n" + error);
        QCOMPARE(snapshot(_root->path()), before);
    }

    void cancelled_or_blank_names_change_nothing_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        // Three operations with three answers each give nine rows. The literals decay to const
        // char pointers inside the pairs, which is what the "%s" of addRow() needs.
        for (const auto &[entry, choice] :
             {std::pair {"proj", "New File"}, std::pair {"proj", "New Folder"},
              std::pair {"proj/a.py", "Rename"}}) {
            // The cancelled row carries a usable name, so only the false flag can be what stops
            // the operation.
            QTest::addRow("%s cancelled", choice) << entry << choice << "x.py" << false;
            QTest::addRow("%s empty", choice) << entry << choice << "" << true;
            QTest::addRow("%s blanks", choice) << entry << choice << "  \t " << true;
        }
    }
    void cancelled_or_blank_names_change_nothing()
    {
        QFETCH(QString, entry);
        QFETCH(QString, choice);
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        const auto before = snapshot(_root->path());
        _dialogs->answer_text(answer, ok);
        choose(entry, choice);
        // Neither a cancelled nor a blank name is reported: the one dialog is the question itself.
        QCOMPARE(call_kinds(), QStringList {"getText"});
        QCOMPARE(snapshot(_root->path()), before);
    }

    void new_folder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("single level") << "docs" << QString();
        // Missing folders on the way are created too, so "a/b/c" makes three of them.
        QTest::newRow("three levels") << "a/b/c" << QString();
        QTest::newRow("below an existing folder") << "sub/inner" << QString();
        // Finding the folder already there is an error, not a silent success.
        QTest::newRow("existing folder") << "sub"
                                         << "File exists";
        QTest::newRow("existing file") << "a.py"
                                       << "File exists";
        QTest::newRow("below a file") << "a.py/inner"
                                      << "Not a directory";
    }
    void new_folder()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const auto before = snapshot(_root->path());
        _dialogs->answer_text(name);
        choose("proj", "New Folder");
        // The first call is the question for the name in both outcomes; after a failure the last
        // call is the error box.
        QCOMPARE(_dialogs->calls.first().title, QString("New Folder"));
        QCOMPARE(_dialogs->calls.first().text, QString("Folder name:"));
        QCOMPARE(_dialogs->calls.first().initial, QString());
        if (error.isEmpty()) {
            QCOMPARE(call_kinds(), QStringList {"getText"});
            QVERIFY(QFileInfo(path("proj/" + name)).isDir());
            // Only the top folder is a row directly under the project, so for "a/b/c" the test
            // looks for "a".
            const QString top = name.section('/', 0, 0);
            QTRY_VERIFY(row_named(model(), model()->index(path("proj")), top).isValid());
        } else {
            QCOMPARE(call_kinds(), QStringList({"getText", "critical"}));
            QCOMPARE(_dialogs->last().title, QString("Error"));
            QCOMPARE(_dialogs->last().text, "Could not create folder:\n" + error);
            QCOMPARE(snapshot(_root->path()), before);
        }
    }

    void rename_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("file") << "proj/a.py"
                              << "b.py" << QString();
        QTest::newRow("folder with contents") << "proj/sub"
                                              << "lib" << QString();
        // Renaming an entry to its own name succeeds without an error and leaves everything as it
        // was.
        QTest::newRow("unchanged name") << "proj/a.py"
                                        << "a.py" << QString();
        // POSIX rename() silently replaces an existing file with a file and an empty folder with a
        // folder. These rows require a refusal before that can happen, with the same error text
        // whatever kind of entry is in the way.
        QTest::newRow("file onto a sibling file") << "proj/a.py"
                                                  << "c.txt"
                                                  << "File exists";
        QTest::newRow("file onto an empty folder") << "proj/a.py"
                                                   << "empty"
                                                   << "File exists";
        QTest::newRow("folder onto an empty folder") << "proj/sub"
                                                     << "empty"
                                                     << "File exists";
        QTest::newRow("folder onto a file") << "proj/sub"
                                            << "c.txt"
                                            << "File exists";
    }
    void rename()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QString, error);
        const auto before = snapshot(_root->path());
        _dialogs->answer_text(name);
        choose(entry, "Rename");

        QCOMPARE(_dialogs->calls.first().title, QString("Rename"));
        QCOMPARE(_dialogs->calls.first().text, QString("New name:"));
        QCOMPARE(_dialogs->calls.first().initial, QFileInfo(entry).fileName());
        if (!error.isEmpty()) {
            QCOMPARE(call_kinds(), QStringList({"getText", "critical"}));
            QCOMPARE(_dialogs->last().title, QString("Error"));
            QCOMPARE(_dialogs->last().text, "Could not rename:\n" + error);
            QCOMPARE(snapshot(_root->path()), before);
            return;
        }
        QCOMPARE(call_kinds(), QStringList {"getText"});
        const QString renamed = "proj/" + name;
        // Everything that was under the old name is now under the new one, unchanged.
        QMap<QString, QString> expected;
        for (auto it = before.begin(); it != before.end(); ++it) {
            QString key = it.key();
            // The added slash limits the match to real contents. With "proj/sub" renamed to "lib",
            // "proj/sub/b.py" becomes "proj/lib/b.py", while a name such as "proj/subway" would be
            // left alone.
            if (key == entry || key.startsWith(entry + "/"))
                key.replace(0, entry.size(), renamed);
            expected[key] = it.value();
        }
        QCOMPARE(snapshot(_root->path()), expected);
        const QModelIndex folder = model()->index(path("proj"));
        QTRY_VERIFY(row_named(model(), folder, name).isValid());
        // With an unchanged name the old row is also the new one and must not vanish.
        if (renamed != entry)
            QTRY_VERIFY(!row_named(model(), folder, QFileInfo(entry).fileName()).isValid());
    }

    // A new name has to be a plain name within the same folder. Anything with a separator in it,
    // or a lone dot, is turned down, otherwise a rename could move the entry elsewhere.
    void rename_refuses_a_path_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("into a subfolder") << "sub/a.py";
        QTest::newRow("up and out") << "../a.py";
        QTest::newRow("a lone dot") << ".";
        QTest::newRow("trailing separator") << "b.py/";
    }
    void rename_refuses_a_path()
    {
        QFETCH(QString, name);
        const auto before = snapshot(_root->path());
        _dialogs->answer_text(name);
        choose("proj/a.py", "Rename");
        // The refusal is silent: no error box follows the question.
        QCOMPARE(call_kinds(), QStringList {"getText"});
        QCOMPARE(snapshot(_root->path()), before);
    }

    void delete_entry_data()
    {
        QTest::addColumn<QString>("entry");
        // The button travels as an int and is cast back before it is queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("file") << "proj/a.py" << int(QMessageBox::Yes) << true;
        QTest::newRow("folder with everything in it")
            << "proj/sub" << int(QMessageBox::Yes) << true;
        QTest::newRow("link to a file") << "proj/file-link" << int(QMessageBox::Yes) << true;
        QTest::newRow("answered No") << "proj/a.py" << int(QMessageBox::No) << false;
        // NoButton is neither Yes nor No; anything but an explicit Yes must keep the entry.
        QTest::newRow("box closed") << "proj/sub" << int(QMessageBox::NoButton) << false;
    }
    void delete_entry()
    {
        QFETCH(QString, entry);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        // Links inside a deleted folder go as links; what they point at stays.
        QVERIFY(make_entries(_root->path(), {"proj/sub/deeper/d.py"}));
        QVERIFY(QFile::link("../../outside", path("proj/sub/deeper/out-link")));
        // The target is relative to the link's own folder, so it leads to "outside/keep.txt".
        // Deleting the link must leave that file alone, and the snapshot covers it.
        QVERIFY(QFile::link("../outside/keep.txt", path("proj/file-link")));
        const auto before = snapshot(_root->path());
        _dialogs->answer_button(QMessageBox::StandardButton(answer));
        choose(entry, "Delete");

        QCOMPARE(call_kinds(), QStringList {"question"});
        QCOMPARE(_dialogs->last().title, QString("Delete"));
        // The question shows the full path in the platform's notation, so the user can see exactly
        // which entry is meant.
        QCOMPARE(_dialogs->last().text,
                 QString("Are you sure you want to delete %1?")
                     .arg(QDir::toNativeSeparators(path(entry))));
        QCOMPARE(_dialogs->last().buttons, QMessageBox::Yes | QMessageBox::No);
        QMap<QString, QString> expected = before;
        if (deleted) {
            // The loop walks the keys of the old snapshot while removing from the copy. A folder
            // takes with it every key that starts with its path and a slash.
            for (const QString &key : before.keys()) {
                if (key == entry || key.startsWith(entry + "/"))
                    expected.remove(key);
            }
        }
        QCOMPARE(snapshot(_root->path()), expected);
        if (deleted)
            QTRY_VERIFY(
                !row_named(model(), model()->index(path("proj")), QFileInfo(entry).fileName())
                     .isValid());
    }

    // A link to a file is deleted as a link, but one to a folder is refused, even after the user
    // has said Yes. The link and the folder behind it both stay.
    void delete_refuses_a_link_to_a_folder()
    {
        QVERIFY(QFile::link("../outside", path("proj/folder-link")));
        const auto before = snapshot(_root->path());
        _dialogs->answer_button(QMessageBox::Yes);
        // The link was made after the folder had been read, so choose() first waits until the
        // model has noticed it and the tree shows its row.
        choose("proj/folder-link", "Delete");
        QCOMPARE(call_kinds(), QStringList({"question", "critical"}));
        QCOMPARE(_dialogs->last().title, QString("Error"));
        QCOMPARE(_dialogs->last().text,
                 QString("Could not delete:\nCannot delete a symbolic link to a folder"));
        QCOMPARE(snapshot(_root->path()), before);
        QVERIFY(QFileInfo(path("outside/keep.txt")).isFile());
    }

    void entry_gone_while_the_menu_was_open_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rename") << "Rename"
                                << "Could not rename:\nNo such file or directory";
        QTest::newRow("delete") << "Delete"
                                << "Could not delete:\nNo such file or directory";
    }
    void entry_gone_while_the_menu_was_open()
    {
        QFETCH(QString, choice);
        QFETCH(QString, expected);
        // Both kinds of answer are queued because the rows share this code: renaming asks for a
        // text, deleting for a button.
        _dialogs->answer_text("renamed.py");
        _dialogs->answer_button(QMessageBox::Yes);
        // The file vanishes after the menu has opened on its row, so the operation works with a
        // path that was valid a moment ago and must report the system's error.
        choose("proj/a.py", choice, [this] { QFile::remove(path("proj/a.py")); });
        QCOMPARE(_dialogs->last().kind, QString("critical"));
        QCOMPARE(_dialogs->last().title, QString("Error"));
        QCOMPARE(_dialogs->last().text, expected);
        QVERIFY(!QFileInfo::exists(path("proj/renamed.py")));
    }

    void delete_stops_where_the_system_refuses()
    {
        // File permissions do not hold the superuser back, so the expected refusal would not come.
        if (::geteuid() == 0)
            QSKIP("the superuser may delete anything");
        QVERIFY(make_entries(_root->path(), {"proj/sub/locked/inner.py"}));
        // Removing an entry needs write permission on the folder that holds it. Without it
        // "inner.py" cannot go, and neither can the folders above it.
        QFile::setPermissions(path("proj/sub/locked"), QFile::ReadOwner | QFile::ExeOwner);
        _dialogs->answer_button(QMessageBox::Yes);
        choose("proj/sub", "Delete");
        // Given back before the checks, because a failing check leaves the function at once and
        // the temporary folder could then not be removed.
        QFile::setPermissions(path("proj/sub/locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(_dialogs->last().text, QString("Could not delete:\nPermission denied"));
        QVERIFY(QFileInfo(path("proj/sub/locked/inner.py")).isFile());
    }

    void copy_path_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("folder") << "proj/sub";
        QTest::newRow("file") << "proj/a.py";
    }
    void copy_path()
    {
        QFETCH(QString, entry);
        // Emptied first, so that a path left by an earlier row cannot make this one pass.
        QApplication::clipboard()->clear();
        choose(entry, "Copy Path");
        QCOMPARE(QApplication::clipboard()->text(), path(entry));
        QVERIFY(_dialogs->calls.isEmpty());
    }

    void reveal_opens_the_parent_folder_without_a_shell()
    {
        // A file manager stand-in on PATH writes down the arguments it was given.
        QTemporaryDir bin;
        const QString program = QDir(bin.path()).filePath("xdg-open");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes the number of its arguments, then each one on its own line, to a log
        // file next to itself. One argument that contains blanks still counts as one.
        script.write("#!/bin/bash\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.log\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A shell would split this name at the semicolon and run the part in the parentheses,
        // creating "pwned" and "pwned2". Passed on as a plain argument it stays a folder name.
        const QString odd = "proj/odd name; touch pwned $(touch pwned2)";
        QVERIFY(make_entries(_root->path(), {odd + "/f.py"}));
        ScopedPath scoped(bin.path() + ":" + qgetenv("PATH"));

        choose(odd + "/f.py", "Reveal in File Manager");
        // The log is read without waiting, so the program must have finished by the time choose()
        // returns.
        QFile log(program + ".log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Exactly one argument is expected, the folder that holds the file and not the file
        // itself.
        QCOMPARE(QString::fromUtf8(log.readAll()), "1\n" + path(odd) + "\n");
        QVERIFY(_dialogs->calls.isEmpty());
        // The names are relative, so this looks in the working directory of the test, which a
        // launched program inherits unless told otherwise.
        QVERIFY(!QFileInfo::exists("pwned") && !QFileInfo::exists("pwned2"));
    }

    void reveal_without_a_file_manager()
    {
        QTemporaryDir empty_bin;
        // PATH holds nothing but an empty folder, so no program can be found by name.
        ScopedPath scoped(empty_bin.path());
        choose("proj/a.py", "Reveal in File Manager");
        // This ends in a notice, not in the error box the other failures use, and it names the
        // chosen entry instead of its parent folder.
        QCOMPARE(call_kinds(), QStringList {"information"});
        QCOMPARE(_dialogs->last().title, QString("Reveal"));
        QCOMPARE(_dialogs->last().text,
                 QString("Could not open file manager for %1").arg(path("proj/a.py")));
    }
};

// Supplies main() with a QApplication, which widgets need. The class is defined in a source file,
// so the generated moc code has to be included below it.
QTEST_MAIN(TestExplorerFileOperations)
#include "test_explorer_file_operations.moc"
