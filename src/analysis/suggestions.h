#pragma once

#include <QStringList>
#include <QStringView>

#include <vector>

// The ranked completion list: the names the file defines, then the common built-ins the file
// uses, then the ones it does not, then the keywords.

namespace analysis {

// The length of the ranked list: long enough for a file's own names, short enough to scan.
inline constexpr int MAX_SUGGESTIONS = 60;

struct DefinedName
{
    QStringView name;
    bool in_scope = false; // defined inside the definition around the cursor
    int uses = 0; // NAME tokens with this text
};

// The ranking key of a defined name: the enclosing definition's names first, then the most used,
// then code-point order.
struct DefinedKey
{
    int scope_rank;
    int minus_uses;
    QStringView name;
};
DefinedKey defined_key(const DefinedName &name);
bool operator<(const DefinedKey &a, const DefinedKey &b);

// The list as the pop-up offers it, at most MAX_SUGGESTIONS entries, each once. `defined` holds
// every defined name once; `builtin_uses` the uses of each PYTHON_BUILTINS member, in list order.
QStringList rank_suggestions(std::vector<DefinedName> defined,
                             const std::vector<int> &builtin_uses);

// What the pop-up offers when ranking is impossible: the keywords, the built-ins and the defined
// names together, in code-point order, without the cap.
QStringList fallback_suggestions(const std::vector<QStringView> &defined);

} // namespace analysis
