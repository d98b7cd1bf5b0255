#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The remembered project, ~/.duvo_recent.json: the folder, the open files in tab order, the
// current one and the breakpoints of the open files. The file reads
// {"project": …, "file": …, "files": […], "breakpoints": {file: [line, …]}}: "file" is the
// current tab, so a reader that knows only "file" still finds it, and a file without "files" opens
// that one; readers that know nothing of "breakpoints" pass it over.
struct RememberedProject
{
    QString project;
    QStringList files;
    std::optional<QString> current;
    // Lines (1-based) by file; files without breakpoints are left out.
    QMap<QString, QList<int>> breakpoints;
};

// Looked up on every call, so a changed HOME (as in the tests) is honoured.
QString recent_project_file();

// Absent when the file is missing, unreadable or holds no project folder name.
std::optional<RememberedProject> read_recent_project();
// Replaces the file; best effort, a failure is silent.
void write_recent_project(const RememberedProject &remembered);
void forget_recent_project();
