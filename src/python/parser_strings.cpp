/*
 * Parses a run of adjacent Python string, bytes and f-string literals into one Constant or
 * JoinedStr node. strings() consumes the tokens and checks each plain literal as it goes, while
 * fstring() splits an f-string into text and replacement fields, whose expressions go back to the
 * expression parser. Both append to one list of pieces, which merge_constants() turns into the
 * children of the JoinedStr. Escapes are checked but not replaced: a node's literal is a view of
 * the source as written. Escape errors in f-string text are stored in _pending_fstring_error,
 * which fstring() looks at after the closing token.
 */
#include "python/parser_impl.h"

#include "python/unicode_tables.h"

namespace python::detail {

namespace {

bool is_hex(QChar c)
{
    ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The caller must have tested the character with is_hex(), since whatever is not a digit or a
// lower-case letter is taken for 'A' to 'F'. 'b' gives 11.
int hex_value(QChar c)
{
    ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return u - 'A' + 10;
}

// The byte position within the literal's body, as the interpreter's decoder counts.
int utf8_position(QStringView body, qsizetype index)
{
    // The index counts UTF-16 units, the result UTF-8 bytes: for a backslash at index 1 after an
    // "é", the position is 2.
    int bytes = 0;
    for (qsizetype i = 0; i < index && i < body.size(); ++i) {
        ushort u = body[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u))
            bytes += 2; // with its low half: four bytes
        else if (QChar::isLowSurrogate(u))
            bytes += 2;
        else
            bytes += 3;
    }
    return bytes;
}

} // namespace

// Returns the message of the first escape the interpreter cannot decode, or an empty string.
static QString escape_error(QStringView body, bool is_bytes)
{
    const qsizetype n = body.size();
    // A backslash is taken together with what follows it, so after two backslashes an x is plain
    // text and needs no digits.
    for (qsizetype i = 0; i < n; ++i) {
        if (body[i] != u'\\')
            continue;
        if (i + 1 >= n)
            return QString();
        QChar c = body[i + 1];
        ushort u = c.unicode();
        // Captures i by reference, so the range starts at the backslash of the current escape;
        // `last` is the final unit of the range, not one past it. For the body ab\x4 the scan
        // stops with j at 5, and the message says position 2-4.
        auto unicode_error = [&](qsizetype last, const char *reason) {
            return QStringLiteral("(unicode error) 'unicodeescape' codec can't decode bytes in "
                                  "position %1-%2: %3")
                .arg(utf8_position(body, i))
                .arg(utf8_position(body, last))
                .arg(QLatin1String(reason));
        };
        if (u == 'x' || (!is_bytes && (u == 'u' || u == 'U'))) {
            int digits = u == 'x' ? 2 : (u == 'u' ? 4 : 8);
            qsizetype j = i + 2;
            uint value = 0;
            // Stops at the digit count, so \x414 is \x41 followed by the text 4. Eight hex digits
            // at most also means that the value fits 32 bits.
            while (j < n && j < i + 2 + digits && is_hex(body[j])) {
                value = value * 16 + uint(hex_value(body[j]));
                ++j;
            }
            if (j - (i + 2) < digits) {
                if (is_bytes)
                    return QStringLiteral("(value error) invalid \\x escape at position %1")
                        .arg(utf8_position(body, i));
                return unicode_error(j - 1,
                                     u == 'x' ? "truncated \\xXX escape"
                                              : (u == 'u' ? "truncated \\uXXXX escape"
                                                          : "truncated \\UXXXXXXXX escape"));
            }
            // Four digits reach no further than 0xFFFF, so only \U can pass the last code point,
            // as \U00110000 does.
            if (u == 'U' && value > 0x10FFFF)
                return unicode_error(j - 1, "illegal Unicode character");
            // The loop's own ++i then lands on j, the first unit after the digits.
            i = j - 1;
            continue;
        }
        if (!is_bytes && u == 'N') {
            qsizetype j = i + 2;
            // Here j - 1 is the N itself, so the reported range covers just the backslash and the
            // N.
            if (j >= n || body[j] != u'{')
                return unicode_error(j - 1 < n ? j - 1 : n - 1, "malformed \\N character escape");
            qsizetype close = j + 1;
            while (close < n && body[close] != u'}')
                ++close;
            // Without a closing brace the range runs to the last unit of the body; for an empty
            // name, \N{}, it ends at the brace.
            if (close >= n || close == j + 1)
                return unicode_error(close >= n ? n - 1 : close, "malformed \\N character escape");
            QByteArray name;
            bool ascii = true;
            for (qsizetype k = j + 1; k < close; ++k) {
                if (body[k].unicode() >= 128) {
                    ascii = false;
                    break;
                }
                name.append(char(body[k].unicode()));
            }
            if (!ascii || !unicode::is_character_name(name.constData(), size_t(name.size())))
                return unicode_error(close, "unknown Unicode character name");
            i = close;
            continue;
        }
        // Every other escape decodes (or is merely warned about); skip its second character.
        i += 1;
    }
    return QString();
}

// Splits the token into prefix, quotes and body, and tells the caller through is_bytes whether the
// prefix has a b. For b'''x''' the prefix is 1 unit and each quote 3, so the body is 8 - 1 - 6 = 1
// unit long.
void Parser::check_string_token(int index, bool &is_bytes)
{
    QStringView text = token_text(index);
    qsizetype prefix = 0;
    bool raw = false;
    is_bytes = false;
    while (prefix < text.size() && text[prefix] != u'\'' && text[prefix] != u'"') {
        QChar c = text[prefix].toLower();
        if (c == u'b')
            is_bytes = true;
        else if (c == u'r')
            raw = true;
        ++prefix;
    }
    qsizetype quote_size = 1;
    // Asking for six units keeps an empty '' from being read as a triple quote, and keeps prefix +
    // 2 within the text.
    if (text.size() - prefix >= 6 && text[prefix + 1] == text[prefix]
        && text[prefix + 2] == text[prefix])
        quote_size = 3;
    QStringView body = text.mid(prefix + quote_size, text.size() - prefix - 2 * quote_size);
    // Comes before the raw test because the ASCII rule holds for rb literals too.
    if (is_bytes) {
        for (QChar c : body) {
            if (c.unicode() >= 0x80)
                raise_token(index,
                            QStringLiteral("bytes can only contain ASCII literal characters"));
        }
    }
    if (raw)
        return;
    QString error = escape_error(body, is_bytes);
    if (!error.isEmpty())
        raise_token(index, error);
}

// Stores the error instead of raising it, so a syntax error met before the end of the f-string is
// reported first.
void Parser::check_fstring_middle(int index, bool raw)
{
    if (raw)
        return;
    QString error = escape_error(token_text(index), false);
    if (!error.isEmpty())
        _pending_fstring_error = error;
}

// The caller must be at a STRING or FSTRING_START token; otherwise nothing is consumed and _pos -
// 1 lies before start.
Node *Parser::strings()
{
    DepthGuard guard(*this);
    int start = _pos;
    bool any_fstring = false;
    bool any_bytes = false;
    bool any_text = false;
    std::vector<Piece> values;
    while (at(Tok::STRING) || at(Tok::FSTRING_START)) {
        if (at(Tok::STRING)) {
            int index = advance();
            bool is_bytes = false;
            check_string_token(index, is_bytes);
            (is_bytes ? any_bytes : any_text) = true;
            const LexToken &t = _tokens[size_t(index)];
            Node *piece = make_span(NodeKind::Constant, t.line, t.col, t.end_line, t.end_col);
            piece->constant = is_bytes ? ConstantKind::Bytes : ConstantKind::Str;
            piece->literal = token_text(index);
            values.push_back({piece, is_empty_string_token(index)});
        } else {
            any_fstring = true;
            fstring(values);
        }
    }
    // Tested only once the whole run is read, so a bad escape in a later plain literal is raised
    // before the mixing is.
    if (any_bytes && (any_text || any_fstring))
        raise_last_token(LexError::Kind::Syntax,
                         QStringLiteral("cannot mix bytes and nonbytes literals"));
    const LexToken &first = _tokens[size_t(start)];
    const LexToken &last = _tokens[size_t(_pos - 1)];
    QStringView whole(_text + first.start, last.end - first.start);
    // Without an f-string the pieces are dropped and one node covers the run: 'a' 'b' becomes a
    // single Constant whose literal goes from the first quote to the last, gap included.
    if (!any_fstring) {
        Node *node = make(NodeKind::Constant, start);
        node->constant = any_bytes ? ConstantKind::Bytes : ConstantKind::Str;
        node->literal = whole;
        return node;
    }
    Node *joined = make(NodeKind::JoinedStr, start);
    joined->literal = whole;
    set_list(joined, fields::JoinedStr::Values, merge_constants(values));
    return joined;
}

// Walks the pieces once, holding the current run of constants by its first and last node. A piece
// of another kind, or the end of the list, closes the run.
std::vector<Node *> Parser::merge_constants(const std::vector<Piece> &values)
{
    // Adjacent literal pieces become one constant spanning them all; empty ones disappear.
    std::vector<Node *> merged;
    Node *run_first = nullptr;
    Node *run_last = nullptr;
    bool run_nonempty = false;
    auto flush = [&] {
        // A run of only empty pieces makes no node, but an empty piece next to a filled one still
        // widens the span.
        if (run_first && run_nonempty) {
            Node *node = make_at(NodeKind::Constant, run_first, run_last);
            node->constant = ConstantKind::Str;
            // The new literal reaches from the start of the first view to the end of the last, so
            // both must point into the same source buffer. For 'a' f'b' it is the source from the
            // first quote through b, with the quotes and the f between them.
            const char16_t *from
                = run_first->literal.isNull() ? nullptr : run_first->literal.utf16();
            const char16_t *to = run_last->literal.isNull()
                ? nullptr
                : run_last->literal.utf16() + run_last->literal.size();
            if (from && to && to >= from)
                node->literal = QStringView(from, to - from);
            merged.push_back(node);
        }
        run_first = run_last = nullptr;
        run_nonempty = false;
    };
    for (const Piece &piece : values) {
        Node *value = piece.node;
        if (value->kind == NodeKind::Constant) {
            if (!run_first)
                run_first = value;
            run_last = value;
            if (!piece.empty)
                run_nonempty = true;
        } else {
            flush();
            merged.push_back(value);
        }
    }
    flush();
    return merged;
}

bool Parser::is_empty_string_token(int index)
{
    // Only its prefix and quotes.
    QStringView text = token_text(index);
    qsizetype prefix = 0;
    while (prefix < text.size() && text[prefix] != u'\'' && text[prefix] != u'"')
        ++prefix;
    qsizetype rest = text.size() - prefix;
    // Six units are either an empty triple-quoted string or one like 'abcd'; the second character
    // tells them apart.
    return rest == 2 || (rest == 6 && text[prefix + 1] == text[prefix]);
}

// Appends to the caller's list rather than making a node, so that its text can merge with the
// literals before and after it.
void Parser::fstring(std::vector<Piece> &values)
{
    DepthGuard guard(*this);
    int start = expect(Tok::FSTRING_START);
    QStringView prefix = token_text(start);
    bool raw = prefix.contains(u'r') || prefix.contains(u'R');
    _pending_fstring_error.clear();
    for (;;) {
        if (at(Tok::FSTRING_MIDDLE)) {
            int index = advance();
            check_fstring_middle(index, raw);
            const LexToken &t = _tokens[size_t(index)];
            Node *piece = make_span(NodeKind::Constant, t.line, t.col, t.end_line, t.end_col);
            piece->constant = ConstantKind::Str;
            piece->literal = token_text(index);
            values.push_back({piece, piece->literal.isEmpty()});
        } else if (at(Tok::LBRACE)) {
            fstring_replacement_field(values, raw);
        } else {
            break;
        }
    }
    expect(Tok::FSTRING_END);
    if (!_pending_fstring_error.isEmpty()) {
        // Copied because the member is cleared before raising, so that the error is not left
        // behind for later parsing.
        QString error = _pending_fstring_error;
        _pending_fstring_error.clear();
        raise_last_token(LexError::Kind::Syntax, error);
    }
}

void Parser::fstring_replacement_field(std::vector<Piece> &values, bool raw)
{
    DepthGuard guard(*this);
    // Saved now because the body moves _pos past the opening brace.
    int open = _pos;
    try {
        fstring_replacement_field_body(values, raw);
    } catch (const Fail &) {
        // If invalid_replacement_field() returns without raising, the original failure goes on to
        // the caller.
        if (_diag)
            invalid_replacement_field(open);
        throw;
    }
}

void Parser::fstring_replacement_field_body(std::vector<Piece> &values, bool raw)
{
    int open = advance();
    int expr_start = _pos;
    Node *value = at_kw(Kw::Yield) ? yield_expr() : star_expressions();
    bool debug = false;
    int equal = -1;
    if (at(Tok::EQUAL)) {
        equal = advance();
        debug = true;
    }
    char conversion = 0;
    int conversion_name = -1;
    // A '!' with no name after it is left unread, and the expect of the closing brace then fails
    // on it.
    if (at(Tok::EXCLAMATION) && at_name_at(1)) {
        int bang = advance();
        conversion_name = advance();
        const LexToken &b = _tokens[size_t(bang)];
        const LexToken &n = _tokens[size_t(conversion_name)];
        // The name must start where the '!' ends, so {x! r} is refused.
        if (b.end_line != n.line || b.end_col != n.col)
            raise_token_range(bang, conversion_name,
                              QStringLiteral("f-string: conversion type must come right after the "
                                             "exclamanation mark"));
    }
    Node *format_spec = nullptr;
    // A format spec is again text and fields, so {x:{w}} recurses with a list of its own. An empty
    // spec, as in {x:}, still gives a JoinedStr node, not null.
    if (at(Tok::COLON)) {
        int colon = advance();
        std::vector<Piece> format_pieces;
        for (;;) {
            if (at(Tok::FSTRING_MIDDLE)) {
                int index = advance();
                check_fstring_middle(index, raw);
                const LexToken &t = _tokens[size_t(index)];
                Node *piece = make_span(NodeKind::Constant, t.line, t.col, t.end_line, t.end_col);
                piece->constant = ConstantKind::Str;
                piece->literal = token_text(index);
                format_pieces.push_back({piece, piece->literal.isEmpty()});
            } else if (at(Tok::LBRACE)) {
                fstring_replacement_field(format_pieces, raw);
            } else {
                break;
            }
        }
        format_spec = make(NodeKind::JoinedStr, colon);
        set_list(format_spec, fields::JoinedStr::Values, merge_constants(format_pieces));
    }
    expect(Tok::RBRACE);
    // Checked after the closing brace, so a missing brace is reported before a bad conversion. The
    // whole name is compared, which refuses rr.
    if (conversion_name >= 0) {
        QStringView name = token_text(conversion_name);
        if (name == u"s" || name == u"r" || name == u"a") {
            conversion = char(name[0].unicode());
        } else {
            raise_token(conversion_name,
                        QStringLiteral("f-string: invalid conversion character %1: expected 's', "
                                       "'r', or 'a'")
                            .arg(QStringLiteral("'") + name.toString() + QStringLiteral("'")));
        }
    }
    if (debug) {
        // The expression's text and the '=' come first, as a literal piece.
        const LexToken &a = _tokens[size_t(expr_start)];
        const LexToken &b = _tokens[size_t(equal)];
        Node *text = make_span(NodeKind::Constant, a.line, a.col, b.end_line, b.end_col);
        text->constant = ConstantKind::Str;
        text->literal = QStringView(_text + a.start, b.end - a.start);
        // Pushed before the field itself, so merge_constants() can join it to the text in front of
        // the brace. It holds at least the '=' and is therefore not empty.
        values.push_back({text, false});
        // Thus {x=} gets 'r', {x=!s} keeps 's', and {x=:>4} stays at 0, meaning no conversion.
        if (!conversion && !format_spec)
            conversion = 'r';
    }
    Node *formatted = make(NodeKind::FormattedValue, open);
    set(formatted, fields::FormattedValue::Value, value);
    set(formatted, fields::FormattedValue::FormatSpec, format_spec);
    formatted->conversion = conversion;
    values.push_back({formatted, false});
}

} // namespace python::detail
