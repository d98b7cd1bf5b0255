#pragma once

#include "python/syntax_tree.h"

#include <QString>

#include <optional>

// The parser of the Python language layer: a hand-written recursive-descent parser for the
// whole Python 3.13 grammar. Its verdict equals CPython 3.13's `ast.parse`: a text the
// interpreter parses gives a tree, a text it rejects (the checks it makes while parsing
// included: assignment and delete targets, argument order, literals, ...) gives a syntax error
// placed as near to the interpreter's position as the parser can tell.
//
// Nesting is bounded as in the interpreter: more than 200 open brackets ("too many nested
// parentheses"), more than 100 indentation levels ("too many levels of indentation") and
// expressions nested too deeply to parse all end in a syntax error, never in a stack overflow.
// A leading U+FEFF is skipped (see tokenizer.h).

namespace python {

struct ParserTokens;

struct SyntaxError
{
    // The exception class the interpreter raises.
    enum class Kind : unsigned char { Syntax, Indentation, Tab };
    Kind kind = Kind::Syntax;
    QString message; // the interpreter's message, e.g. "'(' was never closed"
    // 1-based line and 1-based offset (UTF-16 units) of the error's start; either may be absent.
    std::optional<int> line;
    std::optional<int> offset;
    std::optional<int> end_line;
    // One past the last unit of the faulty text, 1-based; like the interpreter's it may be 0 or
    // negative when the error has no extent.
    std::optional<int> end_offset;
    // Whether the position is where the interpreter puts the mistake: always so when the error
    // was asked for with ErrorDetail::Located, and with VerdictOnly for a mistake found only after
    // the whole text was read (a tree too deep).
    bool located = true;
};

struct ParseResult
{
    SyntaxTree tree; // root() is nullptr when there is an error
    std::optional<SyntaxError> error;
    // Whether the parser read the text's last token (its end marker, or the error at which the
    // tokenizer stopped). When it did not, the tokens after the last one it read changed neither
    // the verdict nor the error, but for what the interpreter's tokenizer finds after a mistake
    // up to the end of the text: an error of its own, or the brackets still open there.
    bool reached_end = false;

    bool ok() const { return !error.has_value(); }
};

// How much a rejected text's error tells.
enum class ErrorDetail {
    // The interpreter's message and position (a second, slower pass finds them).
    Located,
    // Only that the text is rejected: the error's message and position are whatever the first
    // pass stopped at. For callers that need the verdict alone.
    VerdictOnly,
};

// Which reading of the interpreter the verdict follows.
enum class SourceReading {
    // `ast.parse` of a string: a NUL character anywhere is refused before anything is read, with
    // no position.
    String,
    // Running a file: the tokenizer reads line by line and refuses the line that holds a NUL
    // when it gets there, so a mistake on an earlier line is reported in its place.
    File,
};

// Parses a whole module. Never throws.
ParseResult parse(const QString &source, ErrorDetail detail = ErrorDetail::Located,
                  SourceReading reading = SourceReading::String);
// The same with the tokens of `source` made already (when usable; see parser_tokens.h).
ParseResult parse(const QString &source, ParserTokens &&tokens, ErrorDetail detail,
                  SourceReading reading);

} // namespace python
