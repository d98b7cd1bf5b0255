#pragma once

#include "analysis/check.h"
#include "analysis/check_units.h"
#include "analysis/messages.h"
#include "analysis/warnings.h"
#include "analysis/word_lists.h"
#include "python/closest_match.h"

#include <QStringList>

#include <memory>
#include <vector>

// What a Checker keeps between checks: the chunks of the last text and what it learnt about
// names. check_cache.cpp keeps the chunks up to date with the text, check.cpp puts their
// findings together into the result.

namespace analysis::checking {

// What a name's closest fixed word is, learnt once per name and kept for later checks: typing
// one character changes the text, not the names it uses.
class Verdicts
{
public:
    explicit Verdicts(const QStringList &candidates) : _candidates(candidates) { }
    bool has_match(const NameTable &names, int id)
    {
        if (size_t(id) >= _known.size())
            _known.resize(size_t(names.size()), UNKNOWN);
        unsigned char &known = _known[size_t(id)];
        if (known == UNKNOWN)
            known = closest_match(names.name(id), _candidates) ? MATCH : NO_MATCH;
        return known == MATCH;
    }
    void clear() { _known.clear(); }

private:
    enum : unsigned char { UNKNOWN, NO_MATCH, MATCH };
    const QStringList &_candidates;
    std::vector<unsigned char> _known;
};

// Chunks kept with the text they were cut from and where each began in it.
struct Pieces
{
    QString text;
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<qsizetype> starts;
    void clear()
    {
        text.clear();
        chunks.clear();
        starts.clear();
    }
};

} // namespace analysis::checking

namespace analysis {

struct Checker::State
{
    using Chunk = checking::Chunk;
    using Verdicts = checking::Verdicts;

    explicit State(CheckMode m) : mode(m) { reset_names(); }

    CheckMode mode;
    bool has_text = false;
    QString text;

    // The chunks of the text in order, where each begins and its first line (0-based).
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<qsizetype> starts;
    std::vector<int> first_lines;
    // Whether the chunks were cut at statements (false: one chunk holds the whole text).
    bool split = false;
    // The chunks that an edit last swallowed into one running on to the end of the text (an
    // open bracket or string), with the text they were cut from: the edit that closes it takes
    // up again those that stand in the unchanged end, instead of reading the rest anew.
    using Swallowed = checking::Pieces;
    Swallowed swallowed;
    // The units of the text after a bracket left open where nothing read before stood after it
    // (a text first checked with the bracket open): read once, with the text they were cut from,
    // so that the keys after it put the unit that runs on to the end together from them.
    Swallowed after_bracket;

    // Learnt about names, kept from check to check.
    NameTable names;
    Verdicts close_to_keyword {PYTHON_KEYWORDS};
    Verdicts close_to_builtin {PYTHON_BUILTINS};

    // Summed over the chunks, kept up to date as chunks come and go.
    std::vector<int> uses; // NAME tokens per name
    std::vector<int> binding_chunks; // per name, the chunks whose tree binds it
    std::vector<int> assigning_chunks; // per name, the chunks that assign to it
    int star_import_chunks = 0;
    int future_annotation_chunks = 0;

    WarningJoin warning_join;
    bool in_package = false;
    // Where the last check found the import that postpones annotations (the start of its
    // chunk), -1 for nowhere: chunks read again after an edit are read with that postponement.
    qsizetype postponing_chunk = -1;

    CheckResult result;
    bool ranked = false;
    const checking::Definition *ranked_scope = nullptr;

    void reset_names();
    void read(const QString &previous_text);
    void read_whole();
    qsizetype read_in_parallel(std::vector<std::unique_ptr<Chunk>> &fresh);
    void finish_chunk(Chunk &chunk);
    std::vector<int> numbers_of(const NameTable &local);
    void count(const Chunk &chunk, int sign);
    void place_chunks();
    void combine();
    void add_warnings();
    Postponement postponement_at(qsizetype pos) const
    {
        return {postponing_chunk >= 0 && postponing_chunk < pos, postponing_chunk >= 0};
    }
    void locate_syntax_error();
    std::vector<LineAnchor> line_anchors() const;
    bool is_known(int id) const
    {
        return checking::is_fixed_word(id)
            || (size_t(id) < binding_chunks.size() && binding_chunks[size_t(id)] > 0);
    }
    bool is_assigned(int id) const
    {
        return size_t(id) < assigning_chunks.size() && assigning_chunks[size_t(id)] > 0;
    }
    void rank(int cursor_line);
};

} // namespace analysis
