#include "app/recent_project.h"

#include "core/file_manager.h"
#include "core/json_text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace {

const char RECENT_PROJECT_NAME[] = ".duvo_recent.json";
const QString PROJECT_MEMBER = QStringLiteral("project");
const QString FILE_MEMBER = QStringLiteral("file");
const QString FILES_MEMBER = QStringLiteral("files");

std::optional<QString> string_member(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString recent_project_file()
{
    return QDir(QDir::homePath()).filePath(RECENT_PROJECT_NAME);
}

std::optional<RememberedProject> read_recent_project()
{
    QFile file(recent_project_file());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An unusable file is left alone: nothing here ever deletes it.
    const std::optional<QJsonObject> object = parse_json_object(file.readAll());
    if (!object)
        return std::nullopt;
    const std::optional<QString> project = string_member(*object, PROJECT_MEMBER);
    if (!project)
        return std::nullopt;

    RememberedProject remembered {*project, {}, string_member(*object, FILE_MEMBER)};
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
    QList<JsonMember> members {{PROJECT_MEMBER, remembered.project}};
    if (remembered.current)
        members.append({FILE_MEMBER, *remembered.current});
    if (!remembered.files.isEmpty())
        members.append({FILES_MEMBER, QJsonArray::fromStringList(remembered.files)});
    write_file(recent_project_file(), QString::fromLatin1(json_object_text(members)));
}

void forget_recent_project()
{
    // Best effort: a file that stays behind only brings the project back at the next start.
    QFile::remove(recent_project_file());
}
