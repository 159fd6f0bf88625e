// Limits: choices that exclude each other, the threshold pair, and drop-down widths.
#include "mainwindow.h"

#include "presetmanager.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QSpinBox>
#include <QStandardItemModel>

namespace {

// The keyboard message rows that share the three tracked sources, in the order a later row
// takes a source from an earlier one.
const char *const limitedRows[] = {"Pitch_Bend", "Channel_Pressure", "Poly_Aftertouch",
                                   "CC_00", "CC_01", "CC_02"};
const char *const trackedSources[] = {"Tilt", "Pressure", "Expression Pedal"};
const char *const usbOutputs[] = {"USB 1", "USB 1 + Expander"};

// The flags and background of one item; an item the list does not hold is skipped, and the
// combo's current item stays enabled whatever the rule says.
void setItemEnabled(QComboBox *combo, const QString &text, bool enabled)
{
    auto *model = combo ? qobject_cast<QStandardItemModel *>(combo->model()) : nullptr;
    const int row = combo ? combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    if (!model || row < 0)
        return;
    if (row == combo->currentIndex())
        enabled = true;
    const QModelIndex index = model->index(row, combo->modelColumn());
    model->setData(index, enabled ? int(Qt::ItemIsSelectable | Qt::ItemIsEnabled) : 0, Qt::UserRole - 1);
    model->setData(index, enabled ? QColor(120, 120, 120) : QColor(30, 30, 30), Qt::BackgroundRole);
}

} // namespace

void MainWindow::slotLimitSourceOutputMenus()
{
    struct Row
    {
        QString stem;
        QComboBox *source;
        QComboBox *output;
    };
    QList<Row> rows;
    for (const char *stem : limitedRows) {
        const QString name = QLatin1String("Keyboard_") + QLatin1String(stem);
        rows.append({QLatin1String(stem),
                     qobject_cast<QComboBox *>(parameterWidgets.value(name + QLatin1String("_Source"))),
                     qobject_cast<QComboBox *>(parameterWidgets.value(name + QLatin1String("_MIDI_Output_Device")))});
    }
    const auto sendsToUsb = [](const Row &row) {
        return row.output && row.output->currentText().contains(QLatin1String("USB 1"));
    };

    // Pass 1: the last row in order that sends a tracked source to USB 1 owns it.
    QHash<QString, QString> owner;
    for (const Row &row : qAsConst(rows)) {
        if (!row.source || !row.output)
            continue;
        const QString output = row.output->currentText();
        if (output != QLatin1String("USB 1") && output != QLatin1String("USB 1 + Expander"))
            continue;
        for (const char *source : trackedSources) {
            if (row.source->currentText() == QLatin1String(source))
                owner.insert(QLatin1String(source), row.stem);
        }
    }

    // Pass 2: every tracked item of every row gets its state anew. A source owned by another
    // row is closed to a row that sends to USB 1, and a row whose source another row owns
    // cannot send to USB 1.
    for (const Row &row : qAsConst(rows)) {
        for (const char *source : trackedSources) {
            const QString taker = owner.value(QLatin1String(source));
            setItemEnabled(row.source, QLatin1String(source),
                           taker.isEmpty() || taker == row.stem || !sendsToUsb(row));
        }
        const QString current = row.source ? row.source->currentText() : QString();
        const QString taker = owner.value(current);
        for (const char *output : usbOutputs)
            setItemEnabled(row.output, QLatin1String(output), taker.isEmpty() || taker == row.stem);
    }
}

void MainWindow::slotFixDropDownWidth(QComboBox *thisDropDown)
{
    if (!thisDropDown)
        return;
    const QString name = thisDropDown->objectName();
    // The sequencer's poly choices keep the look the form gives them.
    if (name == QLatin1String("SEQ_track_1_poly") || name == QLatin1String("SEQ_track_2_poly")
        || name == QLatin1String("SEQ_track_3_poly"))
        return;

    int longest = 0;
    for (int i = 1; i < thisDropDown->count(); ++i) {
        if (thisDropDown->itemText(i).size() > thisDropDown->itemText(longest).size())
            longest = i;
    }
    const QFontMetrics metrics(QFont(QStringLiteral("Droid Sans"), 12));
    const int width = thisDropDown->count() > 0
        ? int(metrics.boundingRect(thisDropDown->itemText(longest)).width() * 1.5)
        : 0;
    const int height = qMin(14 * thisDropDown->count(), 500);
    thisDropDown->setStyleSheet(comboStyleTemplate.isEmpty()
                                    ? QString()
                                    : QString(comboStyleTemplate).arg(width).arg(height));
}

// The on threshold stays above the off threshold: a finished edit of either box, while a library
// preset is loaded, moves the other box's limit. The limits are the boxes' own business; the
// values stored are those the edit road stores.
void MainWindow::slotLimitThresholds()
{
    if (presetManager->selectedPresetIndex < 0)
        return;
    coupleThresholds();
}

// Both ways round, whoever asks. The off box gives way first, so that neither box's limit is
// pushed past the form's range (a minimum above the maximum would raise the maximum).
void MainWindow::coupleThresholds()
{
    if (!globalsOnThresh || !globalsOffThresh)
        return;
    globalsOffThresh->setMaximum(globalsOnThresh->value() - 1);
    globalsOnThresh->setMinimum(globalsOffThresh->value() + 1);
}
