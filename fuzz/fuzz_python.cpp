// Feeds arbitrary text to the tokenizer and the parser. Neither may crash, hang, leak or read
// out of bounds, whatever the input; every tree they return must be walkable.
#include "python/parser.h"
#include "python/tokenizer.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte chooses how the rest becomes text: as UTF-8 (what the editor reads) or as
    // raw UTF-16, which also reaches lone surrogates.
    if (size == 0)
        return 0;
    QString text;
    if (data[0] & 1) {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    } else {
        text = QString(reinterpret_cast<const QChar *>(data + 1), qsizetype((size - 1) / 2));
    }
    python::TokenizeResult tokens = python::tokenize(text);
    for (const python::Token &token : tokens.tokens) {
        if (token.line < 1 || token.column < 0 || token.end_line < token.line
            || (token.end_line == token.line && token.end_column < token.column))
            __builtin_trap();
    }
    python::ParseResult result = python::parse(text);
    if (result.ok() == (result.tree.root() == nullptr))
        __builtin_trap();
    if (result.ok()) {
        for (const python::Node *node : python::breadth_first(result.tree.root())) {
            if (node->kind == python::NodeKind::Name && node->name.isEmpty())
                __builtin_trap();
        }
    }
    return 0;
}
