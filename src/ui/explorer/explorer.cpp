/*
 * Shows the project folder as the one visible row beneath its parent, and keeps its siblings
 * hidden while the file system model fills in. set_root_folder() records the parent's index and
 * the project's normalised path, then hides the other rows; the two model slots repeat this for
 * rows that arrive later, as long as _hiding_in_force is set. reveal_path() selects a file and
 * moves the tree to another root only when the file lies outside the project. Issue counts are
 * kept here by path and read by the delegate when it paints.
 */
#include "ui/explorer/explorer.h"

#include "ui/glyph_button.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QStringList NAME_FILTERS = {"*.py", "*.txt", "*.md", "*.json", "*.cfg", "*.toml"};

const char *const TITLE_TEXT = "Explorer";
const char *const MINIMIZE_TOOLTIP = "Minimize explorer";
const char *const MAXIMIZE_TOOLTIP = "Maximize or restore explorer";
constexpr int TITLE_BAR_HEIGHT = 32;

// Size, type and date modified: the tree shows names only.
constexpr int HIDDEN_COLUMNS[] = {1, 2, 3};

// The form in which a row and the project folder are compared: links resolved where the disk
// allows it, otherwise the path tidied up as text.
QString _norm_path(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString lexical = QDir::cleanPath(path);
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(lexical).toLower();
#else
    return lexical;
#endif
}

QString absolute_clean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Component-wise: /work/project2 is not under /work/project.
bool is_at_or_under(const QString &path, const QString &folder)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity CASE = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity CASE = Qt::CaseSensitive;
#endif
    if (folder.isEmpty())
        return false;
    const QString a = QDir::fromNativeSeparators(path);
    const QString b = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (a.compare(b, CASE) == 0)
        return true;
    // The root folder "/" already ends in a slash; a second one would give "//", which no path
    // below it starts with.
    const QString prefix = b.endsWith('/') ? b : b + '/';
    return a.startsWith(prefix, CASE);
}

} // namespace

FileExplorer::FileExplorer(QWidget *parent)
    : QWidget(parent), _model(new QFileSystemModel(this)), _tree(new QTreeView(this))
{
    _model->setNameFilters(NAME_FILTERS);
    // Files that match none of the name filters stay listed but disabled; with false they would be
    // left out of the tree.
    _model->setNameFilterDisables(true);
    _model->setFilter(QDir::NoDotAndDotDot | QDir::AllDirs | QDir::Files);
    connect(_model, &QFileSystemModel::rowsInserted, this, &FileExplorer::_on_rows_inserted);
    connect(_model, &QFileSystemModel::directoryLoaded, this, &FileExplorer::_on_directory_loaded);

    _tree->setModel(_model);
    _tree->setItemDelegate(new ErrorCountDelegate(this, _tree));
    _tree->setHeaderHidden(true);
    _tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Columns can be hidden only once the header has them, so this has to follow setModel.
    for (int column : HIDDEN_COLUMNS)
        _tree->setColumnHidden(column, true);
    connect(_tree, &QTreeView::doubleClicked, this, &FileExplorer::_on_double_clicked);
    _tree->setContextMenuPolicy(Qt::CustomContextMenu);

    QWidget *title_bar = _build_title_bar();

    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _layout->addWidget(title_bar);
    _layout->addWidget(_tree);

    _build_commands_section();
    _layout->addWidget(_commands_section);
    _layout->addStretch();

    connect(_tree, &QTreeView::customContextMenuRequested, this, &FileExplorer::_on_context_menu);
}

QWidget *FileExplorer::_build_title_bar()
{
    const PaneTitleBar bar
        = make_pane_title_bar(TITLE_TEXT, MINIMIZE_TOOLTIP, MAXIMIZE_TOOLTIP, this);
    bar.widget->setFixedHeight(TITLE_BAR_HEIGHT);
    bar.layout->setContentsMargins(4, 0, 4, 0);
    connect(bar.minimize, &QPushButton::clicked, this, &FileExplorer::minimize_requested);
    connect(bar.maximize, &QPushButton::clicked, this, &FileExplorer::maximize_requested);
    return bar.widget;
}

void FileExplorer::set_root_folder(const QString &folder_path)
{
    // An empty path closes the project. With _project_root reset, reveal_path() counts every file
    // as outside.
    if (folder_path.isEmpty()) {
        _project_root.reset();
        _project_as_given.clear();
        _stop_hiding();
        _tree->hide();
        _commands_section->hide();
        _set_commands_toggle(false);
        return;
    }

    const QString canonical = QFileInfo(folder_path).canonicalFilePath();
    // Two spellings are kept: for a link /work/demo to /data/demo, the root is /data/demo and the
    // given form /work/demo. A folder that does not exist has no canonical path and keeps the text
    // it came with.
    _project_root = canonical.isEmpty() ? folder_path : canonical;
    _project_as_given = absolute_clean(folder_path);

    // Trailing separators and "." segments go first, so the parent of "/work/demo/" is /work
    // and not the project itself.
    const QString project = QDir::cleanPath(folder_path);
    const QString parent = QFileInfo(project).path();

    // The root folder is its own parent and has no siblings to hide, so it takes the other branch
    // and becomes the root of the tree itself.
    if (parent != project && QFileInfo(parent).isDir()) {
        // Must run before _last_hidden_parent is replaced: rows are unhidden through that index,
        // and those of the former parent would otherwise stay hidden.
        _stop_hiding();
        _model->setRootPath(parent);
        const QModelIndex parent_index = _model->index(parent);
        if (parent_index.isValid()) {
            _tree->setRootIndex(parent_index);
            _last_hidden_parent = parent_index;
            _hidden_project_norm = _norm_path(project);
            _hidden_project_is_link = QFileInfo(project).isSymLink();
            // Set only after the parent, the path and the link state, since the model slots use
            // all three once the flag is up. The model may have no rows yet; the pass then runs
            // from 0 to -1 and does nothing.
            _hiding_in_force = true;
            _hide_siblings(0, _model->rowCount(parent_index) - 1);

            const QModelIndex project_index = _model->index(project);
            if (project_index.isValid()) {
                _tree->expand(project_index);
                _tree->setCurrentIndex(project_index);
            }
            _tree->show();
            _show_commands_section();
            return;
        }
    } else {
        _model->setRootPath(project);
        const QModelIndex index = _model->index(project);
        if (index.isValid()) {
            _tree->setRootIndex(index);
            _tree->expand(index);
            _tree->show();
        }
        _show_commands_section();
        return;
    }

    // The model gave no index for a parent that exists: show the folder itself instead.
    const QModelIndex fallback = _model->setRootPath(project);
    _tree->setRootIndex(fallback);
    _tree->setVisible(fallback.isValid());
}

void FileExplorer::_unhide_all_rows(const QModelIndex &parent_idx)
{
    // To Qt an invalid index means the model's top level, whose rows are not the ones hidden here.
    if (!parent_idx.isValid())
        return;
    const int rows = _model->rowCount(parent_idx);
    for (int row = 0; row < rows; ++row)
        _tree->setRowHidden(row, parent_idx, false);
}

void FileExplorer::_stop_hiding()
{
    // With the flag down the model slots leave new rows visible; the parent's index is kept, as
    // the unhiding needs it.
    _hiding_in_force = false;
    _unhide_all_rows(_last_hidden_parent);
}

void FileExplorer::_hide_siblings(int first, int last)
{
    // Both ends are inclusive, as rowsInserted reports them. Every row in the range is set either
    // shown or hidden, so a repeated pass over the same rows gives the same result.
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = _model->index(row, 0, _last_hidden_parent);
        const QFileInfo info(_model->filePath(index));
        // A link beside the project folder that points at it resolves to the same folder; only
        // the entry the user opened stays, so the project never shows twice.
        const bool is_project = _norm_path(info.filePath()) == _hidden_project_norm
            && info.isSymLink() == _hidden_project_is_link;
        _tree->setRowHidden(row, _last_hidden_parent, !is_project);
    }
}

// The model reads the parent folder in the background and keeps watching it: entries that arrive
// after the first pass, and folders created beside the project later, are hidden as they come.
void FileExplorer::_on_rows_inserted(const QModelIndex &parent, int first, int last)
{
    // Rows arriving in other folders, such as those inside the project, have a different parent
    // and stay visible.
    if (_hiding_in_force && _last_hidden_parent.isValid() && parent == _last_hidden_parent)
        _hide_siblings(first, last);
}

void FileExplorer::_on_directory_loaded(const QString &path)
{
    // This signal names a folder and no rows, so the whole parent is gone over again.
    if (_hiding_in_force && _last_hidden_parent.isValid()
        && path == _model->filePath(_last_hidden_parent))
        _hide_siblings(0, _model->rowCount(_last_hidden_parent) - 1);
}

void FileExplorer::reveal_path(const QString &file_path)
{
    if (!QFileInfo::exists(file_path))
        return;
    // Makes the path absolute without resolving links, so a file reached through a link can still
    // match _project_as_given.
    const QString target = absolute_clean(file_path);
    const QString folder = QFileInfo(target).path();
    // Files opened inside a project reached through a link carry the link's spelling.
    const bool inside = _project_root
        && (is_at_or_under(target, *_project_root) || is_at_or_under(target, _project_as_given));
    if (!inside) {
        const QModelIndex root = _model->setRootPath(folder);
        if (root.isValid()) {
            // The folder view lists every entry, also when it is the parent whose rows the
            // project view hid; otherwise the revealed file itself could stay hidden.
            if (root == _last_hidden_parent)
                _stop_hiding();
            _tree->setRootIndex(root);
        } else {
            set_root_folder(folder);
        }
    }
    _select_row(folder, target);
}

void FileExplorer::_select_row(const QString &folder, const QString &file_path)
{
    // When the look-up by path finds nothing, the rows the model has loaded for the folder are
    // compared by exact file name. If that fails too, the current selection is left as it is.
    QModelIndex index = _model->index(file_path);
    if (!index.isValid()) {
        const QModelIndex parent = _model->index(folder);
        const QString name = QFileInfo(file_path).fileName();
        const int rows = parent.isValid() ? _model->rowCount(parent) : 0;
        for (int row = 0; row < rows && !index.isValid(); ++row) {
            const QModelIndex child = _model->index(row, 0, parent);
            if (_model->fileName(child) == name)
                index = child;
        }
    }
    if (!index.isValid())
        return;
    QList<QModelIndex> ancestors;
    // Prepending puts the outermost folder first, so each folder is expanded before the ones
    // inside it.
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        ancestors.prepend(above);
    for (const QModelIndex &above : ancestors)
        _tree->expand(above);
    _tree->setCurrentIndex(index);
    _tree->scrollTo(index);
}

void FileExplorer::set_error_count(const QString &file_path, int count)
{
    // The delegate looks counts up by the model's filePath string, so file_path must be spelled
    // exactly that way for its badge to appear.
    if (count <= 0)
        _error_counts.remove(file_path);
    else
        _error_counts.insert(file_path, count);
    // The counts are not part of the model, which therefore signals no change; the repaint has to
    // be requested here.
    _tree->viewport()->update();
}

void FileExplorer::_on_double_clicked(const QModelIndex &index)
{
    const QString path = _model->filePath(index);
    // Asks the disk at the time of the click: a folder, or a file deleted since it was listed,
    // emits nothing.
    if (QFileInfo(path).isFile())
        emit file_double_clicked(path);
}

void FileExplorer::show_project(const QString &folder)
{
    // Sets the project paths and the hiding first, then moves the tree's root from the parent down
    // to the folder, so that the project's own entries become the top rows.
    set_root_folder(folder);
    const QModelIndex index = _model->index(folder);
    if (index.isValid()) {
        _tree->setRootIndex(index);
        _tree->expand(index);
        _tree->setCurrentIndex(index);
    }
    _commands_section->show();
    // QWIDGETSIZE_MAX is Qt's value for no limit, so a lower maximum height set earlier no longer
    // applies.
    _commands_section->setMaximumHeight(QWIDGETSIZE_MAX);
    show();
}
