#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class CodeEditor;
class DocumentSession;
class FindBar;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

// The editor page: one tab per open document above the header (file name, issue badge), the bar
// that reports a file changed on disk, the find bar, and the current tab's editor. Each tab is a
// DocumentSession with its own CodeEditor, so undo history, cursor, scroll position and check
// result stay with the tab.
class DocumentTabs : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentTabs(QWidget *parent = nullptr);

    // Takes the session (and makes its editor); the new tab becomes the current one.
    int add(DocumentSession *session);
    // Closes without asking; the session and its editor are deleted.
    void remove(int index);

    int count() const;
    int current_index() const;
    void set_current_index(int index);
    // Wraps around at both ends.
    void step(int delta);
    int index_of(const DocumentSession *session) const;
    // The tab whose file is `path`, compared as plain strings.
    int index_of_path(const QString &path) const;
    // The tab of the file at `path` however it is spelt (through links, with "." and ".."), or -1.
    int index_of_file(const QString &path) const;
    DocumentSession *session(int index) const;
    CodeEditor *editor(int index) const;
    DocumentSession *current_session() const;
    CodeEditor *current_editor() const;
    QList<DocumentSession *> sessions() const;

    FindBar *find_bar() const { return _find_bar; }
    QTabBar *tab_bar() const { return _tab_bar; }
    QLabel *file_label() const { return _file_label; }
    QLabel *error_badge() const { return _error_badge; }
    QWidget *disk_bar() const { return _disk_bar; }

    // The tab's text: name, "*" while modified, "(deleted)" when gone, and the issue count.
    static QString tab_text(const DocumentSession *session);

signals:
    void current_changed(DocumentSession *session);
    // A tab's state or check result changed: title, badges and the explorer follow.
    void session_changed(DocumentSession *session);
    void close_requested(int index);
    void find_requested();
    // A tab's editor was made: the window gives it the zoomed font.
    void editor_added(CodeEditor *editor);
    // The current tab's cursor moved (or another tab became current).
    void cursor_moved();
    // The header's issue badge was clicked.
    void issue_list_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _on_current_changed(int index);
    void _refresh(DocumentSession *session);
    void _refresh_header();
    void _refresh_disk_bar();

    QTabBar *_tab_bar = nullptr;
    QLabel *_file_label = nullptr;
    QLabel *_error_badge = nullptr;
    QWidget *_disk_bar = nullptr;
    FindBar *_find_bar = nullptr;
    QStackedWidget *_editors = nullptr;
    // Parallel to the tabs; a tab's data would not survive a drag without its own bookkeeping.
    QList<DocumentSession *> _sessions;
    // The disk bar was answered with "Keep my version" for these sessions.
    QList<const DocumentSession *> _kept_versions;
};
