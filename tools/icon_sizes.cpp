// duvo-icon-sizes IMAGE FOLDER SIZE...: writes the image scaled to each size as
// FOLDER/<size>x<size>/apps/duvo.png, the layout of the desktop's icon theme folders.

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

const char ICON_FILE_NAME[] = "duvo.png";
const char USAGE[] = "usage: duvo-icon-sizes IMAGE FOLDER SIZE...\n";
constexpr int SMALLEST_SIZE = 8;
constexpr int LARGEST_SIZE = 4096;

} // namespace

// Returns 2 for bad arguments and 1 when reading or writing fails. Sizes are handled one by one,
// so icons written before a failing size stay on disk.
int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QImage image(source);
    if (image.isNull()) {
        std::fprintf(stderr, "duvo-icon-sizes: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir target(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < SMALLEST_SIZE || size > LARGEST_SIZE) {
            std::fprintf(stderr, "duvo-icon-sizes: not a size: %s\n", argv[i]);
            return 2;
        }
        // Both %1 marks take the same number: 48 gives "48x48/apps".
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = target.filePath(folder + QLatin1Char('/') + ICON_FILE_NAME);
        // Each size is scaled from the original, so no loss builds up between sizes. The aspect
        // ratio is kept: a 200x100 image at size 48 becomes 48x24.
        const QImage scaled
            = image.convertToFormat(QImage::Format_ARGB32)
                  .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The folder must exist first, as save creates none; mkpath also succeeds when it is
        // already there.
        if (!target.mkpath(folder) || !scaled.save(path, "PNG")) {
            std::fprintf(stderr, "duvo-icon-sizes: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
