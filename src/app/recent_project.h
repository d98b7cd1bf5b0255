#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The remembered project, ~/.duvo_recent.json: the folder, the open files in tab order and the
// current one. The file reads {"project": …, "file": …, "files": […]}: "file" is the current tab,
// so a reader that knows only "file" still finds it, and a file without "files" opens that one.
struct RememberedProject
{
    QString project;
    QStringList files;
    std::optional<QString> current;
};

// Looked up on every call, so a changed HOME (as in the tests) is honoured.
QString recent_project_file();

// Absent when the file is missing, unreadable or holds no project folder name.
std::optional<RememberedProject> read_recent_project();
// Replaces the file; best effort, a failure is silent.
void write_recent_project(const RememberedProject &remembered);
void forget_recent_project();
