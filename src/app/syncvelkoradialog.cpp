/*
 * Builds the box that asks which way to sync once the device has linked. Each of its three buttons
 * first calls a main window slot, named by its signature string. The same click then ends the box
 * through slotCancel, so every choice finishes it with result 1.
 */
#include "syncvelkoradialog.h"

#include "presetnamedialog.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>

SyncVelkoraDialog::SyncVelkoraDialog(QWidget *parent) : QDialog(parent), mainWindow(parent)
{
    const QString blue =
        presetDialogStyleSheet(QStringLiteral(":stylesheets/resources/stylesheets/BlueButtonStyleSheet.qss"));
    const QString gray =
        presetDialogStyleSheet(QStringLiteral(":stylesheets/resources/stylesheets/GrayButtonStyleSheet.qss"));

    setFixedSize(600, 100);
    setMaximumWidth(600);
    setMaximumHeight(100);
    setStyleSheet(QStringLiteral("QDialog{ background: rgb(100,100,100); border-color:black; border:5px;} "
                                 "QCheckBox{ color: white; font: 10pt 'Arial';} QLabel{color: white; font: 12pt "
                                 "'Arial';}"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    auto *label = new QLabel(QStringLiteral("Velkora Connected. Choose Sync Method:"), this);
    label->setGeometry(0, 15, 600, 25);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("background-color: rgba(0,0,0,0);"));

    // sheet is a reference to the local blue or gray string, which lives until the constructor
    // returns; road is a SLOT signature resolved against the main window when connect runs.
    const struct
    {
        int x;
        const char *text;
        const QString &sheet;
        const char *road;
    } buttons[] = {
        {25, "Editor to Velkora", gray, SLOT(slotSyncEditorToVk())},
        {225, "Velkora to Editor", blue, SLOT(slotSyncVkToEditor())},
        {425, "Velkora to Editor (new)", blue, SLOT(slotSyncVkToEditorNewPreset())},
    };
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QLatin1String(b.text), this);
        button->setGeometry(b.x, 60, 150, 28);
        button->setStyleSheet(b.sheet);
        // The road first, then the dialog closes.
        if (!connect(button, SIGNAL(clicked()), mainWindow, b.road))
            qWarning().noquote() << "SyncVelkoraDialog: the button" << b.text << "reaches no road";
        connect(button, SIGNAL(clicked()), this, SLOT(slotCancel()));
    }
    slotCenterDialog();
}

void SyncVelkoraDialog::slotCenterDialog()
{
    // With no parent the box moves to (0, 0); otherwise it sits 125 pixels right of and 55 pixels
    // below the main window's position.
    const QPoint p = mainWindow ? QPoint(mainWindow->x() + 125, mainWindow->y() + 55) : QPoint();
    // Setting window flags hides a shown window: always before open().
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    qDebug() << "SyncVelkoraDialog: main window at" << (mainWindow ? mainWindow->pos() : QPoint()) << "dialog at" << p;
    move(p);
}

void SyncVelkoraDialog::slotCancel()
{
    // Every button ends here, so exec() returns 1 whichever way the user chose; Escape goes
    // through QDialog's reject and gives 0.
    done(1);
}
