#include "app/sliced_text_load.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// Below this a text goes in at once: 50,000 lines take about a fifth of a second.
const qsizetype SLICED_LINES = 50'000;
// Enough lines for the first screens of the tallest window and a few Page Downs.
const int FIRST_SLICE_LINES = 2'000;

// The position just after the `lines`-th line break from `from`, or the text's end.
qsizetype after_lines(const QString &text, qsizetype from, int lines)
{
    qsizetype at = from;
    for (int i = 0; i < lines; ++i) {
        const qsizetype next = text.indexOf(u'\n', at);
        if (next < 0)
            return text.size();
        at = next + 1;
    }
    return at;
}

} // namespace

bool SlicedTextLoad::wanted(const QString &text)
{
    // A cheap bound first: fewer characters than lines cannot be.
    return text.size() > SLICED_LINES && text.count(u'\n') > SLICED_LINES;
}

qsizetype SlicedTextLoad::first_slice_end(const QString &text)
{
    return after_lines(text, 0, FIRST_SLICE_LINES);
}

SlicedTextLoad::SlicedTextLoad(QTextDocument *document, const QString &text, qsizetype loaded,
                               QObject *parent, int slice_ms, int piece_lines)
    : QObject(parent)
    , _document(document)
    , _text(text)
    , _loaded(loaded)
    , _slice_ms(slice_ms)
    , _piece_lines(std::max(1, piece_lines))
    , _timer(new QTimer(this))
{
    _timer->setInterval(0);
    connect(_timer, &QTimer::timeout, this, &SlicedTextLoad::_append_slice);
    if (is_done())
        QTimer::singleShot(0, this, &SlicedTextLoad::finished);
    else
        _timer->start();
}

void SlicedTextLoad::_append_slice()
{
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(_document);
    do {
        const qsizetype end = after_lines(_text, _loaded, _piece_lines);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(_text.mid(_loaded, end - _loaded));
        _loaded = end;
    } while (!is_done() && clock.elapsed() < _slice_ms);
    // Appending with the undo history off marks the document modified, and the file's own text
    // is no unsaved edit.
    _document->setModified(false);
    if (is_done()) {
        _timer->stop();
        emit finished();
    }
}
