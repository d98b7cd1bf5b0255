/*
 * Tracks breakpoints as text cursors and derives the sorted line list from them. Every route,
 * whether a toggle, a new list or an edit, ends in _settle(), the one place that updates _lines
 * and emits changed.
 */
#include "app/document_breakpoints.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

DocumentBreakpoints::DocumentBreakpoints(QTextDocument *document, QObject *parent)
    : QObject(parent), _document(document)
{
    connect(_document, &QTextDocument::contentsChange, this,
            &DocumentBreakpoints::_on_contents_change);
}

void DocumentBreakpoints::toggle(int line)
{
    QList<int> lines = _lines;
    if (lines.contains(line))
        lines.removeAll(line);
    else
        lines.append(line);
    set_lines(lines);
}

void DocumentBreakpoints::set_lines(const QList<int> &lines)
{
    _place(lines);
    _settle();
}

void DocumentBreakpoints::keep_through_replacement(const std::function<void()> &replace)
{
    // A copy, because set_lines() below rewrites _lines through _settle().
    const QList<int> kept = _lines;
    // Dropped before the replacement: a cursor made or dropped while Qt clears the document stays
    // behind in its list of cursors.
    _cursors.clear();
    {
        const QScopedValueRollback<bool> replacing(_replacing, true);
        replace();
    }
    // _lines still holds the old list here, so changed is emitted only if some line was lost: 3
    // and 40 put into a ten-line text leave 3.
    set_lines(kept);
}

void DocumentBreakpoints::_on_contents_change()
{
    if (_replacing || _cursors.isEmpty())
        return;
    // An empty document may be in the middle of a clear; the cursors are settled once the event
    // loop is back.
    if (_document->isEmpty()) {
        // Several changes on an empty document share one pending call.
        if (!_settle_pending) {
            _settle_pending = true;
            QTimer::singleShot(0, this, [this] {
                _settle_pending = false;
                _settle();
            });
        }
        return;
    }
    _settle();
}

void DocumentBreakpoints::_place(const QList<int> &lines)
{
    _cursors.clear();
    for (int line : lines) {
        // Lines count from 1, blocks from 0.
        const QTextBlock block = _document->findBlockByNumber(line - 1);
        if (line > 0 && block.isValid())
            _cursors.append(QTextCursor(block));
    }
}

void DocumentBreakpoints::_settle()
{
    QList<int> lines;
    QList<QTextCursor> kept;
    for (QTextCursor &cursor : _cursors) {
        const QTextBlock block = cursor.block();
        if (cursor.position() != block.position())
            cursor.setPosition(block.position());
        const int line = block.blockNumber() + 1;
        if (lines.contains(line))
            continue;
        lines.append(line);
        kept.append(cursor);
    }
    _cursors = kept;
    std::sort(lines.begin(), lines.end());
    // Typing that moves no breakpoint to another line ends here, without a signal.
    if (lines == _lines)
        return;
    _lines = lines;
    emit changed();
}
