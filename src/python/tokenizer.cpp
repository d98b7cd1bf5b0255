#include "python/tokenizer.h"

namespace python {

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

class Tokenizer
{
public:
    static TokenizeResult run(const QString &source)
    {
        TokenizeResult result;
        result._source = source;
        int lines = int(source.count(u'\n')) + 1;
        result.tokens.push_back({TokenKind::EndMarker, lines, 0, lines, 0, {}});
        return result;
    }
};

TokenizeResult tokenize(const QString &source)
{
    return Tokenizer::run(source);
}

} // namespace python
