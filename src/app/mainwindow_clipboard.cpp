// Clipboard: controller sensors and whole layers copied and pasted, and the LED refresh mode.
// Pastes and the LED mode are edits like any other: they go through the library's one edit
// routine, also when no library preset is selected, and the widgets then show what it took.
#include "mainwindow.h"

#include "presetmanager.h"
#include "ui_mainwindow.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The settings one sensor carries to another; a key's toggle settings stay with the key.
const char *const sensorFields[] = {"Channel",
                                    "Keyboard_Layer_Enable_Disable",
                                    "Controller_Layer_Enable_Disable",
                                    "Mode_Pressure_Note",
                                    "Note_Number",
                                    "Note_Velocity",
                                    "Pressure_Control_Number",
                                    "Pressure_Return_Value",
                                    "Tilt_Control_Number",
                                    "Tilt_Return_Value"};

// The edit-buffer key of a field of a selected sensor button.
QString sensorKey(const QString &selection, const char *field)
{
    if (selection.contains(QLatin1String("Bend")))
        return QLatin1String("Controller_Bend_Pad_00_") + QLatin1String(field);
    QString n = selection;
    n.remove(QStringLiteral("Key_Highlight_"));
    return QLatin1String("Controller_Key_") + n + QLatin1Char('_') + QLatin1String(field);
}

// The layer an action names: its keys are those that begin with this word.
QString layerWord(const QString &actionText)
{
    for (const char *word : {"Controller", "Keyboard", "CV"}) {
        if (actionText.contains(QLatin1String(word)))
            return QLatin1String(word);
    }
    return QString();
}

// Where the standard Copy and Paste keys belong to the text under the cursor.
bool isTextField(const QWidget *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    return combo && combo->isEditable();
}

} // namespace

bool MainWindow::sensorKeysApply() const
{
    return ui->tabWidget->currentWidget() == ui->tab_ctl && !isTextField(QApplication::focusWidget());
}

void MainWindow::slotCopyControllerElements()
{
    const QStringList &selections = presetManager->selections;
    if (selections.size() == 1) {
        sensorClipboard.clear();
        const QString &selected = selections.first();
        if (!selected.contains(QLatin1String("Bend")))
            qDebug() << "id" << QString(selected).remove(QStringLiteral("Key_Highlight_"));
        for (const char *field : sensorFields)
            sensorClipboard.insert(QLatin1String(field), presetManager->editBuffer.value(sensorKey(selected, field)));
    }
    pasteSensorAction->setEnabled(true);
}

void MainWindow::slotPasteControllerElements()
{
    QVariantMap pasted;
    for (const QString &selected : qAsConst(presetManager->selections)) {
        qDebug() << "active?" << selected;
        for (const char *field : sensorFields) {
            const auto value = sensorClipboard.constFind(QLatin1String(field));
            if (value != sensorClipboard.constEnd())
                pasted.insert(sensorKey(selected, field), value.value());
        }
    }
    qDebug() << "copied" << sensorClipboard;
    if (pasted.isEmpty())
        return;
    presetManager->slotApplyEdit(pasted);
    slotUpdateControllerLayerHighlightUi(presetManager->selections);
}

void MainWindow::slotCopyLayer()
{
    auto *action = qobject_cast<QAction *>(sender());
    const QString word = layerWord(action ? action->text() : QString());
    if (word.isEmpty())
        return;
    // Each layer keeps its own copy: a new copy of one layer leaves the others as they were.
    for (auto it = layerClipboard.begin(); it != layerClipboard.end();) {
        if (it.key().startsWith(word))
            it = layerClipboard.erase(it);
        else
            ++it;
    }
    const ParamMap &buffer = presetManager->editBuffer;
    for (auto it = buffer.constBegin(); it != buffer.constEnd(); ++it) {
        if (it.key().startsWith(word))
            layerClipboard.insert(it.key(), it.value());
    }
    if (QAction *paste = pasteLayerAction(word))
        paste->setEnabled(true);
}

void MainWindow::slotPasteLayer()
{
    auto *action = qobject_cast<QAction *>(sender());
    const QString word = layerWord(action ? action->text() : QString());
    if (word.isEmpty())
        return;
    QVariantMap pasted;
    for (auto it = layerClipboard.constBegin(); it != layerClipboard.constEnd(); ++it) {
        if (!it.key().startsWith(word))
            continue;
        qDebug().nospace() << "[key: " << it.key() << "] , [value : " << it.value() << "]";
        pasted.insert(it.key(), it.value());
    }
    if (pasted.isEmpty())
        return;
    presetManager->slotApplyEdit(pasted);
    // Showing the pasted layer refreshes the choice limits from the widgets as well.
    slotUpdateParametersUi(presetManager->editBuffer);
    slotUpdateControllerLayerHighlightUi(presetManager->selections);
}

void MainWindow::slotSetLedRefreshMode()
{
    if (!sender())
        return;
    presetManager->slotApplyEdit({{QStringLiteral("Globals_LED_Refresh_Style"), sender()->objectName()}});
}

QAction *MainWindow::pasteLayerAction(const QString &word) const
{
    if (word == QLatin1String("Controller"))
        return pasteControllerLayerAction;
    if (word == QLatin1String("Keyboard"))
        return pasteKeyboardLayerAction;
    if (word == QLatin1String("CV"))
        return pasteCvLayerAction;
    return nullptr;
}

// Straight to the widget: through the application the keys would be a shortcut again.
void MainWindow::forwardKeysToFocus(const QKeySequence &keys)
{
    QObject *focus = QApplication::focusWidget();
    if (!focus || keys.isEmpty())
        return;
    const int combination = keys[0];
    const auto modifiers = Qt::KeyboardModifiers(combination & int(Qt::KeyboardModifierMask));
    const int key = combination & ~int(Qt::KeyboardModifierMask);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    focus->event(&press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    focus->event(&release);
}
