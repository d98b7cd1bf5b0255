#include "core/chunk_coalescer.h"

#include <algorithm>
#include <utility>

ChunkCoalescer::ChunkCoalescer(QObject *parent) : QObject(parent)
{
    _timer.setSingleShot(true);
    _timer.setInterval(INTERVAL_MS);
    connect(&_timer, &QTimer::timeout, this, &ChunkCoalescer::_on_interval);
}

void ChunkCoalescer::add(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    _pending += bytes;
    _pending_lines += std::count(bytes.cbegin(), bytes.cend(), '\n');
    // Within an interval that began with a chunk handed on, reads wait for its end, unless so
    // much came that one chunk would keep the receiver busy too long. What fills whole chunks
    // goes on now, so the pending bytes never outgrow one chunk, however far the receiver is
    // behind the child.
    if (_timer.isActive() && !_is_full())
        return;
    while (_is_full())
        _hand_on(false);
    if (!_timer.isActive())
        _hand_on(false);
    _timer.start();
}

void ChunkCoalescer::flush()
{
    while (_hand_on(true)) { }
}

bool ChunkCoalescer::_is_full() const
{
    return _pending.size() >= MAX_CHUNK_BYTES || _pending_lines >= MAX_CHUNK_LINES;
}

qsizetype ChunkCoalescer::incomplete_utf8_suffix(QByteArrayView bytes)
{
    // Walks back over at most three continuation bytes to the lead byte that they follow.
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
        const uchar byte = uchar(bytes.at(size - back));
        if ((byte & 0xc0) == 0x80)
            continue;
        const int length = byte >= 0xf0 && byte <= 0xf4 ? 4
            : byte >= 0xe0 && byte <= 0xef              ? 3
            : byte >= 0xc2 && byte <= 0xdf              ? 2
                                                        : 1;
        return length > back ? back : 0;
    }
    return 0;
}

bool ChunkCoalescer::_hand_on(bool everything)
{
    qsizetype size = _pending.size();
    qsizetype lines = _pending_lines;
    if (lines > MAX_CHUNK_LINES) {
        // Ends after the last line break the chunk may hold.
        qsizetype at = -1;
        for (qsizetype count = 0; count < MAX_CHUNK_LINES; ++count)
            at = _pending.indexOf('\n', at + 1);
        size = at + 1;
        lines = MAX_CHUNK_LINES;
    }
    if (size > MAX_CHUNK_BYTES) {
        // A line break in the second half ends the chunk; without one, a whole character does.
        const QByteArrayView head = QByteArrayView(_pending).first(MAX_CHUNK_BYTES);
        const qsizetype line_break = head.lastIndexOf('\n');
        size = line_break >= MAX_CHUNK_BYTES / 2 ? line_break + 1
                                                 : MAX_CHUNK_BYTES - incomplete_utf8_suffix(head);
        lines = std::count(head.cbegin(), head.cbegin() + size, '\n');
    } else if (size == _pending.size() && !everything) {
        size -= incomplete_utf8_suffix(_pending);
    }
    if (size == 0)
        return false;
    QByteArray chunk = _pending.first(size);
    _pending.remove(0, size);
    _pending_lines -= lines;
    emit chunk_ready(chunk);
    return true;
}

void ChunkCoalescer::clear()
{
    _pending.clear();
    _pending_lines = 0;
    _timer.stop();
}

void ChunkCoalescer::_on_interval()
{
    // A quiet interval ends the gathering: the next read goes on at once.
    if (_hand_on(false))
        _timer.start();
}
