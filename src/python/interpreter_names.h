#pragma once

#include <cstddef>

// Names the interpreter knows, taken from CPython 3.13 by
// tools/python_generate_interpreter_names.py: its built-ins and its text codecs.

namespace python {

// Every name of the `builtins` module a running program sees, in code-point order.
extern const char *const BUILTIN_NAMES[];
extern const size_t BUILTIN_NAME_COUNT;

// The codec aliases of the `encodings` package (normalised spelling to module), by alias.
struct CodecAlias
{
    const char *alias;
    const char *module;
};
extern const CodecAlias CODEC_ALIASES[];
extern const size_t CODEC_ALIAS_COUNT;

// The modules of the `encodings` package that import: the text codecs, and the others (codecs
// of bytes to bytes, and modules that are no codec). Each list in code-point order.
extern const char *const TEXT_CODEC_MODULES[];
extern const size_t TEXT_CODEC_MODULE_COUNT;
extern const char *const OTHER_CODEC_MODULES[];
extern const size_t OTHER_CODEC_MODULE_COUNT;

} // namespace python
