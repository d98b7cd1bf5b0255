#include "core/version.h"

#include <QString>

// The build passes both; a build that does not (an unusual tool compiling this file alone) still
// yields a version.
#ifndef DUVO_RELEASE_VERSION
#define DUVO_RELEASE_VERSION "0"
#endif
#ifndef DUVO_GIT_DESCRIBE
#define DUVO_GIT_DESCRIBE ""
#endif

QString duvo_version()
{
    const QString release = QStringLiteral(DUVO_RELEASE_VERSION);
    const QString described = QStringLiteral(DUVO_GIT_DESCRIBE);
    return described.isEmpty() ? release : QStringLiteral("%1 (%2)").arg(release, described);
}
