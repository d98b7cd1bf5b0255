#include "app/recent_project.h"

#include "core/file_manager.h"
#include "core/json_text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <climits>
#include <cmath>

namespace {

const char RECENT_PROJECT_NAME[] = ".duvo_recent.json";
const QString PROJECT_MEMBER = QStringLiteral("project");
const QString FILE_MEMBER = QStringLiteral("file");
const QString FILES_MEMBER = QStringLiteral("files");
const QString BREAKPOINTS_MEMBER = QStringLiteral("breakpoints");

std::optional<QString> string_member(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Only positive whole numbers count as lines; anything else in the member is passed over.
QMap<QString, QList<int>> breakpoints_member(const QJsonObject &object)
{
    QMap<QString, QList<int>> breakpoints;
    const QJsonObject files = object.value(BREAKPOINTS_MEMBER).toObject();
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        QList<int> lines;
        for (const QJsonValue &entry : it.value().toArray()) {
            const double line = entry.toDouble(0.0);
            if (line >= 1.0 && line <= double(INT_MAX) && line == std::floor(line))
                lines.append(int(line));
        }
        if (!it.key().isEmpty() && !lines.isEmpty())
            breakpoints.insert(it.key(), lines);
    }
    return breakpoints;
}

} // namespace

QString recent_project_file()
{
    return QDir(QDir::homePath()).filePath(RECENT_PROJECT_NAME);
}

std::optional<RememberedProject> read_recent_project()
{
    // Only a regular file of a few megabytes: a pipe or a device there must not hang the start.
    // An unusable file is left alone: nothing here ever deletes it.
    const std::optional<QJsonObject> object = read_side_file_object(recent_project_file());
    if (!object)
        return std::nullopt;
    const std::optional<QString> project = string_member(*object, PROJECT_MEMBER);
    if (!project)
        return std::nullopt;

    RememberedProject remembered {
        *project, {}, string_member(*object, FILE_MEMBER), breakpoints_member(*object)};
    for (const QJsonValue &entry : object->value(FILES_MEMBER).toArray()) {
        if (entry.isString() && !entry.toString().isEmpty())
            remembered.files.append(entry.toString());
    }
    if (remembered.current && !remembered.files.contains(*remembered.current))
        remembered.files.append(*remembered.current);
    return remembered;
}

void write_recent_project(const RememberedProject &remembered)
{
    QList<JsonTextMember> members {{PROJECT_MEMBER, json_value_text(remembered.project)}};
    if (remembered.current)
        members.append({FILE_MEMBER, json_value_text(*remembered.current)});
    if (!remembered.files.isEmpty())
        members.append(
            {FILES_MEMBER, json_value_text(QJsonArray::fromStringList(remembered.files))});
    // In the order of the file names, so the same breakpoints always read the same.
    QList<JsonTextMember> breakpoints;
    for (auto it = remembered.breakpoints.constBegin(); it != remembered.breakpoints.constEnd();
         ++it) {
        if (!it.value().isEmpty())
            breakpoints.append({it.key(), json_integers_text(it.value())});
    }
    if (!breakpoints.isEmpty())
        members.append({BREAKPOINTS_MEMBER, json_object_of_texts(breakpoints)});
    write_file(recent_project_file(), QString::fromLatin1(json_object_of_texts(members)));
}

void forget_recent_project()
{
    // Best effort: a file that stays behind only brings the project back at the next start.
    QFile::remove(recent_project_file());
}
