#pragma once

#include <cstddef>
#include <cstdint>

// Character properties the tokenizer and the string checks need, generated from the
// interpreter's Unicode database (see tools/python_generate_unicode_tables.py).

namespace python::unicode {

struct CodeRange
{
    char32_t low;
    char32_t high;
};

extern const CodeRange XID_START[];
extern const size_t XID_START_SIZE;
extern const CodeRange XID_CONTINUE[];
extern const size_t XID_CONTINUE_SIZE;
extern const CodeRange PRINTABLE[];
extern const size_t PRINTABLE_SIZE;
extern const CodeRange UNIFIED_IDEOGRAPHS[];
extern const size_t UNIFIED_IDEOGRAPHS_SIZE;
extern const uint64_t NAME_HASHES[];
extern const size_t NAME_HASHES_SIZE;

// "_" and the letters an identifier may start with.
bool is_identifier_start(char32_t c);
bool is_identifier_continue(char32_t c);
bool is_printable(char32_t c);
// Whether `\N{name}` names a character (or an alias of one), as the interpreter decides.
bool is_character_name(const char *name, size_t length);

} // namespace python::unicode
