#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The coding declaration of a Python file as the interpreter takes it when it runs the file: a
// comment on line 1 or 2 naming an encoding ("# -*- coding: latin-1 -*-"). The editor keeps
// files as UTF-8, so only a declaration the interpreter refuses matters: a name it knows no text
// codec by, or, after a byte-order mark, any name but UTF-8.

namespace python {

struct CodingProblem
{
    int line; // 1-based
    // The declared name within its line: 0-based, the end one past, in UTF-16 units (a byte-order
    // mark on line 1 counts, as the editor's line holds it).
    int column;
    int end_column;
    QString
        message; // the interpreter's: "encoding problem: uft-8", "encoding problem: utf8 with BOM"
};

// The declaration of `text` (the whole file, a leading U+FEFF as its byte-order mark) that keeps
// the interpreter from running it, or nothing.
std::optional<CodingProblem> coding_problem(QStringView text);

// Whether a declared name (as the declaration spells it) names a text codec the interpreter
// has: its codec lookup, spelling rules included ("UTF_8", "latin.1" and "ISO-8859-1" all do).
bool is_text_codec(QStringView name);

} // namespace python
