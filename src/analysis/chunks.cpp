#include "analysis/chunks.h"

#include <algorithm>
#include <cstring>

namespace analysis::chunks {

namespace {

bool is_ascii_word_char(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || c == u'_';
}

// Only plain starts are taken: anything unusual at column 0 (a non-ASCII letter, an operator,
// a stray character) just keeps the line in the chunk above, which is always correct.
bool begins_statement(char16_t c)
{
    return is_ascii_word_char(c) || c == u'@' || c == u'\'' || c == u'"' || c == u'(' || c == u'['
        || c == u'{';
}

// Whether the statement beginning at `pos` may stand alone: it begins with a plain start and is no
// clause of the statement above.
bool begins_own_statement(QStringView text, qsizetype pos)
{
    if (pos >= text.size() || !begins_statement(text[pos].unicode()))
        return false;
    qsizetype end = pos;
    // Anything that is not a plain ASCII word character ends the word, and a non-ASCII one
    // might still belong to it, so such a word is treated as a continuing clause.
    while (end < text.size() && is_ascii_word_char(text[end].unicode()))
        ++end;
    if (end < text.size() && text[end].unicode() >= 0x80)
        return false;
    const QStringView word = text.mid(pos, end - pos);
    return word != u"else" && word != u"elif" && word != u"except" && word != u"finally";
}

bool is_indentation(char16_t c)
{
    return c == u' ' || c == u'\t';
}

qsizetype line_end(QStringView text, qsizetype from)
{
    const qsizetype end = text.indexOf(u'\n', from);
    return end < 0 ? text.size() : end;
}

} // namespace

bool may_begin_at(QStringView text, qsizetype pos)
{
    return pos > 0 && pos < text.size() && text[pos - 1] == u'\n'
        && begins_own_statement(text, pos);
}

Body body_of_last_definition(QStringView chunk)
{
    // The last line at column 0 that begins a definition.
    qsizetype header = -1;
    for (qsizetype pos = 0; pos < chunk.size(); pos = line_end(chunk, pos) + 1) {
        for (QStringView word : {u"class", u"def", u"async"}) {
            if (chunk.mid(pos).startsWith(word) && pos + word.size() < chunk.size()
                && is_indentation(chunk[pos + word.size()].unicode()))
                header = pos;
        }
    }
    if (header < 0)
        return {};
    for (qsizetype pos = line_end(chunk, header) + 1; pos < chunk.size();
         pos = line_end(chunk, pos) + 1) {
        qsizetype first = pos;
        while (first < chunk.size() && is_indentation(chunk[first].unicode()))
            ++first;
        if (first >= chunk.size())
            return {};
        const char16_t c = chunk[first].unicode();
        if (c == u'\n' || c == u'#')
            continue;
        // A line at column 0 ends the definition before its body could be cut.
        if (first == pos || !begins_statement(c))
            return {};
        return {chunk.mid(pos, first - pos), line_end(chunk, pos) + 1};
    }
    return {};
}

qsizetype next_body_cut(QStringView text, qsizetype from, QStringView indentation)
{
    for (qsizetype pos = line_end(text, from) + 1; pos < text.size();
         pos = line_end(text, pos) + 1) {
        if (text.mid(pos).startsWith(indentation)
            && begins_own_statement(text, pos + indentation.size()))
            return pos;
    }
    return text.size();
}

bool is_decorator_line(QStringView text, qsizetype pos)
{
    return pos < text.size() && text[pos] == u'@';
}

qsizetype next_chunk_start(QStringView text, qsizetype from)
{
    for (;;) {
        const qsizetype line_break = text.indexOf(u'\n', from);
        if (line_break < 0)
            return text.size();
        from = line_break + 1;
        if (may_begin_at(text, from))
            return from;
    }
}

bool ends_in_continuation(QStringView text)
{
    return text.endsWith(u"\\\n");
}

qsizetype common_prefix(QStringView a, QStringView b)
{
    const qsizetype size = std::min(a.size(), b.size());
    // Whole blocks first: memcmp is far faster than a loop over characters.
    constexpr qsizetype BLOCK = 256;
    qsizetype i = 0;
    while (i + BLOCK <= size
           && std::memcmp(a.data() + i, b.data() + i, size_t(BLOCK) * sizeof(QChar)) == 0)
        i += BLOCK;
    while (i < size && a[i] == b[i])
        ++i;
    return i;
}

qsizetype common_suffix(QStringView a, QStringView b, qsizetype limit)
{
    limit = std::min({limit, a.size(), b.size()});
    const QChar *a_end = a.data() + a.size();
    const QChar *b_end = b.data() + b.size();
    constexpr qsizetype BLOCK = 256;
    qsizetype n = 0;
    while (n + BLOCK <= limit
           && std::memcmp(a_end - n - BLOCK, b_end - n - BLOCK, size_t(BLOCK) * sizeof(QChar)) == 0)
        n += BLOCK;
    while (n < limit && a_end[-n - 1] == b_end[-n - 1])
        ++n;
    return n;
}

int count_line_breaks(QStringView text)
{
    return int(text.count(u'\n'));
}

} // namespace analysis::chunks
