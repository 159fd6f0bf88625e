// Library list: the library's presets in index order, the selected one marked, edits flagged
// and the device slots that hold a preset drawn beside it.
//
// An item keeps the preset's name and its two flags as data; its text is made from them, so a
// name that itself holds "*", "[ " or " ]" shows as it is.
#include "mainwindow.h"

#include "presetmanager.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QDebug>
#include <QHash>
#include <QFontMetrics>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QStaticText>

namespace {

enum ItemRole { NameRole = Qt::UserRole, EditedRole, SelectedRole };

const QColor plainColour(0xAF, 0xAF, 0xAF);
const QColor selectedColour(0xF1, 0x65, 0x41);
// Left, not mirrored, vertically centred.
const Qt::Alignment itemAlignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;

QIcon slotLetterIcon(const QString &letters)
{
    // Most rows hold no slot, and all rows with the same letters look alike.
    static QHash<QString, QIcon> made;
    auto found = made.constFind(letters);
    if (found != made.constEnd())
        return *found;
    QPixmap picture(100, 100);
    picture.fill(Qt::transparent);
    if (!letters.isEmpty()) {
        // The letters fill the square in pixels, whatever the screen's resolution; more than
        // one letter is made narrower so that every slot still shows.
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(100);
        const int width = QFontMetrics(font).horizontalAdvance(letters);
        if (width > 100)
            font.setPixelSize(qMax(1, 100 * 100 / width));
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawStaticText(0, 0, QStaticText(letters));
    }
    const QIcon icon(picture);
    made.insert(letters, icon);
    return icon;
}

} // namespace

void MainWindow::slotUpdateLibraryPresetsListUi(QVariantMap presetMaps, int action, int data)
{
    qDebug().nospace() << "slotUpdateLibraryPresetsListUi - Data: " << data << " Action: " << action;

    switch (LibraryListAction(action)) {
    case LibraryListAction::DeletePreset:
        qDebug() << "Delete Preset";
        rebuildLibraryList(presetMaps);
        renumberAfterDelete();
        break;
    case LibraryListAction::CreatePreset:
        qDebug() << "Create Preset";
        rebuildLibraryList(presetMaps);
        presetLibraryList->setCurrentRow(presetManager->selectedPresetIndex);
        break;
    case LibraryListAction::SlotAssigned:
        markSelectedPreset(true);
        break;
    case LibraryListAction::PresetEdited:
        ui->revertButton->setEnabled(presetManager->selectedPresetIndex >= 0);
        ui->saveButton->setEnabled(true);
        if (QListWidgetItem *item = presetLibraryList->item(presetManager->selectedPresetIndex))
            item->setData(EditedRole, true);
        // An edit leaves the row the user highlighted current: Delete removes that one.
        markSelectedPreset(true, false);
        break;
    case LibraryListAction::LoadPreset:
        markSelectedPreset(false);
        // A load that did not send itself (an import, a save) sends here, once.
        qDebug() << "** send to preset buffer **";
        if (presetManager->selectedPresetIndex != -1)
            presetManager->slotSyncEditBufferToDevice();
        break;
    default:
        break;
    }

    // Edits of no library preset have no saved copy to go back to.
    if (presetManager->selectedPresetIndex < 0)
        ui->revertButton->setEnabled(false);
    if (revertPresetAction)
        revertPresetAction->setEnabled(presetManager->selectedPresetIndex >= 0);

    drawSlotLetters();
    settings->setValue(QStringLiteral("selectedPreset"), presetManager->selectedPresetIndex);
    checkLedRefreshAction();
}

void MainWindow::rebuildLibraryList(const QVariantMap &presetMaps)
{
    {
        // The library is not told that the current item went away.
        const QSignalBlocker blocker(presetLibraryList);
        presetLibraryList->clear();
    }
    markedItem = nullptr;
    drawnSlots.clear();
    for (int i = 0; i < presetMaps.size(); ++i) {
        const QString name =
            presetMaps.value(PresetManager::libraryKey(i)).toMap().value(QStringLiteral("Preset_Name")).toString();
        auto *item = new QListWidgetItem;
        item->setData(NameRole, name);
        // The selection may still name a removed row here: the marking that follows adds the
        // selected preset's own edits.
        item->setData(EditedRole, presetManager->presetHasUnsavedEdits(i));
        item->setText(composedItemText(item));
        item->setTextAlignment(itemAlignment);
        item->setForeground(QBrush(plainColour));
        presetLibraryList->addItem(item);
    }
}

// The library has removed the preset that selectedPresetIndex names for this call; the slot
// assignments past it move up with the presets.
void MainWindow::renumberAfterDelete()
{
    const int removed = presetManager->selectedPresetIndex;
    for (int slot = 0; slot < 4; ++slot) {
        const QString key = QStringLiteral("boardPreset%1").arg(slot);
        const int held = settings->value(key, -1).toInt();
        if (held == removed)
            settings->setValue(key, -1);
        else if (held > removed)
            settings->setValue(key, held - 1);
    }
    if (removed == presetLibraryList->count())
        presetManager->selectedPresetIndex = removed - 1;
    presetLibraryList->setCurrentRow(presetManager->selectedPresetIndex);
}

QString MainWindow::composedItemText(const QListWidgetItem *item)
{
    QString text = item->data(NameRole).toString();
    if (item->data(EditedRole).toBool())
        text += QLatin1Char('*');
    if (item->data(SelectedRole).toBool())
        text = QLatin1String("[ ") + text + QLatin1String(" ]");
    return text;
}

// A row is marked edited exactly while its preset holds edits that are not saved: its working
// copy differs from the saved one, or, for the selected preset, the edit buffer was edited
// since it was last loaded or saved.
bool MainWindow::presetShowsEdited(int row) const
{
    return (row == presetManager->selectedPresetIndex && presetManager->dirty)
        || presetManager->presetHasUnsavedEdits(row);
}

// Only the rows whose marks change are touched, so that an edit stays quick in a library of
// a thousand presets: between rebuilds only the selected preset's working copy changes.
void MainWindow::markSelectedPreset(bool keepEditedMark, bool makeCurrent)
{
    const int selectedRow = presetManager->selectedPresetIndex;
    QListWidgetItem *selectedItem = presetLibraryList->item(selectedRow);
    if (!selectedItem)
        return;
    const auto restyle = [](QListWidgetItem *item, bool selected, bool edited) {
        item->setData(SelectedRole, selected);
        item->setData(EditedRole, edited);
        item->setText(composedItemText(item));
        item->setForeground(QBrush(selected ? selectedColour : plainColour));
    };
    if (markedItem && markedItem != selectedItem)
        restyle(markedItem, false, presetShowsEdited(presetLibraryList->row(markedItem)));
    restyle(selectedItem, true,
            (keepEditedMark && selectedItem->data(EditedRole).toBool()) || presetShowsEdited(selectedRow));
    markedItem = selectedItem;
    qDebug().noquote() << "<<< select preset" << selectedItem->text();
    if (makeCurrent)
        presetLibraryList->setCurrentItem(selectedItem);
}

void MainWindow::drawSlotLetters()
{
    presetLibraryList->setIconSize(QSize(12, 12));
    if (!presetLibraryList->currentItem())
        return;
    QList<int> held;
    for (int slot = 0; slot < 4; ++slot)
        held << settings->value(QStringLiteral("boardPreset%1").arg(slot), -1).toInt();
    if (held == drawnSlots)
        return;
    // After a rebuild every row gets its icon (a blank one keeps the texts in line); later only
    // the rows that gain or lose a letter.
    QList<int> rows;
    if (drawnSlots.isEmpty()) {
        for (int row = 0; row < presetLibraryList->count(); ++row)
            rows << row;
    } else {
        rows = drawnSlots + held;
    }
    for (int row : qAsConst(rows)) {
        QListWidgetItem *item = presetLibraryList->item(row);
        if (!item)
            continue;
        QString letters;
        for (int slot = 0; slot < 4; ++slot) {
            if (held.at(slot) == row)
                letters += QLatin1Char(char('A' + slot));
        }
        item->setIcon(slotLetterIcon(letters));
    }
    drawnSlots = held;
}

void MainWindow::checkLedRefreshAction()
{
    const QString style = presetManager->editBuffer.value(QStringLiteral("Globals_LED_Refresh_Style")).toString();
    for (QAction *action : {ledNormalAction, ledControlOnlyAction, ledAllOffAction}) {
        if (action && action->objectName() == style) {
            action->setChecked(true);
            return;
        }
    }
}
