// The curve-table window: the eight curves, the template buttons, edits of the user curves
// and the sends they ask for, and the window's state while the device's tables are not there.

#include "tableinterface.h"
#include "testsupport.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>

namespace {
using Cols = QList<QPair<int, int>>;

// Tests the curve-table window: its eight curves, edits and template loads into the two user
// curves, the signals those ask for, and its state before the device's tables arrive. The helpers
// turn spied signalUpdateCol calls and whole tables into lists of (column, value) pairs, so a
// redraw compares column by column, and shownValue reads what the QML scene actually draws. Each
// test builds its own TableInterface. Picking a combo entry drives the redraw, and
// slotEnable(true) is what lets clicks, sends and the template buttons act on a user curve.
Cols colsOf(const QSignalSpy &spy)
{
    Cols cols;
    for (const QList<QVariant> &call : spy)
        cols << qMakePair(call.at(0).toInt(), call.at(1).toInt());
    return cols;
}

// One pair per column from 0 to 127 in ascending order, so a spied redraw equals it only if every
// column was emitted once, in that order.
Cols wholeTable(const curveTable &table)
{
    Cols cols;
    for (int i = 0; i < 128; ++i)
        cols << qMakePair(i, int(table[size_t(i)]));
    return cols;
}

// The scene's view of column `col`.
int shownValue(TableInterface &w, int col)
{
    // itemAt is a QML method, so it is called through the meta-object; a missing delegate yields
    // -1 and fails the comparison instead of dereferencing null.
    QQuickItem *repeater = w.quickWidget->rootObject()->findChild<QQuickItem *>(QStringLiteral("repeater"));
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, col));
    return item ? item->property("colVal").toInt() : -1;
}

bool templateButtonsVisible(TableInterface &w)
{
    // isHidden rather than isVisible, because most tests never show the window and isVisible would
    // then be false for every child.
    return !w.form.Linear->isHidden() && !w.form.Invert->isHidden() && !w.form.Exponential->isHidden();
}
} // namespace

class TableInterfaceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs in initTestCase because the scene-graph backend must be chosen before the first
        // QQuickWidget is created; software rendering lets the scene load without a GPU.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    }

    void fixedCurves()
    {
        // Each rising curve starts at 0, ends at 127 and never falls.
        const QList<const curveTable *> rising = {&CurveTables::linear(), &CurveTables::logarithmic(),
                                                  &CurveTables::sine(), &CurveTables::exponential()};
        for (const curveTable *t : rising) {
            QCOMPARE(int(t->front()), 0);
            QCOMPARE(int(t->back()), 127);
            QVERIFY(std::is_sorted(t->begin(), t->end()));
        }
        for (int i = 0; i < 128; ++i) {
            // Sine is point-symmetric about the middle: sine[8] = 1 pairs with sine[119] = 126,
            // summing to 127. Cosine is sine mirrored, and invert is 127 - i.
            QCOMPARE(CurveTables::sine()[size_t(i)] + CurveTables::sine()[size_t(127 - i)], 127);
            QCOMPARE(int(CurveTables::cosine()[size_t(i)]), int(CurveTables::sine()[size_t(127 - i)]));
            QCOMPARE(int(CurveTables::invert()[size_t(i)]), 127 - i);
        }
        // Spot values pin each curve's shape: logarithmic is still 0 at entry 11 and only 125 at
        // entry 126, while exponential is already 127 at entry 125.
        QCOMPARE(int(CurveTables::logarithmic()[11]), 0);
        QCOMPARE(int(CurveTables::logarithmic()[126]), 125);
        QCOMPARE(int(CurveTables::exponential()[3]), 10);
        QCOMPARE(int(CurveTables::exponential()[124]), 126);
        QCOMPARE(int(CurveTables::exponential()[125]), 127);
        QCOMPARE(int(CurveTables::sine()[8]), 1);
        QCOMPARE(int(CurveTables::sine()[119]), 126);
        QCOMPARE(int(CurveTables::sine()[120]), 127);
    }

    void construction()
    {
        TableInterface w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Tables"));
        QCOMPARE(w.minimumSize(), QSize(540, 600));
        QCOMPARE(w.maximumSize(), QSize(540, 600));
        QVERIFY(w.windowFlags() & Qt::Tool);
        QVERIFY(!w.parentWidget());
        QCOMPARE(w.quickWidget->geometry(), QRect(0, 0, 540, 540));
        QVERIFY2(w.quickWidget->status() == QQuickWidget::Ready, "the scene loads from the resources");
        QCOMPARE(w.form.TableMenu->count(), 8);
        QCOMPARE(w.form.TableMenu->itemText(7), QStringLiteral("Custom 2"));
        QCOMPARE(w.form.TableMenu->currentText(), QStringLiteral("Linear"));
        QCOMPARE(w.curveTables.size(), 8);
        // Both user curves start as copies of the linear table, compared by value.
        QVERIFY(w.userTable1 == CurveTables::linear() && w.userTable2 == CurveTables::linear());
        QVERIFY(!templateButtonsVisible(w));
        QVERIFY(!w.form.warningLabel->isHidden());
        QCOMPARE(w.form.warningLabel->text(),
                 QStringLiteral("This is a read-only table. Select a custom table to create your own curve."));
        QVERIFY(w.form.Sine->styleSheet().contains(QLatin1String("rgba(162, 0, 0, 255)")));
        // The scene got the read-only colour and the linear curve.
        QCOMPARE(w.quickWidget->rootObject()->findChild<QObject *>(QStringLiteral("mainwindow"))->property("editable").toInt(), 0);
        // On the linear curve each column shows its own index, proving the scene received the
        // table at construction.
        for (int col : {0, 50, 127})
            QCOMPARE(shownValue(w, col), col);
    }

    void fixedCurveTakesNoEdits()
    {
        TableInterface w;
        w.slotEnable(true);
        w.form.TableMenu->setCurrentText(QStringLiteral("Sine"));
        QSignalSpy cols(&w, SIGNAL(signalUpdateCol(int, int)));
        QSignalSpy sends(&w, SIGNAL(signalSendUserTables()));
        // Even with the window enabled, a fixed curve ignores both the click and the send request.
        w.slotMouseClicked(10, 90);
        w.slotSendTablesToBoard();
        QCOMPARE(cols.size(), 0);
        QCOMPARE(sends.size(), 0);
        QVERIFY(w.userTable1 == CurveTables::linear() && w.userTable2 == CurveTables::linear());
        // The shared sine table itself is unchanged, so the click did not write through into a
        // fixed curve.
        QCOMPARE(int(CurveTables::sine()[10]), 1);
    }

    void drawingOnUserCurve()
    {
        TableInterface w;
        w.slotEnable(true);
        QSignalSpy colours(&w, SIGNAL(signalSetTableColorWriteEnabled(bool)));
        QSignalSpy cols(&w, SIGNAL(signalUpdateCol(int, int)));
        w.form.TableMenu->setCurrentText(QStringLiteral("Custom 2"));
        // Choosing a user curve emits the write-enabled colour once, then all 128 columns.
        QCOMPARE(colours.size(), 1);
        QCOMPARE(colours.first().first().toBool(), true);
        QCOMPARE(colsOf(cols), wholeTable(CurveTables::linear()));
        QVERIFY(templateButtonsVisible(w));
        QVERIFY(w.form.warningLabel->isHidden());

        w.form.TableMenu->setCurrentText(QStringLiteral("Custom 1"));
        // Cleared after the switch to Custom 1, so only the click's own column is counted.
        cols.clear();
        QSignalSpy sends(&w, SIGNAL(signalSendUserTables()));
        w.slotMouseClicked(10, 90);
        QCOMPARE(colsOf(cols), Cols({qMakePair(10, 90)}));
        QCOMPARE(int(w.userTable1[10]), 90);
        QVERIFY(w.userTable2 == CurveTables::linear());
        w.slotSendTablesToBoard();
        QCOMPARE(sends.size(), 1);
        // The scene shows 90 at column 10, so the edit reached it through signalUpdateCol.
        QCOMPARE(shownValue(w, 10), 90);

        // A fixed curve in between leaves the user curve as it was.
        w.form.TableMenu->setCurrentText(QStringLiteral("Logarithmic"));
        cols.clear();
        w.form.TableMenu->setCurrentText(QStringLiteral("Custom 1"));
        curveTable expected = CurveTables::linear();
        expected[10] = 90;
        // Returning to Custom 1 redraws from userTable1: column 10 is 90, not logarithmic's 0.
        QCOMPARE(colsOf(cols), wholeTable(expected));
        QCOMPARE(int(CurveTables::logarithmic()[10]), 0);
    }

    void templateIntoUserCurve()
    {
        TableInterface w;
        w.slotEnable(true);
        w.form.TableMenu->setCurrentText(QStringLiteral("Custom 2"));
        QSignalSpy cols(&w, SIGNAL(signalUpdateCol(int, int)));
        QSignalSpy sends(&w, SIGNAL(signalSendUserTables()));
        QTest::mouseClick(w.form.Exponential, Qt::LeftButton);
        QCOMPARE(colsOf(cols), wholeTable(CurveTables::exponential()));
        QVERIFY(w.userTable2 == CurveTables::exponential());
        QVERIFY(w.userTable1 == CurveTables::linear());
        // A template click sends by itself, without slotSendTablesToBoard, and writes only into
        // the current user curve.
        QCOMPARE(sends.size(), 1);
    }

    void outOfRangeIgnored()
    {
        TableInterface w;
        w.slotEnable(true);
        w.form.TableMenu->setCurrentText(QStringLiteral("Custom 1"));
        QSignalSpy cols(&w, SIGNAL(signalUpdateCol(int, int)));
        // Columns 128 and -1 fall outside 0..127, value 200 is above 127 and x -4 is negative:
        // none of them changes a table or emits.
        w.slotEditUserTable(128, 5);
        w.slotEditUserTable(-1, 5);
        w.slotMouseClicked(3, 200);
        w.slotMouseClicked(-4, 20);
        QVERIFY(w.userTable1 == CurveTables::linear() && w.userTable2 == CurveTables::linear());
        QCOMPARE(cols.size(), 0);

        // Names no curve has are ignored.
        w.slotDisplayTable(QStringLiteral("Quadratic"));
        QCOMPARE(cols.size(), 0);
        w.slotLoadTableTemplate();
        // Called directly rather than from a button, these template slots emit nothing.
        w.slotSetCustomTemplate();
        QCOMPARE(cols.size(), 0);

        // Entry 5 of user table 2 redraws through any number but 0.
        w.userTable2[5] = 77;
        w.slotDisplayUserTable(5);
        // A full redraw of 128 pairs, and entry 5 carries user table 2's 77.
        QCOMPARE(cols.size(), 128);
        QCOMPARE(cols.at(5).at(1).toInt(), 77);

        // A received value beyond the drawing is shown at its top and kept.
        cols.clear();
        w.userTable1[7] = 200;
        w.refreshView();
        // A stored 200 is drawn at 127 but kept as 200 in the table.
        QCOMPARE(cols.at(7).at(1).toInt(), 127);
        QCOMPARE(int(w.userTable1[7]), 200);
    }

    // Until the device's tables are there the user curves cannot be drawn on, and the label
    // says why.
    void unusableUntilTheDeviceAnswers()
    {
        TableInterface w;
        QSignalSpy cols(&w, SIGNAL(signalUpdateCol(int, int)));
        QSignalSpy sends(&w, SIGNAL(signalSendUserTables()));
        QSignalSpy colours(&w, SIGNAL(signalSetTableColorWriteEnabled(bool)));
        w.form.TableMenu->setCurrentText(QStringLiteral("Custom 1"));
        // Without slotEnable, choosing a user curve sends the read-only colour.
        QCOMPARE(colours.last().first().toBool(), false);
        QVERIFY(!templateButtonsVisible(w));
        QVERIFY(!w.form.warningLabel->isHidden());
        QCOMPARE(w.form.warningLabel->text(), QStringLiteral("Receiving Data..."));
        cols.clear();
        w.slotMouseClicked(10, 90);
        w.slotSendTablesToBoard();
        QCOMPARE(cols.size(), 0);
        QCOMPARE(sends.size(), 0);
        QVERIFY(w.userTable1 == CurveTables::linear());

        // The waiting text can be replaced while the window waits, and the label updates at once.
        w.setUnavailableText(QStringLiteral("No reply from the device"));
        QCOMPARE(w.form.warningLabel->text(), QStringLiteral("No reply from the device"));

        w.slotEnable(true);
        // Enabling switches the current user curve to editable, shows the buttons and hides the
        // label, so the same click that was ignored before now writes 90.
        QCOMPARE(colours.last().first().toBool(), true);
        QVERIFY(templateButtonsVisible(w));
        QVERIFY(w.form.warningLabel->isHidden());
        w.slotMouseClicked(10, 90);
        QCOMPARE(int(w.userTable1[10]), 90);

        // A fixed curve still reads as read-only while the window waits.
        w.slotEnable(false);
        // For a fixed curve the read-only text replaces the waiting text, even while the window
        // waits.
        w.form.TableMenu->setCurrentText(QStringLiteral("Invert"));
        QCOMPARE(w.form.warningLabel->text(),
                 QStringLiteral("This is a read-only table. Select a custom table to create your own curve."));
    }
};

VELKORA_TEST_MAIN(TableInterfaceTest)
#include "tst_tableinterface.moc"
