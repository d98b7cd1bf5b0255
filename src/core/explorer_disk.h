#pragma once

#include <QString>
#include <optional>

// The disk changes behind the explorer's context menu. Each returns the system's description of
// the failure, or nothing when the change was made. None of them ever replaces or empties an
// existing entry, and none follows a symbolic link into its target.
namespace explorer_disk {

// True when any entry is at the path, a dangling symbolic link included.
bool entry_exists(const QString &path);

// Creates an empty file; fails when any entry already has the path.
std::optional<QString> create_empty_file(const QString &path);

// Creates the folder and any missing folders above it; fails when the folder already exists.
std::optional<QString> create_folders(const QString &path);

// Renames a file or a whole folder. Fails when another entry has the new path, even an empty
// folder that a plain rename would silently replace. Renaming an entry onto itself (the same
// path, or a change of letter case on a file system that ignores case) succeeds.
std::optional<QString> rename_no_replace(const QString &from, const QString &to);

// Removes a file, a symbolic link to a file, or a folder with everything in it. A symbolic link
// to a folder is refused: neither the link nor its target is touched. Links inside a folder are
// removed as links.
std::optional<QString> remove_entry(const QString &path);

} // namespace explorer_disk
