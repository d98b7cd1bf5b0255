#pragma once

class QString;

// Whether the folder lies inside a git working copy: it or one of its parents holds a `.git`
// folder, or a `.git` file pointing elsewhere as linked worktrees and submodules have. A copy of
// the program installed by a package manager answers no, so "git pull" cannot update it.
bool is_git_working_copy(const QString &folder);
