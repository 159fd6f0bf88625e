/*
 * Builds the small frameless dialog that asks for a new preset's name, plus two helpers the preset
 * dialogs share: reading a style sheet from the resources, and placing a dialog centred on its
 * parent. Save, by click or by Return, passes a non-empty name on through signalSaveNewPreset and
 * then closes; Cancel only closes.
 */
#include "presetnamedialog.h"

#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QString presetDialogStyleSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

QPoint centredOn(const QWidget *parent, const QSize &size)
{
    if (!parent)
        return QPoint();
    const QRect frame = parent->frameGeometry();
    // Example: a parent frame at (100, 50) measuring 800 by 600 and a 200 by 100 dialog give (400,
    // 300). With no parent the result is (0, 0).
    return QPoint(frame.x() + (frame.width() - size.width()) / 2,
                  frame.y() + (frame.height() - size.height()) / 2);
}

PresetNameDialog::PresetNameDialog(QWidget *parent) : QDialog(parent)
{
    const QString buttonSheet =
        presetDialogStyleSheet(QStringLiteral(":stylesheets/resources/stylesheets/BlueButtonStyleSheet.qss"));
    setStyleSheet(QStringLiteral("QDialog{ background: rgba(120,120,120,255);} QCheckBox{ color: "
                                 "white; font: 10pt 'Arial';} QLabel{color: white; font: 10pt 'Arial';}"));
    setFixedSize(200, 100);
    setMaximumWidth(200);
    setMaximumHeight(100);
    const QPoint position = centredOn(parent, frameGeometry().size());
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    move(position);

    auto *label = new QLabel(QStringLiteral("Preset Name:"), this);
    label->setGeometry(25, 25, 150, 25);

    nameEdit = new QLineEdit(this);
    nameEdit->setLayoutDirection(Qt::RightToLeft);
    nameEdit->setStyleSheet(
        QStringLiteral("background: rgba(67,67,67,255); color: white; border-radius:4.0;"));
    nameEdit->setGeometry(25, 25, 150, 25);
    // Names are cut off at 18 characters as they are typed.
    nameEdit->setMaxLength(18);
    connect(nameEdit, SIGNAL(returnPressed()), this, SLOT(slotSave()));

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(25, 60, 70, 28);
    connect(cancel, SIGNAL(clicked()), this, SLOT(slotCancel()));

    auto *save = new QPushButton(QStringLiteral("Save"), this);
    save->setStyleSheet(buttonSheet);
    save->setGeometry(105, 60, 70, 28);
    connect(save, SIGNAL(clicked()), this, SLOT(slotSave()));
}

void PresetNameDialog::slotSave()
{
    const QString name = nameEdit->text();
    // An empty name keeps the dialog open and emits nothing.
    if (name.isEmpty())
        return;
    // The signal is emitted before closing, so a receiver in the same thread runs the save while
    // the dialog is still up.
    emit signalSaveNewPreset(name);
    close();
    destroy();
}

void PresetNameDialog::slotCancel()
{
    close();
    destroy();
}
