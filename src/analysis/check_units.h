#pragma once

#include "analysis/name_table.h"
#include "analysis/scopes.h"
#include "analysis/word_lists.h"
#include "python/parser.h"
#include "python/tokenizer.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What the live check learns from the pieces of a text it reads one by one: the units that the
// tokenizer and the parser read alone and the chunks of whole top-level statements they make up.
// Shared by the passes that fill them (check_passes.h), the cache that keeps them from one check
// to the next (check_state.h) and the putting together of the result (check.cpp).

namespace analysis::checking {

NameTable table_of_fixed_words();

// The fixed words take the first numbers of every name table, so membership is a range test:
// the keywords, the common built-ins of completion, then the rest of the interpreter's
// built-ins. (Counted on first use: the word lists are built during static initialisation too.)
inline int first_builtin()
{
    static const int first = int(PYTHON_KEYWORDS.size());
    return first;
}

inline int builtin_end()
{
    static const int end = first_builtin() + int(PYTHON_BUILTINS.size());
    return end;
}

inline int fixed_word_end()
{
    static const int end = table_of_fixed_words().size();
    return end;
}

// A keyword or a name the interpreter has built in: never a misspelt keyword or built-in.
inline bool is_fixed_word(int id)
{
    return id < fixed_word_end();
}

// A long session meets many names; past this many the table starts afresh.
inline constexpr int NAME_TABLE_LIMIT = 1 << 20;

// Chunks shorter than this are joined with the statements after them: reading a chunk costs a
// little on its own, and a keystroke reads its chunk again, so a few thousand characters keep
// both small.
inline constexpr qsizetype MIN_CHUNK_SIZE = 4096;

// A unit put together from pieces (see run_on_to_end) nests its brackets no deeper than this,
// far from the 200 open brackets at which the tokenizer stops.
inline constexpr int JOINED_BRACKET_LIMIT = 100;

// A text at least this long is read on several threads when nothing of it is known yet.
inline constexpr qsizetype PARALLEL_READ_SIZE = 8 * MIN_CHUNK_SIZE;
// At most this many threads, and never more than the machine has: beyond about twelve the
// pieces of a large file get too small to gain from another.
inline constexpr size_t MAX_THREADS = 12;

// A name token the name pass may report: not after ".", not a fixed word, not a keyword
// argument's name. Whether the file defines it is known only once every chunk is read.
struct NameCandidate
{
    int line; // within the chunk
    int start, end;
    int id;
    // Inside an annotation, which "from __future__ import annotations" leaves unevaluated.
    bool in_annotation = false;
};

// A loaded name node whose identifier is no slice of the text (the interpreter normalised it).
struct TreeName
{
    int depth; // in the chunk's tree, which has the depths of the whole tree
    int line; // within the chunk
    int start, end;
    int id;
    bool in_annotation = false;
};

// A stretch of a chunk that the tokenizer and the parser read on its own: the whole chunk, or,
// in the body of a long definition, a run of the body's statements. What it holds depends on its
// text alone, so a unit whose text did not change is kept when the chunk around it is read
// again: a keystroke in one method of a long class reads that method again, not the class.
// Lines are counted from the unit's start.
struct Unit
{
    int line_breaks = 0;
    bool tokens_ok = false;
    // Whether a unit may follow: the unit read cleanly to its end.
    bool clean = false;
    // Whether the text ended inside an open bracket, outside any string: only a closing bracket
    // that matches no opening one after it could end the statement, and text read cleanly on its
    // own has none, so such a unit mostly reads on to the end of the text.
    bool ends_in_open_bracket = false;
    // How the brackets go: how many are open at the end, the most open at once, and whether a
    // closing one came with none open (the module's tokenizer lets it through; inside an outer
    // bracket it would close that one).
    int open_brackets = 0;
    int deepest_brackets = 0;
    bool closes_unopened = false;
    // Whether the last statement has not met its first name yet: the tokens after the unit
    // would give it.
    bool awaits_statement_start = false;
    // Whether a NAME "import" stands among the tokens.
    bool holds_import = false;
    // The first name of the last statement when a "." follows it and no "import" does up to the
    // end of the tokens, which end inside a bracket: had an "import" followed after the end, the
    // name would be a statement start.
    std::optional<NameCandidate> start_if_import_follows;
    std::optional<python::TokenizeError> token_error;
    // Begins indented, inside a body: the parser reads it under a stand-in header.
    bool in_body = false;
    // Whether the tokens show what the cutting assumed. For a unit at the top level: the
    // indentation of the definition body its last statement opens and leaves open, or empty.
    // For a unit in a body: the indentation it begins with, and whether it leaves the body.
    QString open_body;
    QString first_indentation;
    bool leaves_body = false;
    // Whether the parser's search for the place of a later mistake would read this unit again
    // (see the parser's second pass): a name `match`, `print` or `exec` before an operand, a
    // lambda beside an f-string.
    bool reread_by_error_search = false;
    enum class Verdict : unsigned char { Unknown, Parses, Fails };
    Verdict verdict = Verdict::Unknown;
    // When it fails and the parser reading it alone (under the stand-in header in a body) already
    // placed the mistake as the interpreter does: that error, so a text of this one unit is not
    // read again to place it.
    std::optional<python::SyntaxError> located_error;
    // Whether the statement starts hold only words close to a keyword and the name candidates
    // only names close to a built-in, in the checker's numbers.
    bool judged = false;
    std::vector<int> name_ids; // the name of each NAME token
    std::vector<NameCandidate> name_candidates;
    // The names that begin a statement, are no fixed word and are not followed by what only a
    // name can be followed by; once judged, only those close to a keyword stay. Whether the
    // file uses such a word as a name is known only once every chunk is read.
    std::vector<NameCandidate> statement_starts;
    // Each name assigned to at the statement level ("name =", "name +="), once: the tokens
    // show it to be a name even where the text does not parse.
    std::vector<int> assigned;
    // For a unit that runs on from an open bracket to the end of the text and was put together
    // from its beginning and the units after it (see run_on_to_end): where those units begin,
    // from the unit's start, when each of them parses on its own; 0 otherwise. Inside the
    // bracket they close every bracket they open and hold nothing the parser's tokenizer stops
    // at, so a parse that stops before reaching that place reads no differently for the text
    // after it.
    qsizetype parsed_rest_from = 0;
};

// A function or class definition of a chunk: its lines, and each name defined inside it (its
// own name included) once, which completion ranks first when the cursor is there.
struct Definition
{
    int line = 0;
    int end_line = 0;
    std::vector<int> names;
};

// What the check learnt from one chunk read alone. Lines are counted from the chunk's start.
struct Chunk
{
    QString source;
    int line_breaks = 0;

    // The units in order, where each begins in the source and its first line (0-based).
    std::vector<std::shared_ptr<Unit>> units;
    std::vector<qsizetype> unit_starts;
    std::vector<int> unit_lines;
    // Whether the text after this chunk may begin a new one: the chunk read cleanly.
    bool clean = false;
    bool tokens_ok = false;
    // Whether every unit parses, and so the chunk.
    bool parses = false;
    // The chunk's own numbers of its names, until they are mapped onto the checker's (only for
    // chunks read on other threads).
    std::unique_ptr<NameTable> local_names;

    // The tree is not kept: what later checks need of it is below, and the rare check that
    // needs more parses the chunk again.

    // The name candidates of the units, judged by the tree: those in parts the interpreter never
    // evaluates left out, those in annotations marked; only names close to a built-in stay.
    std::vector<NameCandidate> name_candidates;
    std::vector<Definition> definitions; // in visiting order
    std::vector<int> defined; // each defined name once
    // Each name the tree binds once: the defined names, exception and match captures, type
    // parameters, global and nonlocal names.
    std::vector<int> bound;
    bool star_import = false; // "from m import *": which names exist cannot be known
    bool future_annotations = false; // "from __future__ import annotations"
    std::vector<TreeName> tree_names; // in visiting order
    ScopeFacts scopes;

    const Unit &last_unit() const { return *units.back(); }
};

} // namespace analysis::checking
