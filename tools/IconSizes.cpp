// Renders the program's SVG icon as PNG files at the sizes desktops look for in the hicolor theme:
// IconSizes <icon.svg> <output folder> <size>... writes <output folder>/<size>/piaoantong.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // Runs during the build, where there may be no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 4) {
        err << "usage: IconSizes <icon.svg> <output folder> <size>...\n";
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        err << "cannot read " << args.at(1) << "\n";
        return 1;
    }
    for (const QString& text : args.mid(3)) {
        const int size = text.toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString folder = args.at(2) + u'/' + text;
        if (size <= 0 || !QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/piaoantong.png"))) {
            err << "cannot write the icon of size " << text << "\n";
            return 1;
        }
    }
    return 0;
}
