#include "app/document_session.h"

#include "app/app_name.h"
#include "app/background_check.h"
#include "app/dialogs.h"
#include "app/document_breakpoints.h"
#include "app/kept_breaks.h"
#include "app/sliced_text_load.h"
#include "core/file_manager.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPlainTextDocumentLayout>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

const QString UNTITLED = QStringLiteral("Untitled");
const QString WARNING_MARK = QStringLiteral("\u26a0");
const QString COUNTS_SEPARATOR = QStringLiteral(" \u00b7 ");
const QString PACKAGE_FILE = QStringLiteral("__init__.py");
const QString UNSAVED_CHANGES_QUESTION
    = QStringLiteral("This file has unsaved changes. Save before continuing?");
const QString OPEN_FAILED = QStringLiteral("Could not open file:\n%1\n\n%2");
const QString SAVE_FAILED = QStringLiteral("Could not save file:\n%1\n\n%2");
const QString NEWER_ON_DISK_QUESTION
    = QStringLiteral("The file was changed on disk since it was opened:\n%1\n\n"
                     "Save your version over it?");
const QString SAVE_AS_CAPTION = QStringLiteral("Save As");
const QString PYTHON_FILE_FILTER = QStringLiteral("Python Files (*.py);;All Files (*)");

// A rename or checkout replaces the file in two steps; the watch looks again once they settled.
const int DISK_SETTLE_MS = 120;

// A text this long is checked in the background from its first check on: its whole check takes
// several milliseconds, and a keystroke inside one of its large definitions about as long.
const qsizetype BACKGROUND_TEXT_LENGTH = 100'000;
// A check here that took longer than this sends the text's later checks to the background; the
// window then stays well within the frame a keystroke may take.
const qint64 SLOW_CHECK_NSECS = 4'000'000;
// Shorter texts are always checked here, at once: their checks are far below that, and every
// indicator has the result of an edit before the edit's handler returns.
const qsizetype BACKGROUND_MIN_LENGTH = 20'000;
// How long an explicit check waits for the background: one frame.
const int BACKGROUND_WAIT_MS = 16;

} // namespace

DocumentSession::DocumentSession(QObject *parent) : QObject(parent)
{
    _document = new QTextDocument(this);
    _document->setDocumentLayout(new QPlainTextDocumentLayout(_document));
    connect(_document, &QTextDocument::contentsChange, this, &DocumentSession::_follow_edit);
    connect(_document, &QTextDocument::contentsChanged, this,
            &DocumentSession::_on_contents_change);
    // The slices of a long file flip the flag on and off again; the end of the load tells.
    connect(_document, &QTextDocument::modificationChanged, this, [this] {
        if (!_load)
            emit state_changed();
    });
    _breakpoints = new DocumentBreakpoints(_document, this);
    connect(_breakpoints, &DocumentBreakpoints::changed, this,
            &DocumentSession::breakpoints_changed);

    _watcher = new QFileSystemWatcher(this);
    connect(_watcher, &QFileSystemWatcher::fileChanged, this, &DocumentSession::_on_file_changed);
    _disk_settle = new QTimer(this);
    _disk_settle->setSingleShot(true);
    _disk_settle->setInterval(DISK_SETTLE_MS);
    connect(_disk_settle, &QTimer::timeout, this, &DocumentSession::_examine_disk);
}

DocumentSession::~DocumentSession() = default;

QString DocumentSession::display_name() const
{
    return _path ? QFileInfo(*_path).fileName() : UNTITLED;
}

bool DocumentSession::is_modified() const
{
    return _document->isModified();
}

QString DocumentSession::exact_text() const
{
    QString text = _document->toRawText();
    // Every block break is a U+2029 here. Groups of a fixed eight units with a store in every
    // case let the compiler use vector instructions: several times faster than QString::replace
    // on a long text.
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    const qsizetype size = text.size();
    const auto to_newline
        = [](char16_t c) { return c == char16_t(QChar::ParagraphSeparator) ? u'\n' : c; };
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        for (int k = 0; k < 8; ++k)
            units[i + k] = to_newline(units[i + k]);
    }
    for (; i < size; ++i)
        units[i] = to_newline(units[i]);
    KeptBreaks::restore(_document, text);
    return text;
}

void DocumentSession::set_exact_text(const QString &text)
{
    _cancel_load();
    _replace_text(text);
    schedule_check();
}

void DocumentSession::_replace_text(const QString &text)
{
    {
        const QScopedValueRollback<bool> replacing(_replacing_text, true);
        _breakpoints->keep_through_replacement([&] {
            _document->setPlainText(text);
            // Before the check: the text it reads must hold the kept characters, not line breaks.
            KeptBreaks::remember(_document, text);
        });
    }
    _document->setModified(false);
    _background_text_valid = false;
    // A new text is judged by its length alone: opening a huge file shows its tab at once.
    _check_was_slow_here = false;
}

void DocumentSession::_end_load()
{
    // The kept characters of every slice, now that their positions are final.
    KeptBreaks::remember(_document, _load->text());
    // The text the slices made is the one the check reads: no copy of it out of the document.
    _background_text = _load->text();
    _background_text_valid = true;
    _load->deleteLater();
    _load = nullptr;
    _document->setUndoRedoEnabled(true);
    _document->setModified(false);
    if (_breakpoints_after_load)
        _breakpoints->set_lines(*std::exchange(_breakpoints_after_load, std::nullopt));
    emit loading_changed(false);
    emit state_changed();
    schedule_check();
}

void DocumentSession::_cancel_load()
{
    if (!_load)
        return;
    delete _load;
    _load = nullptr;
    _document->setUndoRedoEnabled(true);
    _breakpoints_after_load.reset();
    emit loading_changed(false);
}

void DocumentSession::_on_contents_change()
{
    if (_replacing_text)
        return;
    // Qt clears a document in steps and sends this signal between them, with the document empty;
    // a cursor a listener makes or drops then corrupts the document's list of cursors. An empty
    // text is checked once the event loop is back instead.
    if (_document->isEmpty()) {
        QTimer::singleShot(0, this, [this] { schedule_check(); });
        return;
    }
    schedule_check();
}

void DocumentSession::set_cursor_line(int line)
{
    _cursor_line = line;
}

const analysis::CheckResult &DocumentSession::check()
{
    // A text still loading is checked once it is whole.
    if (is_checked() || _load)
        return _result;
    if (!checks_in_background()) {
        _check_here();
        return _result;
    }
    _send_to_background();
    QElapsedTimer waited;
    waited.start();
    // The running check may be of an older text; its outcome sends the newest one.
    while (!is_checked() && _background->is_busy()) {
        const qint64 left = BACKGROUND_WAIT_MS - waited.elapsed();
        if (left <= 0)
            break;
        _take_background_outcome(int(left));
    }
    return _result;
}

bool DocumentSession::checks_in_background() const
{
    return _check_was_slow_here || _document->characterCount() > BACKGROUND_TEXT_LENGTH;
}

bool DocumentSession::is_checked() const
{
    return _text_changes_checked == _text_changes && _cursor_line_checked == _cursor_line;
}

void DocumentSession::rerank()
{
    if (_text_changes_checked == _text_changes && _cursor_line_checked != _cursor_line)
        schedule_check();
}

void DocumentSession::schedule_check()
{
    if (is_checked() || _load)
        return;
    if (checks_in_background())
        _send_to_background();
    else
        _check_here();
}

void DocumentSession::_check_here()
{
    const bool text_changed = _text_changes_checked_here != _text_changes;
    QElapsedTimer timer;
    timer.start();
    QString text;
    if (text_changed)
        text = exact_text();
    const analysis::CheckResult &result
        = text_changed ? _checker.check(text, _cursor_line) : _checker.check_again(_cursor_line);
    if (text_changed && text.size() >= BACKGROUND_MIN_LENGTH
        && timer.nsecsElapsed() > SLOW_CHECK_NSECS)
        _check_was_slow_here = true;
    _text_changes_checked_here = _text_changes;
    _publish(result, _text_changes, _cursor_line);
}

void DocumentSession::_send_to_background()
{
    if (!_background) {
        _background = new BackgroundCheck(this);
        connect(_background, &BackgroundCheck::outcome_ready, this,
                [this] { _take_background_outcome(0); });
    }
    // The outcome of the running check sends the newest text when it comes.
    if (_background->is_busy())
        return;
    CheckJob job;
    job.version = _text_changes;
    job.cursor_line = _cursor_line;
    job.in_package = _in_package;
    if (_text_changes_sent != _text_changes)
        job.text = _text_for_background();
    _text_changes_sent = _text_changes;
    _background->start(std::move(job));
}

void DocumentSession::_follow_edit(int position, int removed, int added)
{
    ++_text_changes;
    if (!_background_text_valid)
        return;
    // While Qt clears the document no cursor may be made; the copy is made whole next time.
    const qsizetype size = _background_text.size();
    if (_replacing_text || _document->isEmpty() || position > size) {
        _background_text_valid = false;
        return;
    }
    // Qt counts the document's last block break, which the text does not hold, in a change that
    // reaches the end.
    const int text_end = _document->characterCount() - 1;
    removed = int(std::min<qsizetype>(removed, size - position));
    added = std::min(added, text_end - position);
    QString piece;
    if (added > 0) {
        QTextCursor cursor(_document);
        cursor.setPosition(position);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
        piece = cursor.selectedText();
        // A break typed or pasted is a plain line break; KeptBreaks forgets the ones replaced.
        piece.replace(QChar::ParagraphSeparator, u'\n');
    }
    _background_text.replace(position, removed, piece);
    if (_background_text.size() != text_end)
        _background_text_valid = false;
}

QString DocumentSession::_text_for_background()
{
    if (!_background_text_valid) {
        _background_text = exact_text();
        _background_text_valid = true;
    }
    return _background_text;
}

void DocumentSession::_take_background_outcome(int timeout_ms)
{
    const std::optional<CheckOutcome> outcome = _background->take_outcome(timeout_ms);
    if (!outcome)
        return;
    // A result of a text that changed since is dropped; the cursor line only ranks suggestions,
    // and a newer one is ranked again below.
    if (outcome->version == _text_changes)
        _publish(outcome->result, outcome->version, outcome->cursor_line);
    if (checks_in_background() && !is_checked())
        _send_to_background();
}

void DocumentSession::_publish(const analysis::CheckResult &result, quint64 text_changes,
                               int cursor_line)
{
    _result = result;
    _text_changes_checked = text_changes;
    _cursor_line_checked = cursor_line;
    emit check_changed(_result);
}

int DocumentSession::issue_count() const
{
    return int(_result.messages.size());
}

int DocumentSession::warning_count() const
{
    return int(_result.warning_messages.size());
}

QString DocumentSession::count_text() const
{
    if (!_path)
        return QString();
    const int issues = issue_count();
    const int warnings = warning_count();
    const QString warned = QString::number(warnings) + WARNING_MARK;
    if (warnings == 0)
        return issues > 0 ? QString::number(issues) : QString();
    return issues > 0 ? QString::number(issues) + COUNTS_SEPARATOR + warned : warned;
}

bool DocumentSession::load(const QString &path, QWidget *dialog_parent)
{
    const std::optional<QString> text = read_text(path, dialog_parent);
    if (!text)
        return false;
    take_file_text(path, *text);
    return true;
}

std::optional<QString> DocumentSession::read_text(const QString &path, QWidget *dialog_parent)
{
    QString error;
    std::optional<QString> text = read_file(path, &error);
    if (!text)
        Dialogs::instance().critical(dialog_parent, APP_NAME, OPEN_FAILED.arg(path, error),
                                     QMessageBox::Ok);
    return text;
}

void DocumentSession::name_file(const QString &path)
{
    _path = path;
    _in_package = QFileInfo(path).fileName() == PACKAGE_FILE;
    _checker.set_in_package(_in_package);
}

void DocumentSession::take_file_text(const QString &path, const QString &text)
{
    // The path first: the check of the new text belongs to this file.
    name_file(path);
    _gone = false;
    _disk_changed = false;
    if (SlicedTextLoad::wanted(text)) {
        _cancel_load();
        const qsizetype first = SlicedTextLoad::first_slice_end(text);
        _replace_text(text.left(first));
        // The rest is no edit to undo, and the text stays unmodified.
        _document->setUndoRedoEnabled(false);
        _load = new SlicedTextLoad(_document, text, first, this);
        connect(_load, &SlicedTextLoad::finished, this, &DocumentSession::_end_load);
        emit loading_changed(true);
    } else {
        set_exact_text(text);
    }
    _remember_disk_stamp();
    _watch();
    emit state_changed();
}

void DocumentSession::adopt_text(const std::optional<QString> &path, const QString &text,
                                 bool modified)
{
    _path = path;
    _in_package = _path && QFileInfo(*_path).fileName() == PACKAGE_FILE;
    _checker.set_in_package(_in_package);
    _gone = false;
    _disk_changed = false;
    set_exact_text(text);
    _document->setModified(modified);
    if (_path) {
        _remember_disk_stamp();
        _watch();
    }
    emit state_changed();
}

bool DocumentSession::save(QWidget *dialog_parent, const QString &start_folder)
{
    // Part of the text is not in the document yet: writing it would cut the file short.
    if (_load)
        return false;
    if (!_path)
        return save_as(dialog_parent, start_folder);
    if (_disk_changed && !_gone) {
        const auto answer = Dialogs::instance().question(
            dialog_parent, APP_NAME, NEWER_ON_DISK_QUESTION.arg(*_path),
            QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Save)
            return false;
    }
    return _write(dialog_parent);
}

bool DocumentSession::save_as(QWidget *dialog_parent, const QString &start_folder)
{
    if (_load)
        return false;
    const QString path = Dialogs::instance().getSaveFileName(dialog_parent, SAVE_AS_CAPTION,
                                                             start_folder, PYTHON_FILE_FILTER);
    if (path.isEmpty())
        return false;
    // Taken over before writing: a failed write leaves the chosen path as the current one.
    if (_path)
        _watcher->removePath(*_path);
    _path = path;
    _disk_changed = false;
    _follow_path();
    emit state_changed();
    return _write(dialog_parent);
}

bool DocumentSession::_write(QWidget *dialog_parent)
{
    const QString path = *_path;
    QString error;
    if (!write_file(path, exact_text(), &error)) {
        Dialogs::instance().critical(dialog_parent, APP_NAME, SAVE_FAILED.arg(path, error),
                                     QMessageBox::Ok);
        return false;
    }
    _gone = false;
    _disk_changed = false;
    _remember_disk_stamp();
    // The save put a new file in place; the watch follows the path, not the old file.
    _watch();
    _document->setModified(false);
    // A snapshot older than this save must never be offered back over it.
    _drop_snapshots();
    emit state_changed();
    return true;
}

bool DocumentSession::confirm_discard(QWidget *dialog_parent, const QString &start_folder)
{
    if (!is_modified())
        return true;
    const auto answer = Dialogs::instance().question(
        dialog_parent, APP_NAME, UNSAVED_CHANGES_QUESTION,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::Save)
        return save(dialog_parent, start_folder);
    // Closing the box counts as Cancel.
    return answer == QMessageBox::Discard;
}

bool DocumentSession::reload()
{
    if (!_path)
        return false;
    const std::optional<QString> text = read_file(*_path);
    if (!text)
        return false;
    emit reloading();
    set_exact_text(*text);
    _gone = false;
    _disk_changed = false;
    _remember_disk_stamp();
    _watch();
    emit reloaded();
    emit state_changed();
    return true;
}

void DocumentSession::set_path(const QString &path)
{
    if (_path)
        _watcher->removePath(*_path);
    _path = path;
    _gone = !QFileInfo(path).isFile();
    _remember_disk_stamp();
    _watch();
    _follow_path();
    emit state_changed();
}

void DocumentSession::mark_gone()
{
    if (_gone)
        return;
    _gone = true;
    emit state_changed();
}

bool DocumentSession::write_snapshot()
{
    if (!is_modified() || (_snapshot_key && _snapshot_changes == _text_changes))
        return true;
    // A failure waits for the next tick, and the older snapshot stays until a newer one is in
    // place.
    const SnapshotWrite written = ::write_snapshot(
        _path, exact_text(), _snapshot_key.value_or(QString()), _path ? QString() : _document_id);
    if (!written.key)
        return !written.low_disk_space;
    _snapshot_key = written.key;
    _snapshot_changes = _text_changes;
    return true;
}

void DocumentSession::adopt_snapshot(const QString &key, const QString &document)
{
    _snapshot_key = key;
    if (!_path && !document.isEmpty())
        _document_id = document;
    _snapshot_changes = _text_changes;
}

void DocumentSession::drop_snapshots_if_saved()
{
    if (!is_modified())
        _drop_snapshots();
}

void DocumentSession::_drop_snapshots()
{
    // Older snapshots of the same file, from an earlier run, hold older text than this save; they
    // go first (oldest first), so a removal cut short leaves the newest, never an older text.
    if (_path)
        remove_recovery_for_path(*_path);
    if (_snapshot_key)
        remove_recovery(*_snapshot_key);
    _snapshot_key.reset();
}

void DocumentSession::_follow_path()
{
    // A package's __init__.py has __path__ and may list its submodules in __all__.
    const bool in_package = _path && QFileInfo(*_path).fileName() == PACKAGE_FILE;
    if (in_package != _in_package) {
        _in_package = in_package;
        _checker.set_in_package(in_package);
        // The same text, checked again for what it now is.
        ++_text_changes;
        schedule_check();
    }
}

QList<int> DocumentSession::breakpoint_lines() const
{
    return _breakpoints_after_load ? *_breakpoints_after_load : _breakpoints->lines();
}

bool DocumentSession::has_breakpoint(int line) const
{
    return _breakpoints_after_load ? _breakpoints_after_load->contains(line)
                                   : _breakpoints->contains(line);
}

void DocumentSession::toggle_breakpoint(int line)
{
    if (!_breakpoints_after_load) {
        _breakpoints->toggle(line);
        return;
    }
    if (!_breakpoints_after_load->removeAll(line))
        _breakpoints_after_load->append(line);
    emit breakpoints_changed();
}

void DocumentSession::set_breakpoint_lines(const QList<int> &lines)
{
    if (!_load) {
        _breakpoints->set_lines(lines);
        return;
    }
    _breakpoints_after_load = lines;
    emit breakpoints_changed();
}

void DocumentSession::_watch()
{
    if (!_path)
        return;
    if (!_watcher->files().contains(*_path))
        _watcher->addPath(*_path);
}

void DocumentSession::_remember_disk_stamp()
{
    if (!_path)
        return;
    const QFileInfo info(*_path);
    _disk_modified = info.exists() ? info.lastModified() : QDateTime();
    _disk_size = info.exists() ? info.size() : -1;
}

void DocumentSession::_on_file_changed()
{
    _disk_settle->start();
}

void DocumentSession::_examine_disk()
{
    if (!_path)
        return;
    const QFileInfo info(*_path);
    if (!info.isFile()) {
        mark_gone();
        return;
    }
    _watch();
    const bool was_gone = _gone;
    if (!was_gone && info.lastModified() == _disk_modified && info.size() == _disk_size)
        return;
    const std::optional<QString> on_disk = read_file(*_path);
    if (!on_disk)
        return;
    if (*on_disk == exact_text()) {
        // Written back as it is here (our own save, or a checkout of the same text).
        _gone = false;
        _remember_disk_stamp();
        emit state_changed();
        return;
    }
    if (!is_modified()) {
        reload();
        return;
    }
    _gone = false;
    _disk_changed = true;
    _remember_disk_stamp();
    emit state_changed();
    emit changed_on_disk();
}
