#include "python/tokenizer.h"

#include "python/lexer.h"

namespace python {

using detail::Done;
using detail::LexToken;
using detail::Tok;

const char *token_kind_name(TokenKind kind)
{
    static const char *const names[] = {
        "ENDMARKER",     "NAME",           "NUMBER",      "STRING",  "NEWLINE",
        "INDENT",        "DEDENT",         "OP",          "COMMENT", "NL",
        "FSTRING_START", "FSTRING_MIDDLE", "FSTRING_END",
    };
    static_assert(std::size(names) == size_t(TokenKind::FStringEnd) + 1);
    return names[size_t(kind)];
}

namespace {

TokenKind module_kind(Tok type)
{
    switch (type) {
    case Tok::ENDMARKER:
        return TokenKind::EndMarker;
    case Tok::NAME:
        return TokenKind::Name;
    case Tok::NUMBER:
        return TokenKind::Number;
    case Tok::STRING:
        return TokenKind::String;
    case Tok::NEWLINE:
        return TokenKind::Newline;
    case Tok::INDENT:
        return TokenKind::Indent;
    case Tok::DEDENT:
        return TokenKind::Dedent;
    case Tok::COMMENT:
        return TokenKind::Comment;
    case Tok::NL:
        return TokenKind::NL;
    case Tok::FSTRING_START:
        return TokenKind::FStringStart;
    case Tok::FSTRING_MIDDLE:
        return TokenKind::FStringMiddle;
    case Tok::FSTRING_END:
        return TokenKind::FStringEnd;
    default:
        return TokenKind::Op;
    }
}

// `tokenize` renames one of the interpreter's messages for backward compatibility.
QString module_message(const QString &message)
{
    if (message.contains(QLatin1String("unterminated triple-quoted string literal")))
        return QStringLiteral("EOF in multi-line string");
    return message;
}

} // namespace

class Tokenizer
{
public:
    static TokenizeResult run(const QString &source)
    {
        TokenizeResult result;
        result._source = source;
        detail::Lexer lexer(source, true);
        const char16_t *text = reinterpret_cast<const char16_t *>(result._source.utf16());
        const int implicit_newline_at = lexer.implicit_newline() ? int(source.size()) : -1;
        result.tokens.reserve(size_t(source.size() / 4) + 16);
        LexToken raw;
        for (;;) {
            Tok type = lexer.next(raw);
            if (type == Tok::ERRORTOKEN) {
                result.error = error_of(lexer);
                break;
            }
            Token token;
            token.kind = module_kind(type);
            token.line = raw.line;
            token.column = raw.col;
            token.end_line = raw.end_line;
            token.end_column = raw.end_col;
            bool trailing
                = type == Tok::ENDMARKER || (type == Tok::DEDENT && lexer.done() == Done::Eof);
            if (trailing) {
                token.line = token.end_line = lexer.lineno() + 1;
                token.column = token.end_column = 0;
            }
            if (type == Tok::NEWLINE) {
                // The string is the line break itself, which the interpreter's token leaves out.
                if (raw.start != implicit_newline_at)
                    token.text = QStringView(text + raw.start, text[raw.start] == u'\r' ? 2 : 1);
                token.end_column++;
            } else if (type == Tok::NL) {
                if (raw.start != implicit_newline_at)
                    token.text = QStringView(text + raw.start, raw.end - raw.start);
            } else if (raw.start >= 0 && raw.end > raw.start) {
                token.text = QStringView(text + raw.start, raw.end - raw.start);
            }
            result.tokens.push_back(token);
            if (type == Tok::ENDMARKER)
                break;
        }
        return result;
    }

private:
    static TokenizeError error_of(const detail::Lexer &lexer)
    {
        TokenizeError error;
        error.kind = TokenizeError::Kind::Located;
        error.line = lexer.lineno();
        if (const auto &raised = lexer.error()) {
            error.message = module_message(raised->message);
            error.line = raised->line;
            error.column = raised->offset;
            return error;
        }
        error.column = lexer.inp_from_buf();
        switch (lexer.done()) {
        case Done::Eof:
            error.message = QStringLiteral("unexpected EOF in multi-line statement");
            break;
        case Done::Dedent:
            error.kind = TokenizeError::Kind::Indentation;
            error.message = QStringLiteral("unindent does not match any outer indentation level");
            break;
        case Done::TabSpace:
            error.kind = TokenizeError::Kind::Indentation;
            error.message = QStringLiteral("inconsistent use of tabs and spaces in indentation");
            break;
        case Done::TooDeep:
            error.kind = TokenizeError::Kind::Indentation;
            error.message = QStringLiteral("too many levels of indentation");
            break;
        case Done::LineCont:
            error.message
                = QStringLiteral("unexpected character after line continuation character");
            break;
        default:
            error.message = QStringLiteral("unknown tokenization error");
            break;
        }
        return error;
    }
};

TokenizeResult tokenize(const QString &source)
{
    return Tokenizer::run(source);
}

} // namespace python
