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
    // much came that one chunk would keep the receiver busy too long.
    if (_timer.isActive() && _pending.size() < MAX_CHUNK_BYTES && _pending_lines < MAX_CHUNK_LINES)
        return;
    _hand_on(false);
    _timer.start();
}

void ChunkCoalescer::flush()
{
    _hand_on(true);
}

qsizetype ChunkCoalescer::incomplete_utf8_suffix(const QByteArray &bytes)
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
    const qsizetype keep = everything ? 0 : incomplete_utf8_suffix(_pending);
    if (_pending.size() == keep)
        return false;
    QByteArray chunk = std::exchange(_pending, _pending.right(keep));
    chunk.chop(keep);
    // A kept piece of a character holds no line break.
    _pending_lines = 0;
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
