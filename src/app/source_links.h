#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A place in a source file that a line of output names: a traceback's `File "PATH", line N` or a
// compiler's, grep -n's or pytest's `PATH:N:`. Such lines become links in the output views.
struct SourceLink
{
    // The part of the line shown as the link: from "File" to the line number, or "PATH:N".
    qsizetype start = 0;
    qsizetype length = 0;
    // As the line has it: absolute, or relative to the folder the program ran in.
    QString path;
    int line = 0;

    bool operator==(const SourceLink &) const = default;
};

// Which forms a view turns into links.
enum SourceLinkForm {
    TRACEBACK_FRAME = 0x1,
    FILE_LOCATION = 0x2,
};

// The first link of one line of output (no line break in it) in one of `forms`.
std::optional<SourceLink> find_source_link(QStringView line, int forms);

// The path of a link made absolute and clean, a relative one taken from `base_folder`.
QString link_target(const QString &path, const QString &base_folder);
