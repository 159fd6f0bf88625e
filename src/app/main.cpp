#include "formresources.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // The form is drawn in pixels with texts sized in points on a platform where a point is a
    // pixel; hold fonts to that here too, so every text fits the place it was drawn for.
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "72");
    QApplication app(argc, argv);
    VelkoraForms::initResources();
    VelkoraForms::installFontSubstitutions();

    MainWindow window;
    window.setWindowTitle(QStringLiteral("Velkora Editor"));
    window.setFixedSize(window.size());
    window.show();
    return app.exec();
}
