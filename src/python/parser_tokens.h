#pragma once

#include "python/lexer.h"

#include <vector>

// The tokens the parser reads, made by the tokenizing of `tokenize` in the same pass: a text is
// then read once by the tokenizer where both its tokens and its tree are wanted. They are what
// the parser's own mode of the tokenizer gives, when that mode reads the text alike (see
// Lexer::parser_reads_alike) and the text tokenizes to its end; otherwise they are not usable
// and the parser reads the text itself.

namespace python {

struct ParserTokens
{
    std::vector<detail::LexToken> tokens; // up to and with the ENDMARKER
    // The tokenizer's line and column when it stopped.
    int lineno = 0;
    int cur_col = 0;
    bool usable = false;
};

// Appends the tokens of `piece`, a stretch of the body of the definition the text of `whole` ends
// in, read alone: it begins on the line after `whole` ends, at the indentation of that body.
// `line_offset` is the number of lines before it and `offset` where it begins in the joined text.
// Gives the tokens the parser's tokenizer would give the joined text; false (and `whole` not
// usable) when the tokens do not have that shape.
bool append_body_piece(ParserTokens &whole, const ParserTokens &piece, int line_offset, int offset);

} // namespace python
