#pragma once

#include <QString>

// Title of every message box, and the suffix of the window title.
inline const QString APP_NAME = QStringLiteral("Duvo");
