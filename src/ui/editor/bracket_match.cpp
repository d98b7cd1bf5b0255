#include "ui/editor/bracket_match.h"

#include <vector>

namespace {

bool is_opening(char16_t c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

bool is_closing(char16_t c)
{
    return c == u')' || c == u']' || c == u'}';
}

char16_t closing_of(char16_t opening)
{
    return opening == u'(' ? u')' : opening == u'[' ? u']' : u'}';
}

bool is_line_break(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2029';
}

// Where the string that opens at `start` ends (one past its closing quote, or where it stops
// unterminated).
qsizetype string_end(QStringView text, qsizetype start)
{
    const char16_t quote = text[start].unicode();
    const qsizetype n = text.size();
    const bool triple = start + 2 < n && text[start + 1] == quote && text[start + 2] == quote;
    qsizetype i = start + (triple ? 3 : 1);
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (c == u'\\') {
            // Also in raw strings a backslash keeps the next quote (or line break) in the string.
            i += 2;
            continue;
        }
        if (triple && c == quote && i + 2 < n && text[i + 1] == quote && text[i + 2] == quote)
            return i + 3;
        if (!triple && c == quote)
            return i + 1;
        if (!triple && is_line_break(c))
            return i;
        ++i;
    }
    return n;
}

qsizetype comment_end(QStringView text, qsizetype start)
{
    qsizetype i = start;
    while (i < text.size() && !is_line_break(text[i].unicode()))
        ++i;
    return i;
}

} // namespace

bool is_bracket(QChar c)
{
    return is_opening(c.unicode()) || is_closing(c.unicode());
}

std::optional<BracketPair> bracket_partner(QStringView text, qsizetype position)
{
    if (position < 0 || position >= text.size())
        return std::nullopt;
    const char16_t target = text[position].unicode();
    if (!is_opening(target) && !is_closing(target))
        return std::nullopt;

    BracketPair result {position, std::nullopt};
    std::vector<qsizetype> open;
    // True once the search is over. A closing bracket pairs with the innermost open one of its
    // kind; one of another kind is unmatched and leaves the open ones as they are.
    const auto visit = [&](qsizetype i) {
        const char16_t c = text[i].unicode();
        if (is_opening(c)) {
            open.push_back(i);
            return false;
        }
        if (!is_closing(c))
            return false;
        const bool pairs = !open.empty() && closing_of(text[open.back()].unicode()) == c;
        if (i == position) {
            if (pairs)
                result.partner = open.back();
            return true;
        }
        if (!pairs)
            return false;
        const qsizetype partner = open.back();
        open.pop_back();
        if (partner == position) {
            result.partner = i;
            return true;
        }
        return false;
    };

    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (c != u'#' && c != u'\'' && c != u'"') {
            if (visit(i))
                return result;
            ++i;
            continue;
        }
        const qsizetype end = c == u'#' ? comment_end(text, i) : string_end(text, i);
        if (position >= i && position < end) {
            // The bracket's own string or comment is all it can pair within.
            open.clear();
            for (qsizetype k = i; k < end; ++k) {
                if (visit(k))
                    return result;
            }
            return result;
        }
        i = end;
    }
    return result;
}
