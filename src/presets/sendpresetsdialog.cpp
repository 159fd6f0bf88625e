/*
 * Builds the frameless prompt that follows a save: it names the saved preset and offers to send it
 * to the device or not. Each of the four send buttons, labelled Send A to Send D, is connected
 * first to the preset manager's device-sync slot and then to slotSendPresets, which closes the
 * prompt. Don't Send closes the prompt the same way. The check box can turn the prompt off for
 * later.
 */
#include "sendpresetsdialog.h"

#include "presetmanager.h"
#include "presetnamedialog.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

SendPresetsDialog::SendPresetsDialog(QWidget *parent, QString presetName,
                                     PresetManager *presetManager)
    : QDialog(parent), presetManager(presetManager)
{
    buttonStyleSheet =
        presetDialogStyleSheet(QStringLiteral(":stylesheets/resources/stylesheets/BlueButtonStyleSheet.qss"));
    setStyleSheet(QStringLiteral("QDialog{ background: rgb(100,100,100); border-color:black; "
                                 "border:5px;} QCheckBox{ color: white; font: 10pt 'Arial';} "
                                 "QLabel{color: white; font: 12pt 'Arial';}"));
    setFixedSize(500, 100);
    setMaximumWidth(500);
    setMaximumHeight(100);
    const QPoint position = centredOn(parent, frameGeometry().size());
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    move(position);

    auto *label = new QLabel(QStringLiteral("Preset \"%1\" saved. Send to Keyboard?").arg(presetName), this);
    // A preset name from a file is shown as it is, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(25, 5, 400, 25);

    doNotShowCheckBox = new QCheckBox(QStringLiteral("Do not show this dialog again."), this);
    doNotShowCheckBox->move(25, 30);
    doNotShowCheckBox->resize(doNotShowCheckBox->sizeHint());
    connect(doNotShowCheckBox, SIGNAL(clicked()), this, SLOT(slotDoNotShow()));

    auto *dontSend = new QPushButton(QStringLiteral("Don't Send"), this);
    dontSend->setGeometry(25, 60, 80, 28);
    connect(dontSend, SIGNAL(clicked()), this, SLOT(slotCancel()));

    for (int slot = 0; slot < 4; ++slot) {
        // Slot 0 gives "Send A" at x 125, and the others follow 90 apart at 215, 305 and 395; the
        // object names syncPreset0 to syncPreset3 tell the buttons apart.
        auto *send = new QPushButton(QStringLiteral("Send %1").arg(QChar('A' + slot)), this);
        send->setObjectName(QStringLiteral("syncPreset%1").arg(slot));
        send->setGeometry(slot == 0 ? 125 : 215 + 90 * (slot - 1), 60, 80, 28);
        send->setStyleSheet(buttonStyleSheet);
        // The send runs before the prompt closes.
        if (presetManager
            && !connect(send, SIGNAL(clicked()), presetManager, SLOT(slotSyncEditBufferToDevicePreset())))
            qWarning() << "SendPresetsDialog: send button not wired";
        // Without a preset manager this is the only connection, so the button just closes the
        // prompt.
        connect(send, SIGNAL(clicked()), this, SLOT(slotSendPresets()));
    }
}

void SendPresetsDialog::slotSendPresets()
{
    close();
    destroy();
}

void SendPresetsDialog::slotCancel()
{
    slotSendPresets();
}

void SendPresetsDialog::slotDoNotShow()
{
    // Only checking the box sets hideSendPresets; clearing it again leaves the stored value as it
    // is.
    if (doNotShowCheckBox->isChecked())
        QSettings().setValue(QStringLiteral("hideSendPresets"), 1);
}
