#pragma once

#include <QObject>
#include <QString>

class QTextDocument;
class QTimer;

// Puts a long text into a document a slice at a time, one slice per turn of the event loop, so a
// window shows the first lines of a million-line file at once and stays live while the rest comes
// in: the toolkit takes about four microseconds a line to build its blocks, seconds for such a
// file in one go. Every slice is whole lines (cut after a "\n", so a "\r\n" stays together) and
// appended at the end, so the document ends up exactly as if the text had been set at once.
class SlicedTextLoad : public QObject
{
    Q_OBJECT
public:
    // Whether `text` has enough lines to be worth it.
    static bool wanted(const QString &text);
    // Where the first slice, put in at once, ends: after the line break that follows the first
    // few thousand lines.
    static qsizetype first_slice_end(const QString &text);

    // The document holds `text` up to `loaded` already; the rest follows from the event loop,
    // each slice taking about `slice_ms` (at least one piece of `piece_lines` lines).
    SlicedTextLoad(QTextDocument *document, const QString &text, qsizetype loaded,
                   QObject *parent = nullptr, int slice_ms = 8, int piece_lines = 1000);

    const QString &text() const { return _text; }
    bool is_done() const { return _loaded >= _text.size(); }

signals:
    // The whole text is in the document.
    void finished();

private:
    void _append_slice();

    QTextDocument *_document;
    QString _text;
    qsizetype _loaded;
    int _slice_ms;
    int _piece_lines;
    QTimer *_timer;
};
