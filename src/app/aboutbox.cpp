/*
 * Builds the About dialog on QuestionDialog as a fixed 300×325 gray box. It holds a title made
 * from the editor version's first three bytes, the given version text, credits, two pictures and
 * an Ok button. versionText composes the firmware text the constructor shows, choosing by whether
 * a device is linked.
 */
#include "aboutbox.h"

#include <QDebug>
#include <QLabel>
#include <QPixmap>

namespace {

// The label is parented to the box, which owns it. Scaled contents stretch the pixmap to the
// geometry, and the transparent background lets the box's gray show around it.
QLabel *addPicture(QWidget *box, const QString &path, const QRect &geometry)
{
    auto *picture = new QLabel(box);
    picture->setPixmap(QPixmap(path));
    picture->setScaledContents(true);
    picture->setStyleSheet(QStringLiteral("QWidget{background-color: transparent;}"));
    picture->setGeometry(geometry);
    return picture;
}

} // namespace

AboutBox::AboutBox(QWidget *parent, const QByteArray &editorVersion, const QString &versionText,
                   const QString &okStyleSheet)
    : QuestionDialog(parent, QSize(300, 325), QStringLiteral("QWidget{background: rgba(120,120,120, 255);}"))
{
    // Each byte is read as unsigned, and missing bytes read as 0. Bytes {2, 1} give "v2.1.0".
    const auto part = [&editorVersion](int i) {
        return i < editorVersion.size() ? uint(uchar(editorVersion.at(i))) : 0u;
    };
    addLabel(QStringLiteral("Velkora Editor v%1.%2.%3").arg(part(0)).arg(part(1)).arg(part(2)),
             QRect(0, 15, 300, 50), QStringLiteral("font: bold 16pt;"))
        ->setObjectName(QStringLiteral("aboutTitle"));
    qDebug().noquote() << "thisLabelString: " << versionText;
    addLabel(versionText, QRect(0, 50, 300, 100))->setObjectName(QStringLiteral("aboutVersions"));
    addLabel(QStringLiteral("Velkora Editor by\nZembra Instruments\n\nVersion 2 by\nthe Velkora Editor developers"),
             QRect(0, 160, 300, 90), QStringLiteral("font:  12pt;"))
        ->setObjectName(QStringLiteral("aboutCredits"));
    addPicture(this, QStringLiteral(":/images/resources/images/cat_sugar.png"), QRect(0, 245, 60, 80));
    // This geometry reaches past the box's right and bottom edges, so the picture shows clipped.
    addPicture(this, QStringLiteral(":/images/resources/images/cat_plum.png"), QRect(190, 240, 140, 140));
    addButton(QStringLiteral("Ok"), okStyleSheet, QPoint(115, 275));
}

QString AboutBox::versionText(bool deviceLinked, const QString &applicationFirmware,
                              const QString &deviceBootloader, const QString &deviceFirmware)
{
    // The three strings are joined with no separator between them.
    if (deviceLinked)
        return deviceBootloader + applicationFirmware + deviceFirmware;
    return applicationFirmware + QStringLiteral("Device Not Connected");
}
