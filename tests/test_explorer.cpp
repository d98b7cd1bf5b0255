/*
 * Drives the file explorer widget: a tree over a QFileSystemModel, a title bar, a commands section
 * and error count badges on the rows. The tests build a temporary folder, open a project in it and
 * compare which rows the tree shows, selects and expands. The model reads folders in the
 * background, so a test waits until a folder is read before it looks at the visible rows;
 * otherwise a row could be missing merely because it had not arrived yet. Badges are checked on
 * rendered pixels, by looking for yellow inside the rectangle the delegate reserves for them.
 */
#include "test_explorer_support.h"
#include "ui/explorer/explorer.h"

#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

using namespace explorer_test;

namespace {

// The pixels of the badge colour (#ffd500, blended into the row's background at the glyphs'
// edges) inside an area of a rendered tree.
struct Ink
{
    // `bounds` is the smallest rectangle around the counted pixels and stays null while `pixels`
    // is 0.
    int pixels = 0;
    QRect bounds;
};

Ink yellow_ink(const QImage &image, const QRect &area)
{
    Ink ink;
    // Clipping keeps pixelColor within the image. If nothing is left, right and bottom lie before
    // left and top and the loops do not run.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits leave room for blending. The full colour is (255, 213, 0), and half mixed
            // into white it is about (255, 234, 128), which still counts; at a quarter strength
            // blue rises to about 191 and the pixel is dropped.
            if (c.red() > 170 && c.green() > 120 && c.blue() < 130 && c.red() - c.blue() > 90) {
                ++ink.pixels;
                // Uniting with a null rectangle gives the other one, so the first hit needs no
                // special case.
                ink.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// An explorer on screen, sized so that rows have room for their badges.
struct ShownExplorer
{
    // Row rectangles and grabbed images need a window that is laid out, hence the wait until it is
    // exposed.
    ShownExplorer()
    {
        explorer.resize(320, 480);
        explorer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    }
    FileExplorer explorer;
    QTreeView *tree() { return tree_of(explorer); }
    QFileSystemModel *model() { return model_of(explorer); }
};

} // namespace

class TestExplorer : public QObject
{
    Q_OBJECT

    QString path(const QTemporaryDir &dir, const QString &relative)
    {
        // Only joins the two parts; the entry need not exist, which the tests for missing paths
        // rely on.
        return QDir(dir.path()).filePath(relative);
    }

    // The badge drawn on the row of `file` after the explorer was told the given counts.
    Ink badge_ink(ShownExplorer &shown, const QString &file)
    {
        const QModelIndex index = shown.model()->index(file);
        QRect row;
        // The rectangle stays invalid until the row is laid out under an expanded parent, and the
        // predicate stores the last one it saw. After the timeout an empty Ink comes back, which
        // counts as no badge.
        if (!QTest::qWaitFor([&] { return (row = shown.tree()->visualRect(index)).isValid(); }))
            return {};
        // The viewport is grabbed rather than the whole tree because visualRect gives viewport
        // coordinates.
        const QImage image = shown.tree()->viewport()->grab().toImage();
        return yellow_ink(image, ErrorCountDelegate::badge_rect(row));
    }

private slots:
    void title_bar_layout_and_model_settings()
    {
        FileExplorer explorer;
        auto *layout = qobject_cast<QVBoxLayout *>(explorer.layout());
        QVERIFY(layout);
        QCOMPARE(layout->count(), 4);
        QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(layout->spacing(), 0);
        QWidget *title_bar = layout->itemAt(0)->widget();
        QCOMPARE(title_bar->height(), 32);
        QCOMPARE(title_bar->findChild<QLabel *>()->text(), QString("Explorer"));
        QCOMPARE(layout->itemAt(1)->widget(), tree_of(explorer));
        QCOMPARE(layout->itemAt(2)->widget(), commands_section_of(explorer));
        // spacerItem() is null for an item that holds a widget, so this fails if a widget takes
        // the last place.
        QVERIFY(layout->itemAt(3)->spacerItem());

        QSignalSpy minimized(&explorer, &FileExplorer::minimize_requested);
        QSignalSpy maximized(&explorer, &FileExplorer::maximize_requested);
        // findChildren follows the order of the child objects, so the minimize button has to be
        // the first of the two.
        const auto buttons = title_bar->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->text(), QString("▁"));
        QCOMPARE(buttons[0]->toolTip(), QString("Minimize explorer"));
        QCOMPARE(buttons[1]->text(), QString("▢"));
        QCOMPARE(buttons[1]->toolTip(), QString("Maximize or restore explorer"));
        for (QPushButton *button : buttons) {
            QCOMPARE(button->minimumWidth(), 32);
            QCOMPARE(button->maximumWidth(), 32);
            QCOMPARE(button->styleSheet(), QString("border: none; min-height: 24px;"));
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        buttons[0]->click();
        QCOMPARE(minimized.size(), 1);
        // Both spies are read after the first click to show that a button does not set off the
        // other one's signal.
        QCOMPARE(maximized.size(), 0);
        buttons[1]->click();
        QCOMPARE(maximized.size(), 1);

        QFileSystemModel *model = model_of(explorer);
        QCOMPARE(model->nameFilters(),
                 QStringList({"*.py", "*.txt", "*.md", "*.json", "*.cfg", "*.toml"}));
        // Files that fail the name filters stay listed but disabled instead of disappearing.
        QVERIFY(model->nameFilterDisables());
        // AllDirs lists folders whatever the name filters say. QDir::Hidden is not set, which
        // leaves out entries such as .git.
        QCOMPARE(model->filter(), QDir::NoDotAndDotDot | QDir::AllDirs | QDir::Files);
        QTreeView *tree = tree_of(explorer);
        QVERIFY(tree->isHeaderHidden());
        QVERIFY(!tree->isColumnHidden(0));
        // These are the size, type and date columns of QFileSystemModel.
        for (int column : {1, 2, 3})
            QVERIFY(tree->isColumnHidden(column));
        QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(tree->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QVERIFY(qobject_cast<ErrorCountDelegate *>(tree->itemDelegate()));
    }

    void project_view_shows_only_the_project_folder_data()
    {
        QTest::addColumn<QString>("spelling");
        // %1 stands for the temporary folder, whose path is known only when the test runs. All
        // rows name the same project folder.
        QTest::newRow("absolute") << "%1/proj";
        QTest::newRow("trailing separator") << "%1/proj/";
        QTest::newRow("dot segment") << "%1/./proj";
        QTest::newRow("relative, one component") << "proj";
    }
    void project_view_shows_only_the_project_folder()
    {
        QFETCH(QString, spelling);
        QTemporaryDir root;
        QVERIFY(make_entries(
            root.path(), {"alpha/", "beta.txt", "proj/main.py", "zeta/", "data.csv", ".hidden/"}));
        const QString previous_cwd = QDir::currentPath();
        // The relative spelling needs the temporary folder as working directory, which is shared
        // by the whole process. It is put back before the function's first check that could return
        // early, so a failure cannot leave later tests in a deleted folder.
        QDir::setCurrent(root.path());
        ShownExplorer shown;
        // The spelling without %1 must bypass arg(), which warns when there is no marker to
        // replace.
        shown.explorer.set_root_folder(spelling.contains("%1") ? spelling.arg(root.path())
                                                               : spelling);
        QDir::setCurrent(previous_cwd);

        // The model reads the parent in the background; once it holds every entry, only the
        // project folder may show.
        QVERIFY(wait_until_read(shown.explorer, root.path()));
        const QModelIndex parent = shown.model()->index(root.path());
        QCOMPARE(shown.tree()->rootIndex(), parent);
        QCOMPARE(visible_row_names(shown.explorer, parent), QStringList {"proj"});
        const QModelIndex project = shown.model()->index(path(root, "proj"));
        // Opening a project also selects and expands its folder.
        QCOMPARE(shown.tree()->currentIndex(), project);
        QVERIFY(shown.tree()->isExpanded(project));
        QVERIFY(shown.tree()->isVisible());

        // Entries made beside the project later arrive through the model's watcher.
        QVERIFY(make_entries(root.path(), {"later/", "later.md"}));
        // Both rows have to be in the model before the next comparison, or it would pass simply
        // because they had not arrived.
        QTRY_VERIFY(row_named(shown.model(), parent, "later").isValid());
        QTRY_VERIFY(row_named(shown.model(), parent, "later.md").isValid());
        QCOMPARE(visible_row_names(shown.explorer, parent), QStringList {"proj"});

        // A path lookup adds its row at once, before the watcher reports the folder again.
        QVERIFY(make_entries(root.path(), {"looked-up/"}));
        const QModelIndex looked_up = shown.model()->index(path(root, "looked-up"));
        QVERIFY(looked_up.isValid());
        // No events are processed between the lookup and this check, so the row has to be hidden
        // at the moment it is inserted.
        QVERIFY(shown.tree()->isRowHidden(looked_up.row(), parent));
    }

    void symbolic_linked_project_folder_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("opened");
        // A relative target is resolved from the folder that holds the link: "proj" means
        // parent/proj, and "../elsewhere/real" leads out of parent.
        QTest::newRow("opened through a link beside its target") << "parent/proj-link"
                                                                 << "proj"
                                                                 << "parent/proj-link";
        QTest::newRow("opened at the target, a link beside it") << "parent/proj-link"
                                                                << "proj"
                                                                << "parent/proj";
        QTest::newRow("link to a folder elsewhere") << "parent/shortcut"
                                                    << "../elsewhere/real"
                                                    << "parent/shortcut";
    }
    void symbolic_linked_project_folder()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, opened);
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(),
                             {"parent/proj/a.py", "parent/other/", "elsewhere/real/b.py"}));
        // The first argument is the text stored in the link, so it is passed as it stands and not
        // joined to the temporary folder.
        QVERIFY(QFile::link(target, path(root, link)));
        ShownExplorer shown;
        shown.explorer.set_root_folder(path(root, opened));

        const QString parent_path = path(root, "parent");
        QVERIFY(wait_until_read(shown.explorer, parent_path));
        const QModelIndex parent = shown.model()->index(parent_path);
        // The row is picked by the name that was opened. With proj and proj-link side by side,
        // both leading to the same folder, just the opened one may show.
        QCOMPARE(visible_row_names(shown.explorer, parent),
                 QStringList {QFileInfo(opened).fileName()});

        // A file opened through the link's spelling is inside the project: the view stays.
        const QString file = path(root, opened + (opened.endsWith("shortcut") ? "/b.py" : "/a.py"));
        shown.explorer.reveal_path(file);
        // Resolving the shortcut would place the file under elsewhere/real, outside the listed
        // parent, and the root would move.
        QCOMPARE(shown.tree()->rootIndex(), parent);
        QCOMPARE(shown.tree()->currentIndex(), shown.model()->index(file));
        QCOMPARE(visible_row_names(shown.explorer, parent),
                 QStringList {QFileInfo(opened).fileName()});
    }

    void second_project_shows_the_first_parent_again()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(),
                             {"one/proj/", "one/other/", "one/x.txt", "two/p2/", "two/y/"}));
        ShownExplorer shown;
        shown.explorer.set_root_folder(path(root, "one/proj"));
        QVERIFY(wait_until_read(shown.explorer, path(root, "one")));
        const QModelIndex first = shown.model()->index(path(root, "one"));
        QCOMPARE(visible_row_names(shown.explorer, first), QStringList {"proj"});

        shown.explorer.set_root_folder(path(root, "two/p2"));
        // All three entries of the first parent are back as soon as the call returns, with no
        // waiting in between.
        QCOMPARE(visible_row_names(shown.explorer, first).size(), 3);
        QVERIFY(wait_until_read(shown.explorer, path(root, "two")));
        const QModelIndex second = shown.model()->index(path(root, "two"));
        QCOMPARE(visible_row_names(shown.explorer, second), QStringList {"p2"});

        // The first parent is an ordinary folder again: rows added there later are not hidden.
        // (The model stops watching a folder once its root path moves on, so the row is added
        // through a lookup.)
        QVERIFY(make_entries(path(root, "one"), {"new/"}));
        QVERIFY(shown.model()->index(path(root, "one/new")).isValid());
        // The three earlier entries plus the new folder.
        QCOMPARE(visible_row_names(shown.explorer, first).size(), 4);
    }

    void no_folder_state()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"proj/a.py", "sibling/"}));
        ShownExplorer shown;
        const QString project = path(root, "proj");
        const QString file = path(root, "proj/a.py");
        shown.explorer.set_root_folder(project);
        QVERIFY(wait_until_read(shown.explorer, root.path()));
        QVERIFY(wait_until_read(shown.explorer, project));
        // Set while the project is open, to be looked for after it has been closed and opened
        // again.
        shown.explorer.set_error_count(file, 4);
        const QModelIndex parent = shown.model()->index(root.path());

        // Attached after the project was opened, so it records what closing it emits.
        QSignalSpy visibility(&shown.explorer, &FileExplorer::commands_visibility_changed);
        // An empty path closes the project: the tree and the commands section are both hidden.
        shown.explorer.set_root_folder(QString());
        QVERIFY(shown.tree()->isHidden());
        QVERIFY(commands_section_of(shown.explorer)->isHidden());
        QCOMPARE(commands_toggle_of(shown.explorer)->text(), QString("▢"));
        QCOMPARE(commands_toggle_of(shown.explorer)->toolTip(), QString("Restore commands list"));
        // The section disappears here without the signal, so a listener does not hear of this
        // change.
        QCOMPARE(visibility.size(), 0);
        QCOMPARE(shown.tree()->rootIndex(), parent);
        // The tree keeps its root, but the sibling that the project view had hidden is released.
        QCOMPARE(visible_row_names(shown.explorer, parent), QStringList({"proj", "sibling"}));

        // The counts outlive the project.
        shown.explorer.set_root_folder(project);
        QVERIFY(shown.tree()->isVisible());
        // The badge returns without another set_error_count call.
        QVERIFY(badge_ink(shown, file).pixels > 0);
    }

    void project_directly_under_the_filesystem_root()
    {
        // rootPath() already ends in a separator, so the name is simply appended. The parent here
        // is the root itself, the one folder whose path keeps its trailing separator.
        const QString top = QDir::rootPath() + "usr";
        if (!QFileInfo(top).isDir())
            QSKIP("no /usr folder here");
        ShownExplorer shown;
        shown.explorer.set_root_folder(top);
        QVERIFY(wait_until_read(shown.explorer, QDir::rootPath()));
        const QModelIndex root = shown.model()->index(QDir::rootPath());
        QCOMPARE(shown.tree()->rootIndex(), root);
        QCOMPARE(visible_row_names(shown.explorer, root), QStringList {"usr"});
    }

    void filesystem_root_as_project()
    {
        QTemporaryDir dir;
        // The second folder is there to be hidden by the first project view, which the last check
        // looks at.
        QVERIFY(make_entries(dir.path(), {"proj/", "other/"}));
        ShownExplorer shown;
        shown.explorer.set_root_folder(path(dir, "proj"));
        QVERIFY(wait_until_read(shown.explorer, dir.path()));

        shown.explorer.set_root_folder(QDir::rootPath());
        const QModelIndex root = shown.model()->index(QDir::rootPath());
        // The filesystem root has no parent to list, so the tree is rooted at the opened folder
        // itself.
        QCOMPARE(shown.tree()->rootIndex(), root);
        QVERIFY(shown.tree()->isExpanded(root));
        QVERIFY(shown.tree()->isVisible());
        QVERIFY(!commands_section_of(shown.explorer)->isHidden());
        // Rows hidden by the earlier project view stay hidden.
        QCOMPARE(visible_row_names(shown.explorer, shown.model()->index(dir.path())),
                 QStringList {"proj"});
    }

    void missing_project_folder_under_an_existing_parent()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"a/", "b.txt"}));
        ShownExplorer shown;
        shown.explorer.set_root_folder(path(root, "missing"));
        QVERIFY(wait_until_read(shown.explorer, root.path()));
        const QModelIndex parent = shown.model()->index(root.path());
        QCOMPARE(shown.tree()->rootIndex(), parent);
        // The parent is listed, but no row bears the project's name, so all of them are hidden and
        // nothing is selected.
        QCOMPARE(visible_row_names(shown.explorer, parent), QStringList());
        QVERIFY(!shown.tree()->currentIndex().isValid());
    }

    void missing_parent_keeps_the_tree()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"proj/"}));
        ShownExplorer shown;
        shown.explorer.set_root_folder(path(root, "proj"));
        const QModelIndex before = shown.tree()->rootIndex();
        // Closing the project first hides the tree, so the checks below can tell whether the next
        // call shows it again.
        shown.explorer.set_root_folder(QString());

        shown.explorer.set_root_folder(path(root, "gone/deeper/proj"));
        // Neither the project nor its parent exists, so there is nothing to list: the root stays
        // and the tree remains hidden. The commands section returns all the same, with its button
        // back to minimizing.
        QCOMPARE(shown.tree()->rootIndex(), before);
        QVERIFY(shown.tree()->isHidden());
        QVERIFY(commands_section_of(shown.explorer)->isVisible());
        QCOMPARE(commands_toggle_of(shown.explorer)->text(), QString("▁"));
        QCOMPARE(commands_toggle_of(shown.explorer)->toolTip(), QString("Minimize commands list"));
    }

    void files_are_filtered_and_greyed()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(),
                             {"proj/main.py", "proj/data.csv", "proj/notes.md", "proj/pkg.py/",
                              "proj/.git/", "proj/.env"}));
        ShownExplorer shown;
        const QString project = path(root, "proj");
        shown.explorer.set_root_folder(project);
        QVERIFY(wait_until_read(shown.explorer, project));
        QFileSystemModel *model = shown.model();
        const QModelIndex folder = model->index(project);
        QStringList names = row_names(model, folder);
        // Sorting makes the comparison independent of the order in which the model holds its rows.
        names.sort();
        QCOMPARE(names, QStringList({"data.csv", "main.py", "notes.md", "pkg.py"}));
        // The .csv name fails the filters: the row exists but is disabled.
        QVERIFY(!(model->flags(row_named(model, folder, "data.csv")) & Qt::ItemIsEnabled));
        QVERIFY(model->flags(row_named(model, folder, "main.py")) & Qt::ItemIsEnabled);
        // A folder named like a Python file has to be treated as a folder.
        const QModelIndex package = row_named(model, folder, "pkg.py");
        QVERIFY(model->isDir(package));
        QVERIFY(model->flags(package) & Qt::ItemIsEnabled);
    }

    void reveal_inside_the_project()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"proj/sub/deep/x.py", "proj/a.py", "other/"}));
        ShownExplorer shown;
        shown.explorer.set_root_folder(path(root, "proj"));
        QVERIFY(wait_until_read(shown.explorer, root.path()));
        const QModelIndex parent = shown.model()->index(root.path());
        // Revealing selects a file without opening it, so this spy must stay empty.
        QSignalSpy opened(&shown.explorer, &FileExplorer::file_double_clicked);

        const QString file = path(root, "proj/sub/deep/x.py");
        shown.explorer.reveal_path(file);
        QCOMPARE(shown.tree()->currentIndex(), shown.model()->index(file));
        // Every folder from the project down to the file has to be expanded for the row to show;
        // the message names the one that is not.
        for (const char *folder : {"proj", "proj/sub", "proj/sub/deep"})
            QVERIFY2(shown.tree()->isExpanded(shown.model()->index(path(root, folder))), folder);
        QCOMPARE(shown.tree()->rootIndex(), parent);
        QCOMPARE(visible_row_names(shown.explorer, parent), QStringList {"proj"});
        QVERIFY(shown.tree()->isVisible());
        QCOMPARE(opened.size(), 0);
    }

    void reveal_outside_the_project_data()
    {
        QTest::addColumn<bool>("with_project");
        QTest::addColumn<QString>("file");
        QTest::newRow("another folder") << true << "elsewhere/y.py";
        // The file's folder is already the root of the tree here, so the siblings hidden by the
        // project view have to be shown again.
        QTest::newRow("beside the project") << true << "parent/readme.md";
        QTest::newRow("no project open") << false << "elsewhere/y.py";
        // parent/proj2/z.py begins with the text parent/proj, so a bare prefix comparison would
        // take it for a file of the project.
        QTest::newRow("a name that only extends the project's") << true << "parent/proj2/z.py";
    }
    void reveal_outside_the_project()
    {
        QFETCH(bool, with_project);
        QFETCH(QString, file);
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(),
                             {"parent/proj/a.py", "parent/readme.md", "parent/proj2/z.py",
                              "elsewhere/y.py", "elsewhere/w.py"}));
        ShownExplorer shown;
        if (with_project) {
            shown.explorer.set_root_folder(path(root, "parent/proj"));
            QVERIFY(wait_until_read(shown.explorer, path(root, "parent")));
        }
        const QString target = path(root, file);
        const QString folder = QFileInfo(target).path();
        shown.explorer.reveal_path(target);

        // The tree lists the file's folder, every entry of it, with the file selected.
        QFileSystemModel *model = shown.model();
        QCOMPARE(shown.tree()->rootIndex(), model->index(folder));
        QCOMPARE(shown.tree()->currentIndex(), model->index(target));
        QVERIFY(wait_until_read(shown.explorer, folder));
        // For the parent folder this means three rows: proj, proj2 and readme.md.
        QCOMPARE(visible_row_names(shown.explorer, model->index(folder)).size(),
                 listable_count(folder));
    }

    void reveal_of_a_missing_path_changes_nothing()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"proj/a.py"}));
        ShownExplorer shown;
        shown.explorer.set_root_folder(path(root, "proj"));
        const QModelIndex root_index = shown.tree()->rootIndex();
        const QModelIndex current = shown.tree()->currentIndex();
        // The folder of the first path exists and that of the second does not; neither call may
        // move the root or the selection.
        shown.explorer.reveal_path(path(root, "proj/missing.py"));
        shown.explorer.reveal_path(path(root, "nowhere/missing.py"));
        QCOMPARE(shown.tree()->rootIndex(), root_index);
        QCOMPARE(shown.tree()->currentIndex(), current);
    }

    void double_click_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("opens");
        QTest::newRow("file") << "proj/a.py" << true;
        // Disabled in the model, yet a double click still opens it.
        QTest::newRow("greyed-out file") << "proj/data.csv" << true;
        QTest::newRow("folder") << "proj/sub" << false;
    }
    void double_click()
    {
        QFETCH(QString, entry);
        QFETCH(bool, opens);
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"proj/a.py", "proj/data.csv", "proj/sub/b.py"}));
        ShownExplorer shown;
        shown.explorer.set_root_folder(path(root, "proj"));
        QVERIFY(wait_until_read(shown.explorer, path(root, "proj")));
        QSignalSpy opened(&shown.explorer, &FileExplorer::file_double_clicked);
        const QModelIndex index = shown.model()->index(path(root, entry));
        // The view lays rows out with a delay, and the click position below comes from this
        // rectangle.
        QTRY_VERIFY(shown.tree()->visualRect(index).isValid());
        const bool expanded = shown.tree()->isExpanded(index);

        // A widget double click arrives as press, release, then the double-click press.
        const QPoint centre = shown.tree()->visualRect(index).center();
        QTest::mouseClick(shown.tree()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(shown.tree()->viewport(), Qt::LeftButton, {}, centre);
        if (opens) {
            // The single click sent before must not open the file too, so exactly one signal is
            // expected.
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened.first().first().toString(), path(root, entry));
        } else {
            QCOMPARE(opened.size(), 0);
        }
        // A folder answers by switching its expansion instead, so the state is compared with the
        // one recorded before the clicks.
        if (shown.model()->isDir(index))
            QCOMPARE(shown.tree()->isExpanded(index), !expanded);
    }

    void badge_rectangle_sits_at_the_right_edge()
    {
        // The badge is 20 by 18 and leaves 7 pixels to the row's right edge: 210 - 7 - 20 = 183.
        // Vertically it hangs on QRect::center(), which rounds down: rows 40 to 61 have their
        // centre at 50, and 50 - 9 = 41.
        QCOMPARE(ErrorCountDelegate::badge_rect(QRect(10, 40, 200, 22)), QRect(183, 41, 20, 18));
        QCOMPARE(ErrorCountDelegate::badge_rect(QRect(0, 0, 100, 20)), QRect(73, 0, 20, 18));
    }

    void badge_follows_the_counts_data()
    {
        QTest::addColumn<QString>("spelling");
        // The counts are set one after the other on the same path, so the last one decides.
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("a count") << "%1/a.py" << QList<int> {12} << true;
        QTest::newRow("replaced") << "%1/a.py" << QList<int> {3, 7} << true;
        QTest::newRow("removed by 0") << "%1/a.py" << QList<int> {5, 0} << false;
        QTest::newRow("removed by a negative count") << "%1/a.py" << QList<int> {5, -2} << false;
        QTest::newRow("negative alone") << "%1/a.py" << QList<int> {-1} << false;
        // Counts are looked up by the exact path text. These three spellings differ from the row's
        // own path, so no badge appears on a.py.
        QTest::newRow("doubled separator") << "%1//a.py" << QList<int> {5} << false;
        QTest::newRow("dot segment") << "%1/./a.py" << QList<int> {5} << false;
        QTest::newRow("other letter case") << "%1/A.py" << QList<int> {5} << false;
    }
    void badge_follows_the_counts()
    {
        QFETCH(QString, spelling);
        QFETCH(QList<int>, counts);
        QFETCH(bool, drawn);
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"proj/a.py", "proj/b.py"}));
        ShownExplorer shown;
        const QString project = path(root, "proj");
        shown.explorer.set_root_folder(project);
        QVERIFY(wait_until_read(shown.explorer, project));
        for (int count : counts)
            shown.explorer.set_error_count(spelling.arg(project), count);
        QCOMPARE(badge_ink(shown, path(root, "proj/a.py")).pixels > 0, drawn);
        // A count for one file must not put a badge on its neighbour.
        QCOMPARE(badge_ink(shown, path(root, "proj/b.py")).pixels, 0);
    }

    void badge_draws_the_count_centred()
    {
        QTemporaryDir root;
        QVERIFY(make_entries(root.path(), {"proj/a.py"}));
        ShownExplorer shown;
        const QString project = path(root, "proj");
        const QString file = path(root, "proj/a.py");
        shown.explorer.set_root_folder(project);
        QVERIFY(wait_until_read(shown.explorer, project));

        shown.explorer.set_error_count(file, 1);
        const Ink one = badge_ink(shown, file);
        shown.explorer.set_error_count(file, 12);
        const Ink twelve = badge_ink(shown, file);
        // Without ink the first bounds would be null with width 0, and the width comparison below
        // would prove nothing about the digits.
        QVERIFY(one.pixels > 0);
        // Two digits take more room than one, which shows that the number itself is drawn and not
        // a fixed mark.
        QVERIFY(twelve.bounds.width() > one.bounds.width());
        const QRect badge
            = ErrorCountDelegate::badge_rect(shown.tree()->visualRect(shown.model()->index(file)));
        QVERIFY(badge.contains(twelve.bounds));
        // Digits do not fill their advance width evenly and centres are rounded to whole pixels,
        // so a small offset is allowed.
        QVERIFY2(qAbs(twelve.bounds.center().x() - badge.center().x()) <= 2,
                 qPrintable(QString("ink %1, badge %2")
                                .arg(twelve.bounds.center().x())
                                .arg(badge.center().x())));
    }
};

// Creates a QApplication, which widgets cannot do without.
QTEST_MAIN(TestExplorer)
#include "test_explorer.moc"
