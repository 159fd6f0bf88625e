// Tool tips that the Help menu switches off, and widgets enabled by name.
#include "mainwindow.h"

#include "presetmanager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QShortcutEvent>
#include <QSpinBox>
#include <QToolTip>

// The main window watches every parameter widget and the library, send and tab-title widgets,
// so that one setting silences all their tool tips.
void MainWindow::slotToolTipHandler()
{
    const QStringList keys = presetManager->defaultParamMap.keys();
    for (const QString &key : keys) {
        QWidget *widget = parameterWidgets.value(key);
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QSpinBox *>(widget)
            || qobject_cast<QDoubleSpinBox *>(widget) || qobject_cast<QCheckBox *>(widget))
            widget->installEventFilter(this);
    }
    for (const char *name : {"midi_outputs", "deletePreset", "newPreset", "revertButton", "saveButton",
                             "presetLibraryList", "tt_keyboardTab", "tt_cvTab", "tt_ctlTab",
                             "tt_settingsTab", "tt_seqTab", "Send_Frame"}) {
        if (QWidget *widget = findChild<QWidget *>(QLatin1String(name)))
            widget->installEventFilter(this);
    }
    for (QAction *action : {copySensorAction, pasteSensorAction}) {
        if (action)
            action->installEventFilter(this);
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent *>(event)->globalPos();
        auto *widget = qobject_cast<QWidget *>(watched);
        if (settings->value(QStringLiteral("toolTipsEnabled"), false).toBool()) {
            // Shown on the widget's behalf, so that its own tool-tip colours apply.
            QToolTip::showText(at, widget ? widget->toolTip() : QString(), widget);
        } else {
            QToolTip::showText(at, QString());
            event->ignore();
        }
        return true;
    }
    // The Copy and Paste keys copy and paste sensors on the Controller tab; in a text or number
    // field and on the other tabs they are the focused widget's keys.
    if (event->type() == QEvent::Shortcut
        && (watched == copySensorAction || watched == pasteSensorAction) && !sensorKeysApply()) {
        forwardKeysToFocus(static_cast<QShortcutEvent *>(event)->key());
        return true;
    }
    if (event->type() == QEvent::KeyPress && sensorKeysApply()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy))
            slotCopyControllerElements();
        else if (key->matches(QKeySequence::Paste))
            slotPasteControllerElements();
    }
    return false;
}

void MainWindow::slotEnableDisableToolTips()
{
    const QString key = QStringLiteral("toolTipsEnabled");
    const bool enabled = settings->value(key, false).toBool();
    toolTipsAction->setText(enabled ? QStringLiteral("Show Tool Tips") : QStringLiteral("Hide Tool Tips"));
    settings->setValue(key, !enabled);
}

void MainWindow::slotSetEndableUiElement(QString paramName, bool state)
{
    if (!paramName.contains(QLatin1String("connected"))) {
        if (QWidget *widget = findChild<QWidget *>(paramName))
            widget->setEnabled(state);
        return;
    }
    // While no device is linked a label covers the four send buttons.
    if (auto *cover = findChild<QLabel *>(QStringLiteral("Velkora_Not_Connected")))
        cover->setVisible(!state);
    for (int n = 0; n < 4; ++n) {
        if (auto *button = findChild<QPushButton *>(QStringLiteral("syncPreset%1").arg(n)))
            button->setVisible(state);
    }
}
