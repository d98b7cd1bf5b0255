#pragma once

#include <QStringView>

// Where the live check may cut a text into chunks that it reads one by one. A chunk holds whole
// top-level statements: it begins at the start of the text or at a line whose first character
// begins a statement at column 0, and the tokenizer is in its starting state there (no open
// bracket or string, no line continuation), so reading a chunk alone gives the tokens and the
// tree it has inside the whole text.

namespace analysis::chunks {

// Whether a chunk may begin at `pos`: it is the start of a line (just after a '\n'), the line
// begins with a character that can begin a statement, and not with a clause that continues the
// statement above (else, elif, except, finally). The text before must still be checked: it has
// to read cleanly, and a decorator there binds the statement at `pos`.
bool may_begin_at(QStringView text, qsizetype pos);

// Whether the line at `pos` is a decorator: the statement it belongs to begins on a later line.
bool is_decorator_line(QStringView text, qsizetype pos);

// The first line start after the line holding `from` where a chunk may begin, or the text's
// size when there is none.
qsizetype next_chunk_start(QStringView text, qsizetype from);

// Where the body of the last top-level statement of a chunk may be cut into units that are read
// one by one: when that statement is a class or function definition whose body begins on a line
// of its own, the indentation of the body's lines and the start of the line after its first one.
// The indentation is empty when there is no such body. Only a guess from the text: the tokens of
// the units must still show the body where the guess puts it.
struct Body
{
    QStringView indentation;
    qsizetype from = 0;
};
Body body_of_last_definition(QStringView chunk);

// The first line start after the line holding `from` whose line holds exactly `indentation` and
// then begins a statement that no clause of the one above continues, or the text's size.
qsizetype next_body_cut(QStringView text, qsizetype from, QStringView indentation);

// Whether the text ends in a backslash and a line break: its last line goes on in the next.
bool ends_in_continuation(QStringView text);

// The length of the longest common beginning of `a` and `b`.
qsizetype common_prefix(QStringView a, QStringView b);
// The length of the longest common ending of `a` and `b`, at most `limit`.
qsizetype common_suffix(QStringView a, QStringView b, qsizetype limit);

int count_line_breaks(QStringView text);

} // namespace analysis::chunks
