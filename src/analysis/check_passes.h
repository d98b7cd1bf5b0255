#pragma once

#include "analysis/check_units.h"

#include <QString>
#include <QStringView>

#include <memory>

// The passes of the live check over one piece of the text: the token pass of a unit (names,
// statement starts, the names the name pass may report) and the tree pass of a chunk (whether it
// parses, the names it binds, its scopes). Each touches nothing shared but the name table it is
// given, so pieces can be read on several threads at once.

namespace analysis::checking {

// Tokenizes a unit and reads what its tokens tell. Touches nothing shared but `names`. With
// `parser_tokens`, also gives the tokens the parser reads from the unit's text alone.
std::shared_ptr<Unit> read_unit(const QString &source, bool in_body, NameTable &names,
                                python::ParserTokens *parser_tokens = nullptr);

// The unit that reads from where `head` begins to the end of the text, where `head` (`head_size`
// characters) ends inside an open bracket and `rest`, the units that read cleanly before, stand
// after it up to the end: put together from what they hold instead of tokenizing them again.
// Inside the bracket their lines are lines of one expression, so they begin no statement and
// assign nothing; only their names, their lines and the brackets they open count. The name
// candidates and the error search's flag stay the head's: a unit ending inside a bracket never
// parses, and it is the last of its text. nullptr when the pieces cannot show what tokenizing it
// all would give: a unit of the rest did not read cleanly or closes a bracket it did not open,
// the brackets nest deep, or the last statement of the head has not met its first name yet.
std::shared_ptr<Unit> run_on_to_end(const Unit &head, qsizetype head_size,
                                    const std::vector<const Unit *> &rest,
                                    bool text_ends_in_line_break);
// Whether run_on_to_end may put a unit together from `head`, whatever follows it.
bool may_run_on(const Unit &head);

// Reads `source`, which begins a line that begins no string, as a unit of a text inside an
// open bracket: its tokens, and whether it parses alone (under the stand-in header when it
// begins indented). Touches nothing shared but `names`.
std::shared_ptr<Unit> read_settled_unit(const QString &source, NameTable &names);

// Finds which units parse and, when all do, reads what the passes need from the chunk's tree.
// A chunk none of whose units is known yet is parsed whole first, as it mostly parses; a chunk
// read again parses only its new units, and the whole only when they all parse. False when the
// units disagree with the whole chunk, which is then to be read as one unit. Touches nothing
// shared but `names`; the tree is walked on the thread that built it, while it is still in that
// processor's cache. `postponed`: the best guess whether annotations are postponed there (see
// add_warnings). `whole`: the parse of the whole source (VerdictOnly, as a file), when it was
// made already while the chunk was tokenized; used only for a chunk none of whose units is known.
bool read_chunk(Chunk &chunk, NameTable &names, Postponement postponed = {},
                python::ParseResult *whole = nullptr);

// `source` under the stand-in header when it is a body's.
QString standing_alone(QStringView source, bool in_body);

} // namespace analysis::checking
