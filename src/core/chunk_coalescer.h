#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTimer>

// Gathers what a child process writes and hands it on in chunks. Output after a quiet moment goes
// on at once, so a prompt shows without delay; while output keeps coming, the reads of one
// interval are handed on together. A flood then costs its receiver a few large chunks per
// interval instead of one small chunk per read, which keeps the window free to repaint and to
// take the Stop click however fast the child writes. No chunk holds more than the limits below:
// what a read brings beyond them goes on in further chunks, and a chunk that reaches a limit ends
// after a line break where one is near. UTF-8 characters are never cut between chunks.
class ChunkCoalescer : public QObject
{
    Q_OBJECT
public:
    // How long reads are gathered at most, and how much, before they are handed on. A chunk at
    // the limits costs the Output view a few milliseconds; a read never brings more than one such
    // chunk when the child's pipe holds no more than MAX_CHUNK_BYTES.
    static constexpr int INTERVAL_MS = 20;
    static constexpr qsizetype MAX_CHUNK_BYTES = 1 << 18;
    static constexpr qsizetype MAX_CHUNK_LINES = 1 << 14;

    explicit ChunkCoalescer(QObject *parent = nullptr);

    void add(const QByteArray &bytes);
    // Hands on at once whatever is pending: before the child's end is reported.
    void flush();
    // The number of bytes at the end of `bytes` that begin a UTF-8 character without ending it.
    // A chunk handed on while the child runs keeps them for the next one, so a character cut
    // by a read arrives whole; the final flush hands on everything.
    static qsizetype incomplete_utf8_suffix(QByteArrayView bytes);
    // Drops what is pending (a new child starts).
    void clear();

signals:
    void chunk_ready(const QByteArray &bytes);

private:
    void _on_interval();
    bool _is_full() const;
    // Hands on the pending bytes up to the limits; with `everything`, also a character that the
    // last read cut.
    bool _hand_on(bool everything);

    QByteArray _pending;
    qsizetype _pending_lines = 0;
    QTimer _timer;
};
