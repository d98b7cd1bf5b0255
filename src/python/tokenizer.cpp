/*
 * Turns the raw tokens of the lexer into the stream `tokenize` yields and, on request, into a
 * second list for the parser. Both `tokenize` overloads go through one loop over Lexer::next,
 * which ends at ENDMARKER or at the first error and keeps the tokens read before it. Token texts
 * are views into the source text the result holds. `append_body_piece` works on finished parser
 * lists: it joins the list of a separately tokenized piece onto another, moving lines and offsets
 * instead of reading the whole text again.
 */
#include "python/tokenizer.h"

#include "python/lexer.h"
#include "python/parser_tokens.h"

namespace python {

using detail::Done;
using detail::LexToken;
using detail::Tok;

const char *token_kind_name(TokenKind kind)
{
    // Indexed by the enum's value, so the order must follow TokenKind. The assertion below catches
    // a missing name, not two that are swapped.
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
    // Looks for the phrase anywhere in the message, so text around it, such as a line number, is
    // dropped with it.
    if (message.contains(QLatin1String("unterminated triple-quoted string literal")))
        return QStringLiteral("EOF in multi-line string");
    return message;
}

} // namespace

class Tokenizer
{
public:
    static TokenizeResult run(const QString &source, ParserTokens *parser_tokens)
    {
        TokenizeResult result;
        result._source = source;
        detail::Lexer lexer(source, true);
        // Taken from the result's own QString, which keeps the buffer alive for the token views.
        // Copies of the result share that buffer.
        const char16_t *text = reinterpret_cast<const char16_t *>(result._source.utf16());
        // A line break the lexer adds at the end has no text behind it, so its start equals the
        // size of the source. For `x = 1` without a break that is 5, and the NEWLINE found there
        // keeps an empty text. With no added break this is -1.
        const int implicit_newline_at = lexer.implicit_newline() ? int(source.size()) : -1;
        result.tokens.reserve(size_t(source.size() / 4) + 16);
        if (parser_tokens) {
            parser_tokens->tokens.clear();
            parser_tokens->tokens.reserve(size_t(source.size() / 5) + 16);
        }
        LexToken raw;
        int comment_start = -1;
        int comment_col = -1;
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
                // One unit is added whatever the break is: a raw end column of 5 becomes 6 for
                // `\n`, for `\r\n` and for an added break alike.
                token.end_column++;
            } else if (type == Tok::NL) {
                if (raw.start != implicit_newline_at)
                    token.text = QStringView(text + raw.start, raw.end - raw.start);
            } else if (raw.start >= 0 && raw.end > raw.start) {
                token.text = QStringView(text + raw.start, raw.end - raw.start);
            }
            result.tokens.push_back(token);
            if (parser_tokens && type != Tok::COMMENT && type != Tok::NL) {
                // Built from `raw`, not `token`, so the places given above to trailing tokens and
                // to the end of a NEWLINE do not reach the parser's list.
                parser_tokens->tokens.push_back(parser_token(raw));
                // The parser's tokenizer skips a comment as part of the line break after it.
                if (type == Tok::NEWLINE && comment_start >= 0) {
                    // In `x = 1  # note` the comment starts at 7 and the line break at 13; the
                    // parser's NEWLINE then starts at 7.
                    parser_tokens->tokens.back().start = comment_start;
                    parser_tokens->tokens.back().col = comment_col;
                }
            }
            // Kept for one round only, so a comment counts just for the token directly after it.
            comment_start = type == Tok::COMMENT ? raw.start : -1;
            comment_col = raw.col;
            if (type == Tok::ENDMARKER)
                break;
        }
        if (parser_tokens) {
            parser_tokens->lineno = lexer.lineno();
            parser_tokens->cur_col = lexer.cur_col();
            // The list is usable only if the text had no error and the lexer reports that the
            // parser's mode reads it alike. Otherwise it is left empty.
            parser_tokens->usable = result.ok() && lexer.parser_reads_alike();
            if (!parser_tokens->usable)
                parser_tokens->tokens.clear();
        }
        return result;
    }

private:
    // The token as the parser's mode makes it: its indents and dedents have no place, and a
    // token ends where the tokenizer has read to.
    static LexToken parser_token(LexToken token)
    {
        if (token.type == Tok::INDENT || token.type == Tok::DEDENT) {
            // -1 marks a token without a place; `append_body_piece` tests for it before it moves
            // offsets.
            token.start = token.end = -1;
            token.col = token.end_col = -1;
        } else if (token.start >= 0) {
            token.end_col = token.after_col;
        }
        return token;
    }

    static TokenizeError error_of(const detail::Lexer &lexer)
    {
        TokenizeError error;
        error.kind = TokenizeError::Kind::Located;
        error.line = lexer.lineno();
        // An error the lexer raised brings its own message, line and offset, so it goes before the
        // stop codes, which only have the lexer's current position.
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
    return Tokenizer::run(source, nullptr);
}

TokenizeResult tokenize(const QString &source, ParserTokens &parser_tokens)
{
    return Tokenizer::run(source, &parser_tokens);
}

// Continues `whole` with the tokens of a text that begins inside its last open body. `line_offset`
// is added to lines and `offset` to source positions; columns stay, so the piece has to begin at
// the start of a line. On failure `whole` is emptied and marked unusable.
bool append_body_piece(ParserTokens &whole, const ParserTokens &piece, int line_offset, int offset)
{
    std::vector<LexToken> &tokens = whole.tokens;
    const auto fail = [&whole] {
        whole.usable = false;
        whole.tokens.clear();
        return false;
    };
    if (!whole.usable || !piece.usable || tokens.empty() || tokens.back().type != Tok::ENDMARKER
        || piece.tokens.empty() || piece.tokens.front().type != Tok::INDENT)
        return fail();
    // The dedents the text of `whole` ends in were made at its end; read on, the line the piece
    // begins on closes all of those blocks but the body's.
    tokens.pop_back();
    // Counts the blocks still open where the text of `whole` ended. If a method ends a class body
    // there are two: the method's block is closed again below, and the class body stays open for
    // the piece.
    int closed = 0;
    while (!tokens.empty() && tokens.back().type == Tok::DEDENT) {
        tokens.pop_back();
        ++closed;
    }
    if (closed == 0)
        return fail();
    // The piece's indent stands where those dedents are made: on its first line, after its
    // indentation.
    LexToken dedent = piece.tokens.front();
    dedent.type = Tok::DEDENT;
    dedent.line += line_offset;
    dedent.end_line += line_offset;
    // With `closed` at 1 nothing is inserted, as the body itself was the only open block.
    tokens.insert(tokens.end(), size_t(closed - 1), dedent);
    // Starts at 1 because the body's INDENT is already in `whole`; a second one would open a block
    // too many. The piece's own closing DEDENT ends the body.
    for (size_t i = 1; i < piece.tokens.size(); ++i) {
        LexToken token = piece.tokens[i];
        token.line += line_offset;
        token.end_line += line_offset;
        if (token.start >= 0) {
            token.start += offset;
            token.end += offset;
        }
        tokens.push_back(token);
    }
    // The joined list ends where the piece ends, with the piece's ENDMARKER last, so another piece
    // can be joined in the same way.
    whole.lineno = piece.lineno + line_offset;
    whole.cur_col = piece.cur_col;
    return true;
}

} // namespace python
