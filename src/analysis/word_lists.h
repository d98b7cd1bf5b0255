#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The fixed word lists of the editor: the check, the colouring and completion share them.

// The 35 keywords, in code-point order. The soft keywords match, case, type and _ are not here.
extern const QStringList PYTHON_KEYWORDS;

// 26 common built-in names, "self" among them. Not the language's full set; the order ranks
// completion suggestions.
extern const QStringList PYTHON_BUILTINS;

// Member lists offered after "module." for a few well-known modules, in stored order.
using ModuleMembers = QPair<QString, QStringList>;
extern const QList<ModuleMembers> MODULE_ATTRS;

// The stored members of a MODULE_ATTRS module, or nullptr for any other name (case-sensitive).
const QStringList *module_members(const QString &module);
