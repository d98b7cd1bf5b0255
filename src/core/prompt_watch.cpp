/*
 * Keeps the text after the last line break across chunks, and reports a prompt when that text ends
 * like one and its trimmed form differs from the prompt last reported.
 */
#include "core/prompt_watch.h"

namespace {

bool ends_like_prompt(QStringView line)
{
    for (qsizetype i = line.size() - 1; i >= 0; --i) {
        const QChar c = line.at(i);
        if (c.isSpace())
            continue;
        return c == u':' || c == u'?' || c == u'>';
    }
    return false;
}

} // namespace

void PromptWatch::reset()
{
    _tail.clear();
    _active_prompt.clear();
}

bool PromptWatch::add_output(QStringView chunk)
{
    const qsizetype line_break = chunk.lastIndexOf(u'\n');
    if (line_break >= 0)
        _tail.clear();
    QStringView rest = chunk.mid(line_break + 1);
    if (rest.size() >= MAX_TAIL) {
        _tail = rest.right(MAX_TAIL).toString();
    } else {
        _tail += rest;
        if (_tail.size() > MAX_TAIL)
            _tail.remove(0, _tail.size() - MAX_TAIL);
    }
    if (chunk.isEmpty() || !ends_like_prompt(_tail))
        return false;
    const QString candidate = _tail.trimmed();
    // A line break empties the tail but not the active prompt, so the same prompt on a later line
    // stays silent until answered or reset clears it or another prompt replaces it.
    if (candidate == _active_prompt)
        return false;
    _active_prompt = candidate;
    return true;
}

void PromptWatch::answered()
{
    _active_prompt.clear();
}
