#pragma once

#include "analysis/check.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class BackgroundCheck;
class DocumentBreakpoints;
class SlicedTextLoad;
class QFileSystemWatcher;
class QTextDocument;
class QTimer;
class QWidget;

// One open text: its file, its document (undo history included), its modified flag, its live
// check and the latest result of it, the characters kept as block breaks, and the watch on its
// file. It asks the user only through the dialog seam and creates no widget, so a test drives it
// without a window.
//
// Every check ends in one `check_changed` with the result; the tab, the title, the header badge,
// the explorer badge and the editor's underlines all read that one result.
//
// A check that would hold the window up runs on a thread of its own on a copy of the text: for a
// long text from its first check on, otherwise once a check here took too long. A newer edit
// supersedes a check that waits, and a result is published only while the text is still the one it
// was made of, so every published result is exactly the plain check's of the text as it stands.
class DocumentSession : public QObject
{
    Q_OBJECT
public:
    explicit DocumentSession(QObject *parent = nullptr);
    ~DocumentSession() override;

    QTextDocument *document() const { return _document; }
    const std::optional<QString> &path() const { return _path; }
    // The file name, or "Untitled" for a text with no file.
    QString display_name() const;
    bool is_modified() const;
    // The file was deleted or renamed away on disk; Save writes it again at its path.
    bool is_gone() const { return _gone; }
    // The file changed on disk while the text had unsaved edits; cleared by Reload and by Save.
    bool disk_changed() const { return _disk_changed; }

    // The text with every character it holds: no-break spaces and U+2028 stay, block breaks that
    // stood for U+2029, U+FDD0 or U+FDD1 give those back, other paragraph ends become "\n".
    QString exact_text() const;
    // Replaces the whole text: modified flag clear, undo history empty, the check run over the
    // text exactly as given.
    void set_exact_text(const QString &text);
    // True while set_exact_text replaces the document: Qt sends signals between the steps of a
    // clear, and a view must not make or drop cursors then.
    bool is_replacing_text() const { return _replacing_text; }
    // True while a long file's text is still going into the document, slice by slice (see
    // take_file_text): until it is whole the text is not edited, checked or saved.
    bool is_loading() const { return _load != nullptr; }

    // The cursor's line (1-based) ranks the suggestions; the editor keeps it current.
    void set_cursor_line(int line);
    // Runs the check when the text changed since the last one (or re-ranks for a new cursor
    // line) and publishes the result; cheap when nothing changed. A check in the background is
    // waited for at most a frame: the result is then the last published one, and is_checked()
    // says whether it is that of the text as it stands.
    const analysis::CheckResult &check();
    // Checks the text as it stands unless its result is published already: here and at once, or
    // in the background without waiting for it.
    void schedule_check();
    // After a cursor move: ranks the suggestions of the checked text again for a new line; does
    // nothing before the first check or while an edit waits for its check.
    void rerank();
    // The last published result.
    const analysis::CheckResult &check_result() const { return _result; }
    // The published result is that of the text as it stands and of the cursor's line.
    bool is_checked() const;
    // Checks run on a thread of their own: the text is long, or a check here took too long
    // since the whole text was last replaced.
    bool checks_in_background() const;
    // The issue count every indicator shows: one per message.
    int issue_count() const;
    // Warnings never make Run File refuse; the indicators show them after the issues.
    int warning_count() const;
    // The counts as the tab, the header badge and the title show them: "2", "2 · 3⚠", "3⚠", or
    // nothing. A text without a file shows none.
    QString count_text() const;

    // Reads the file into the document; on failure says so in a critical box and keeps the text.
    bool load(const QString &path, QWidget *dialog_parent);
    // The steps of load: reading the file (a failure said in a critical box), naming the file
    // (so whatever this session publishes from then on belongs to it), taking its text.
    static std::optional<QString> read_text(const QString &path, QWidget *dialog_parent);
    void name_file(const QString &path);
    // A text of very many lines goes in a slice per turn of the event loop: its first lines show at
    // once, and `loading_changed` tells when it is whole.
    void take_file_text(const QString &path, const QString &text);
    // A text not read from its file: a restored snapshot, or the empty text of a new file.
    void adopt_text(const std::optional<QString> &path, const QString &text, bool modified);
    // Save: writes the text to its file, or asks for one first (Save As).
    bool save(QWidget *dialog_parent, const QString &start_folder);
    bool save_as(QWidget *dialog_parent, const QString &start_folder);
    // With unsaved edits asks "Save / Discard / Cancel"; false means stop.
    bool confirm_discard(QWidget *dialog_parent, const QString &start_folder);
    // Reads the file again, dropping unsaved edits; the views keep their place (`reloading`).
    bool reload();
    // The file was renamed (by the explorer or another way) and the text goes with it.
    void set_path(const QString &path);
    void mark_gone();

    // Writes a snapshot of the text into the recovery store when it has unsaved edits that its
    // last snapshot does not hold, and then removes that older snapshot: the store keeps at most
    // one per document.
    // False when the disk had too little free space for it (less than twice the text).
    bool write_snapshot();
    // The snapshot this text was restored from: it stays in the store until the text is saved or
    // snapshotted anew. A text without a file also takes the snapshot's `document`, so a kill
    // between writing its next snapshot and removing this one leaves two of one document.
    void adopt_snapshot(const QString &key, const QString &document = QString());
    // A saved text needs no snapshot: closing its tab, Close Project and quitting drop them.
    void drop_snapshots_if_saved();

    // The lines (1-based, ascending) where a debug run stops; they move with the text as lines
    // are inserted or deleted above them, and stay on their line numbers when the whole text is
    // replaced (a reload from disk).
    QList<int> breakpoint_lines() const;
    bool has_breakpoint(int line) const;
    void toggle_breakpoint(int line);
    void set_breakpoint_lines(const QList<int> &lines);

signals:
    void check_changed(const analysis::CheckResult &result);
    // Path, modified flag, gone or disk-changed state: what the tab and the title show.
    void state_changed();
    // The file changed on disk while there were unsaved edits: the window offers Reload.
    void changed_on_disk();
    // Around a reload from disk: views remember their place before and restore it after.
    void reloading();
    void reloaded();
    // The breakpoint lines changed: toggled, set, or moved by an edit.
    void breakpoints_changed();
    // A long file's text started or finished going into the document.
    void loading_changed(bool loading);

private:
    void _on_contents_change();
    // The text in place, without the check that follows it.
    void _replace_text(const QString &text);
    void _end_load();
    void _cancel_load();
    void _check_here();
    void _send_to_background();
    // Keeps the copy of the text for the background in step with an edit, so that a keystroke
    // in a long text costs no copy of it.
    void _follow_edit(int position, int removed, int added);
    QString _text_for_background();
    void _take_background_outcome(int timeout_ms);
    void _publish(const analysis::CheckResult &result, quint64 text_changes, int cursor_line);
    void _follow_path();
    void _watch();
    void _remember_disk_stamp();
    void _on_file_changed();
    void _examine_disk();
    bool _write(QWidget *dialog_parent);

    QTextDocument *_document = nullptr;
    DocumentBreakpoints *_breakpoints = nullptr;
    SlicedTextLoad *_load = nullptr;
    // Breakpoints given while the text was loading, placed once it is whole: their lines may not
    // be in the document yet.
    std::optional<QList<int>> _breakpoints_after_load;
    std::optional<QString> _path;
    // Checks on the window's thread; the background thread has a Checker of its own.
    analysis::Checker _checker;
    BackgroundCheck *_background = nullptr;
    bool _check_was_slow_here = false;
    analysis::CheckResult _result;
    quint64 _text_changes = 0;
    // The text and cursor line the published result is of, and the text _checker read last.
    quint64 _text_changes_checked = ~quint64(0);
    int _cursor_line_checked = 0;
    quint64 _text_changes_checked_here = ~quint64(0);
    // exact_text() as it stands, while valid: the background thread takes its own copy of it at
    // once, so an edit here changes it in place.
    QString _background_text;
    bool _background_text_valid = false;
    // The text last handed to the background thread.
    quint64 _text_changes_sent = ~quint64(0);
    int _cursor_line = 1;
    bool _replacing_text = false;
    bool _gone = false;
    bool _in_package = false;
    bool _disk_changed = false;
    void _drop_snapshots();

    // The store's key of this text's last snapshot, and the text changes it holds.
    std::optional<QString> _snapshot_key;
    // Tells this text's snapshots from those of other texts without a file.
    QString _document_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    quint64 _snapshot_changes = ~quint64(0);
    QFileSystemWatcher *_watcher = nullptr;
    QTimer *_disk_settle = nullptr;
    // What the file on disk looked like when this session last read or wrote it.
    QDateTime _disk_modified;
    qint64 _disk_size = -1;
};
