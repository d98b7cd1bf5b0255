#include "ui/window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#ifdef Q_OS_WIN
#include <shobjidl.h>
#endif

namespace {

const char ICON_RESOURCE[] = ":/assets/logo.png";
const char ICON_BESIDE_PROGRAM[] = "assets/logo.png";

// Groups Duvo's windows under its own taskbar button and icon instead of its host process's.
void set_windows_app_id()
{
#ifdef Q_OS_WIN
    SetCurrentProcessExplicitAppUserModelID(L"org.duvo.Duvo");
#endif
}

QIcon application_icon()
{
    if (QFile::exists(ICON_RESOURCE))
        return QIcon(ICON_RESOURCE);
    return QIcon(QDir(QCoreApplication::applicationDirPath()).filePath(ICON_BESIDE_PROGRAM));
}

} // namespace

int main(int argc, char *argv[])
{
    set_windows_app_id();
    QApplication app(argc, argv);
    app.setWindowIcon(application_icon());
    app.setStyleSheet(DARK_STYLESHEET);
    MainWindow window;
    window.show();
    // `duvo [PATH]...`: a folder opens as the project, files as tabs; Qt took its own options.
    QStringList paths = app.arguments().mid(1);
    paths.removeIf([](const QString &argument) { return argument.startsWith(QLatin1Char('-')); });
    window.open_paths(paths);
    return app.exec();
}
