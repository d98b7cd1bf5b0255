/*
 * Keeps three views of the open documents in step: the tab bar, the session list in tab order, and
 * the stack of editors, which stays in creation order and is searched by session. A tab switch
 * goes through _on_current_changed, which points the find bar, header and disk bar at the new tab
 * before announcing it. A change reported by a session goes through _refresh, which updates that
 * tab's text and, for the current tab, the header as well. Because tab indexes are looked up in
 * the list, a session has to enter or leave the list before the tab bar announces the change.
 */
#include "ui/window/document_tabs.h"

#include "app/document_session.h"
#include "ui/editor/editor.h"
#include "ui/window/find_bar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QString UNTITLED = QStringLiteral("Untitled");
const QString GONE_SUFFIX = QStringLiteral(" (deleted)");
const QString COUNT_GAP = QStringLiteral("  ");
const QString DISK_CHANGED_TEXT = QStringLiteral("This file was changed on disk.");
const QString RELOAD_TEXT = QStringLiteral("Reload");
const QString KEEP_TEXT = QStringLiteral("Keep my version");

const char FILE_LABEL_STYLE[] = "font-size: 12px; font-weight: bold; color: #d4d4d4;";
const char ERROR_BADGE_STYLE[] = "font-size: 11px; font-weight: bold; color: #ff6b6b;";
const char DISK_BAR_STYLE[] = "background-color: #3a3d41;";
const QString ISSUE_LIST_TOOLTIP = QStringLiteral("Show the issues of this file");

// Middle-click on a tab closes it, as in every tabbed editor.
class MiddleClickCloses : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast relies on this filter being installed on a QTabBar and nothing else.
        auto *bar = static_cast<QTabBar *>(watched);
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::MiddleButton) {
                const int index = bar->tabAt(mouse->position().toPoint());
                if (index >= 0) {
                    emit bar->tabCloseRequested(index);
                    return true;
                }
            }
        }
        return false;
    }
};

} // namespace

DocumentTabs::DocumentTabs(QWidget *parent) : QWidget(parent)
{
    _tab_bar = new QTabBar;
    _tab_bar->setTabsClosable(true);
    _tab_bar->setMovable(true);
    _tab_bar->setDocumentMode(true);
    _tab_bar->setDrawBase(false);
    _tab_bar->setExpanding(false);
    _tab_bar->setElideMode(Qt::ElideRight);
    _tab_bar->setUsesScrollButtons(true);
    // The filter is a child of the tab bar, so it is deleted together with it.
    _tab_bar->installEventFilter(new MiddleClickCloses(_tab_bar));
    connect(_tab_bar, &QTabBar::currentChanged, this, &DocumentTabs::_on_current_changed);
    // Closing is only passed on as a request: the tab stays until someone calls remove.
    connect(_tab_bar, &QTabBar::tabCloseRequested, this, &DocumentTabs::close_requested);
    // The same move is made in the list, so one index keeps meaning the same document in both.
    // Dragging tab 0 of A, B, C to place 2 gives B, C, A on each side.
    connect(_tab_bar, &QTabBar::tabMoved, this,
            [this](int from, int to) { _sessions.move(from, to); });

    auto *header = new QWidget;
    auto *header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(10, 6, 10, 6);
    _file_label = new QLabel(UNTITLED);
    _file_label->setStyleSheet(FILE_LABEL_STYLE);
    _error_badge = new QLabel;
    _error_badge->setStyleSheet(ERROR_BADGE_STYLE);
    _error_badge->setCursor(Qt::PointingHandCursor);
    _error_badge->setToolTip(ISSUE_LIST_TOOLTIP);
    _error_badge->installEventFilter(this);
    header_layout->addWidget(_file_label);
    header_layout->addStretch();
    header_layout->addWidget(_error_badge);

    _disk_bar = new QWidget;
    _disk_bar->setStyleSheet(DISK_BAR_STYLE);
    auto *disk_layout = new QHBoxLayout(_disk_bar);
    disk_layout->setContentsMargins(10, 4, 10, 4);
    disk_layout->addWidget(new QLabel(DISK_CHANGED_TEXT));
    disk_layout->addStretch();
    auto *reload = new QPushButton(RELOAD_TEXT);
    auto *keep = new QPushButton(KEEP_TEXT);
    disk_layout->addWidget(reload);
    disk_layout->addWidget(keep);
    _disk_bar->hide();
    // The session is looked up at the click, since the one bar serves whichever tab is current by
    // then.
    connect(reload, &QPushButton::clicked, this, [this] {
        if (DocumentSession *current = current_session())
            current->reload();
    });
    connect(keep, &QPushButton::clicked, this, [this] {
        if (DocumentSession *current = current_session()) {
            _kept_versions.append(current);
            _refresh_disk_bar();
        }
    });

    _find_bar = new FindBar;
    _editors = new QStackedWidget;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_tab_bar);
    layout->addWidget(header);
    layout->addWidget(_disk_bar);
    layout->addWidget(_find_bar);
    layout->addWidget(_editors);
}

int DocumentTabs::add(DocumentSession *session)
{
    // As a child of this widget, a session whose tab is still open is deleted with the page.
    session->setParent(this);
    auto *editor = new CodeEditor(session);
    _editors->addWidget(editor);
    connect(editor, &CodeEditor::find_requested, this, &DocumentTabs::find_requested);
    // Background editors can move their cursors too; those moves are not reported.
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this, editor] {
        if (editor == current_editor())
            emit cursor_moved();
    });
    connect(session, &DocumentSession::state_changed, this, [this, session] { _refresh(session); });
    connect(session, &DocumentSession::check_changed, this, [this, session] { _refresh(session); });
    // A reload ends the "keep my version" answer, so a later change on disk brings the bar up
    // again.
    connect(session, &DocumentSession::reloaded, this, [this, session] {
        _kept_versions.removeAll(session);
        _refresh(session);
    });

    // The session goes into the list before the tab exists, because addTab and setCurrentIndex can
    // emit currentChanged, whose handler finds the session by index. Both append at the end, so
    // the two indexes agree.
    _sessions.append(session);
    emit editor_added(editor);
    const int index = _tab_bar->addTab(tab_text(session));
    _tab_bar->setTabToolTip(index, session->path().value_or(UNTITLED));
    _tab_bar->setCurrentIndex(index);
    // The first tab does not change the bar's current index from -1 through currentChanged
    // before its data is in place; show it here in every case.
    _on_current_changed(index);
    // The session was checked before it had a tab: its result reaches the badges now.
    _refresh(session);
    return index;
}

void DocumentTabs::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    // The editor is found through its session, so it has to be fetched before takeAt removes that
    // session from the list.
    CodeEditor *editor = this->editor(index);
    DocumentSession *session = _sessions.takeAt(index);
    _kept_versions.removeAll(session);
    // The find bar lets go while the editor still exists, because set_editor clears highlights in
    // the old editor and takes its event filter off.
    if (_editors->currentWidget() == editor)
        _find_bar->set_editor(nullptr);
    // No signal of the closing session may reach _refresh during the steps below.
    session->disconnect(this);
    // removeTab can emit currentChanged at once; the list is already one shorter, so the index it
    // reports finds the right session.
    _tab_bar->removeTab(index);
    _editors->removeWidget(editor);
    // The editor was built on the session, so it is deleted first.
    delete editor;
    delete session;
    // Run by hand because removing a tab behind the current one emits no currentChanged. After the
    // last tab the index is -1, which empties the header and announces a null session. Listeners
    // can therefore hear current_changed twice for one close.
    _on_current_changed(_tab_bar->currentIndex());
}

int DocumentTabs::count() const
{
    return int(_sessions.size());
}

int DocumentTabs::current_index() const
{
    return _tab_bar->currentIndex();
}

void DocumentTabs::set_current_index(int index)
{
    _tab_bar->setCurrentIndex(index);
}

void DocumentTabs::step(int delta)
{
    if (count() == 0)
        return;
    // The added count keeps the result from going negative, as % keeps the sign in C++: with 3
    // tabs, stepping -1 from tab 0 gives -1, then 2.
    set_current_index(((current_index() + delta) % count() + count()) % count());
}

int DocumentTabs::index_of(const DocumentSession *session) const
{
    return int(_sessions.indexOf(session));
}

int DocumentTabs::index_of_path(const QString &path) const
{
    for (int i = 0; i < count(); ++i) {
        // An untitled session has no path, and an empty optional equals no string, so it is not
        // found here.
        if (_sessions.at(i)->path() == path)
            return i;
    }
    return -1;
}

int DocumentTabs::index_of_file(const QString &path) const
{
    const int exact = index_of_path(path);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. Without this test, two different
    // missing files would compare equal below; for them only the plain string match counts.
    if (exact >= 0 || canonical.isEmpty())
        return exact;
    for (int i = 0; i < count(); ++i) {
        const std::optional<QString> &open = _sessions.at(i)->path();
        if (open && QFileInfo(*open).canonicalFilePath() == canonical)
            return i;
    }
    return -1;
}

DocumentSession *DocumentTabs::session(int index) const
{
    // Callers depend on null for a bad index: an empty tab bar reports -1 as its current index.
    return index >= 0 && index < count() ? _sessions.at(index) : nullptr;
}

CodeEditor *DocumentTabs::editor(int index) const
{
    const DocumentSession *wanted = session(index);
    if (!wanted)
        return nullptr;
    // Dragging a tab reorders the list but not the stack, so a tab index cannot be used on the
    // stack directly.
    for (int i = 0; i < _editors->count(); ++i) {
        auto *candidate = static_cast<CodeEditor *>(_editors->widget(i));
        if (candidate->session() == wanted)
            return candidate;
    }
    return nullptr;
}

DocumentSession *DocumentTabs::current_session() const
{
    return session(current_index());
}

CodeEditor *DocumentTabs::current_editor() const
{
    return editor(current_index());
}

QList<DocumentSession *> DocumentTabs::sessions() const
{
    return _sessions;
}

QString DocumentTabs::tab_text(const DocumentSession *session)
{
    QString text = session->display_name();
    if (session->is_modified())
        text += QLatin1Char('*');
    if (session->is_gone())
        text += GONE_SUFFIX;
    // An untitled text shows no count, as in the title.
    const QString counts = session->count_text();
    if (!counts.isEmpty())
        text += COUNT_GAP + counts;
    return text;
}

void DocumentTabs::_on_current_changed(int index)
{
    // Null when no tab is left; the find bar is then detached and the header falls back to its
    // empty state.
    CodeEditor *shown = editor(index);
    if (shown)
        _editors->setCurrentWidget(shown);
    _find_bar->set_editor(shown);
    _refresh_header();
    _refresh_disk_bar();
    emit current_changed(session(index));
    emit cursor_moved();
}

bool DocumentTabs::eventFilter(QObject *watched, QEvent *event)
{
    // With no count shown the badge is an empty label, and a click on it is left to the default
    // handling.
    if (watched == _error_badge && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && !_error_badge->text().isEmpty()) {
        emit issue_list_requested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentTabs::_refresh(DocumentSession *session)
{
    // The index is searched for each time, since tabs may have been dragged since the signal was
    // connected.
    const int index = index_of(session);
    if (index < 0)
        return;
    _tab_bar->setTabText(index, tab_text(session));
    _tab_bar->setTabToolTip(index, session->path().value_or(UNTITLED));
    if (index == current_index()) {
        _refresh_header();
        _refresh_disk_bar();
    }
    emit session_changed(session);
}

void DocumentTabs::_refresh_header()
{
    const DocumentSession *current = current_session();
    _file_label->setText(current ? current->display_name() : UNTITLED);
    _error_badge->setText(current ? current->count_text() : QString());
}

void DocumentTabs::_refresh_disk_bar()
{
    const DocumentSession *current = current_session();
    // The answer "keep my version" hides the bar for that session until it reloads or its tab
    // closes, even while disk_changed stays true.
    _disk_bar->setVisible(current && current->disk_changed() && !_kept_versions.contains(current));
}
