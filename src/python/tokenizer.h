#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// The tokenizer of the Python language layer. It reproduces what CPython 3.13's `tokenize`
// module yields for a text: the same kinds, the same token strings and the same positions,
// except that columns count UTF-16 code units (the editor's units) instead of code points.
//
// A leading U+FEFF (a byte-order mark kept by the file reader) is skipped as the interpreter
// skips it when it reads source bytes; columns on line 1 still count it, because the editor's
// first line holds it.

namespace python {

struct ParserTokens;

// The kinds the `tokenize` module reports (its `exact_type` refinements of OP are not kept:
// read the token's text instead).
enum class TokenKind : unsigned char {
    EndMarker,
    Name, // identifiers and keywords alike, soft keywords too
    Number,
    String,
    Newline, // end of a logical line
    Indent,
    Dedent,
    Op, // operators and delimiters; "." is one Op, "..." is one Op
    Comment,
    NL, // a line break that ends no logical line (blank line, inside brackets, after a comment)
    FStringStart,
    FStringMiddle,
    FStringEnd,
};

// The name `tokenize.tok_name` gives the kind: "NAME", "OP", "FSTRING_MIDDLE", ...
const char *token_kind_name(TokenKind kind);

struct Token
{
    TokenKind kind;
    int line; // 1-based
    int column; // 0-based, UTF-16 code units
    int end_line;
    int end_column; // one past the last unit
    // The token's string as `tokenize` gives it: usually the source slice; "" for DEDENT,
    // ENDMARKER and a NEWLINE or NL the text ends without; in an FSTRING_MIDDLE a doubled brace
    // counts once ("a{{" gives "a{"). Valid while the TokenizeResult (or a copy) lives.
    QStringView text;
};

struct TokenizeError
{
    enum class Kind : unsigned char {
        // What `tokenize` raises as TokenError: an unterminated string or triple-quoted string
        // ("EOF in multi-line string"), the end of the text inside an open bracket ("unexpected
        // EOF in multi-line statement"), f-string errors, too many nested brackets, ...
        Located,
        // What `tokenize` lets through as IndentationError or TabError: a dedent to no outer
        // level, inconsistent tabs and spaces, too many indentation levels.
        Indentation,
    };
    Kind kind;
    QString message;
    int line; // 1-based
    // For Located: the column `tokenize` puts in the TokenError's position pair, in UTF-16 units
    // (for most errors it is the interpreter's 1-based offset, for an open bracket at the end it
    // is 0). For Indentation: the interpreter's 1-based offset.
    int column;
};

// The result of one tokenization. Copies share the text the token strings point into.
class TokenizeResult
{
public:
    // Every token `tokenize` yields before it stops; the whole stream up to ENDMARKER when
    // there is no error.
    std::vector<Token> tokens;
    std::optional<TokenizeError> error;

    bool ok() const { return !error.has_value(); }

private:
    friend class Tokenizer;
    QString _source;
    std::vector<QString> _owned_texts;
};

// Tokenizes the whole text in one pass. Never throws; malformed text ends in `error`.
TokenizeResult tokenize(const QString &source);
// The same, also giving the tokens the parser reads (see parser_tokens.h).
TokenizeResult tokenize(const QString &source, ParserTokens &parser_tokens);

} // namespace python
