// The curve scene in the curve-table window's view, driven by synthetic mouse events: where the
// blocks stand, how the cross-hair and coordinate box follow the pointer, and which calls a
// press, a drag and a release make on the window.

#include "tableinterface.h"
#include "testsupport.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>

namespace {
// Searches the whole QML tree under the root object for the first item whose objectName matches,
// so every name looked up here must be unique in the scene; returns nullptr when no item has that
// name.
QQuickItem *item(TableInterface &w, const char *name)
{
    return w.quickWidget->rootObject()->findChild<QQuickItem *>(QLatin1String(name));
}

// Asks the scene's Repeater for its delegate at index col through a meta-call, so the delegate
// item is reachable without knowing its QML type; found stays nullptr if the call does not return
// an item.
QQuickItem *column(TableInterface &w, int col)
{
    QQuickItem *found = nullptr;
    QMetaObject::invokeMethod(item(w, "repeater"), "itemAt", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, col));
    return found;
}

// The block inside a column is the square that stands at that column's value; it is only reachable
// once the column delegate exists.
QQuickItem *block(TableInterface &w, int col)
{
    return column(w, col)->findChild<QQuickItem *>(QStringLiteral("block"));
}

// The button argument is the one that changed state (none for a move, left for press and release),
// while buttons is what is held after the event; the global position is mapped so the event looks
// like real pointer input on the widget.
void mouse(TableInterface &w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w.quickWidget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w.quickWidget, &event);
}

// Moving there first puts the hover-driven cross-hair and box on the point before the press, as a
// real pointer would arrive before clicking.
void press(TableInterface &w, QPoint at)
{
    mouse(w, QEvent::MouseMove, at, Qt::NoButton);
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
}

// Buttons is NoButton because nothing is held once the left button is up.
void release(TableInterface &w, QPoint at)
{
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Lines the scene's engine writes about the scene file: an undefined property read, a deprecated
// handler form, a type error.
QStringList sceneWarnings;
// Kept so every message still reaches the earlier handler and so cleanupTestCase can put it back.
QtMessageHandler previousHandler = nullptr;
// Collects only the messages that name the scene file, across all test functions, and forwards
// every message unchanged.
void collectSceneWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("TableEditor.qml")))
        sceneWarnings << message;
    previousHandler(type, context, message);
}

// The (column, value) pair of the spy's latest emission; the spy must hold at least one.
QPair<int, int> lastCol(const QSignalSpy &spy)
{
    return qMakePair(spy.last().at(0).toInt(), spy.last().at(1).toInt());
}
} // namespace

// Each test function gets a fresh window from init, so curve tables and pointer state never carry
// over from one function to the next.
class TableEditorTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TableInterface> window;

private slots:
    // The software scene-graph backend lets the scene render without a GPU; the handler goes in
    // before any window is made, so warnings raised while the scene loads are caught too.
    void initTestCase()
    {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        previousHandler = qInstallMessageHandler(collectSceneWarnings);
    }

    // Fails the run once, at the end, listing every scene-file warning collected by any test
    // function.
    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        QVERIFY2(sceneWarnings.isEmpty(), qPrintable(sceneWarnings.join(QLatin1Char('\n'))));
    }

    // A window showing user curve 1, usable, shown.
    void init()
    {
        window = std::make_unique<TableInterface>();
        window->slotEnable(true);
        window->form.TableMenu->setCurrentText(QStringLiteral("Custom 1"));
        window->show();
        // Geometry checks need the scene laid out, which only happens once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        window.reset();
    }

    void blocksAndColours()
    {
        TableInterface &w = *window;
        // Each step of value or column is 4 pixels: value 127 at column 0 puts the block at the
        // frame's top-left, and value 0 at column 127 puts it at 127 × 4 = 508 on both axes.
        emit w.signalUpdateCol(0, 127);
        emit w.signalUpdateCol(127, 0);
        QCOMPARE(block(w, 0)->mapToItem(item(w, "tableFrame"), QPointF(0, 0)), QPointF(0, 0));
        QCOMPARE(block(w, 127)->mapToItem(item(w, "tableFrame"), QPointF(0, 0)), QPointF(508, 508));
        QCOMPARE(block(w, 127)->size(), QSizeF(4, 4));
        emit w.signalUpdateCol(500, 3); // no such column: nothing happens

        // A user curve shows its blocks half-transparent green; a fixed curve such as Sine turns
        // them half-transparent red and makes the cross-hair and coordinate box fully transparent.
        const QColor green = QColor::fromRgbF(0, 1, 0, 0.5);
        const QColor red = QColor::fromRgbF(1, 0, 0, 0.5);
        for (int col : {0, 64, 127})
            QCOMPARE(column(w, col)->property("blockColor").value<QColor>(), green);
        QVERIFY(item(w, "xLoc")->property("color").value<QColor>().alphaF() > 0.19);
        w.form.TableMenu->setCurrentText(QStringLiteral("Sine"));
        for (int col : {0, 64, 127})
            QCOMPARE(column(w, col)->property("blockColor").value<QColor>(), red);
        for (const char *name : {"xLoc", "yLoc", "coordinateBox", "coordinateText"})
            QCOMPARE(item(w, name)->property("color").value<QColor>().alphaF(), 0.0);
    }

    // Corners, the snapping inside a column, and the box beside the pointer.
    void pressesMapToColumnAndValue_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("value");
        QTest::addColumn<QPointF>("cross");
        QTest::addColumn<QPointF>("box");
        // The column is (x − 16) / 4, rounded down, so x = 19 still gives column 0 and x = 20
        // gives column 1. The cross-hair's x is column × 4, and the box stands 24 pixels to its
        // right. Near the right and bottom edges the box moves to the other side: the cross-hair
        // at (508, 510) puts the box at (452, 491).
        QTest::newRow("top left") << QPoint(16, 16) << 0 << 127 << QPointF(0, 2) << QPointF(24, 24);
        QTest::newRow("bottom right") << QPoint(524, 524) << 127 << 0 << QPointF(508, 510) << QPointF(452, 491);
        QTest::newRow("17 is column 0") << QPoint(17, 16) << 0 << 127 << QPointF(0, 2) << QPointF(24, 24);
        QTest::newRow("19 is column 0") << QPoint(19, 16) << 0 << 127 << QPointF(0, 2) << QPointF(24, 24);
        QTest::newRow("20 is column 1") << QPoint(20, 16) << 1 << 127 << QPointF(4, 2) << QPointF(28, 24);
    }

    void pressesMapToColumnAndValue()
    {
        QFETCH(QPoint, at);
        QFETCH(int, col);
        QFETCH(int, value);
        QFETCH(QPointF, cross);
        QFETCH(QPointF, box);
        TableInterface &w = *window;
        // One press makes one signalUpdateCol and writes the value into userTable1, because init
        // selects the first custom curve; signalSendUserTables waits for the release.
        QSignalSpy cols(&w, SIGNAL(signalUpdateCol(int, int)));
        QSignalSpy sends(&w, SIGNAL(signalSendUserTables()));
        press(w, at);
        QCOMPARE(cols.size(), 1);
        QCOMPARE(lastCol(cols), qMakePair(col, value));
        QCOMPARE(int(w.userTable1[size_t(col)]), value);
        QCOMPARE(QPointF(item(w, "xLoc")->x(), item(w, "yLoc")->y()), cross);
        QCOMPARE(item(w, "coordinateBox")->position(), box);
        QCOMPARE(item(w, "coordinateBox")->size(), QSizeF(50, 15));
        QCOMPARE(item(w, "coordinateText")->property("text").toString(), QStringLiteral("%1, %2").arg(col).arg(value));
        release(w, at);
        QCOMPARE(sends.size(), 1);
    }

    // A drag reports every position; only the release sends; hovering reports nothing.
    void dragAndHover()
    {
        TableInterface &w = *window;
        QSignalSpy cols(&w, SIGNAL(signalUpdateCol(int, int)));
        QSignalSpy sends(&w, SIGNAL(signalSendUserTables()));
        // Hover only: the cross-hair follows to (200 − 16) / 4 = column 46, so its x is 46 × 4 =
        // 184, yet no column is reported.
        mouse(w, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton);
        mouse(w, QEvent::MouseMove, QPoint(200, 300), Qt::NoButton);
        QCOMPARE(cols.size(), 0);
        QCOMPARE(item(w, "xLoc")->x(), 184.0);

        press(w, QPoint(177, 178)); // column (176 - 16) / 4 = 40, value 127 - (176 - 14) / 4 = 87
        // Each move with the left button held reports the column and value under the pointer, one
        // emission per move.
        mouse(w, QEvent::MouseMove, QPoint(181, 126), Qt::LeftButton);
        mouse(w, QEvent::MouseMove, QPoint(185, 110), Qt::LeftButton);
        QCOMPARE(colsOf3(cols), (QList<QPair<int, int>>{{40, 87}, {41, 100}, {42, 104}}));
        QCOMPARE(sends.size(), 0);
        release(w, QPoint(185, 110));
        QCOMPARE(sends.size(), 1);
        QCOMPARE(int(w.userTable1[41]), 100);

        // Left at column 40, value 100; a press in the margin reports that point.
        mouse(w, QEvent::MouseMove, QPoint(177, 124), Qt::NoButton);
        // The move to (5, 5) is in the margin outside the frame, so the press below has no column
        // of its own under it.
        mouse(w, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
        cols.clear();
        mouse(w, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        QCOMPARE(lastCol(cols), qMakePair(40, 100));
        release(w, QPoint(5, 5));
        QCOMPARE(sends.size(), 2);
        // Over the margin the box turns away from the pointer but stays white.
        QCOMPARE(item(w, "coordinateBox")->position(), QPointF(12, 12));
    }

    void pressOnFixedCurveChangesNothing()
    {
        TableInterface &w = *window;
        w.form.TableMenu->setCurrentText(QStringLiteral("Exponential"));
        QSignalSpy cols(&w, SIGNAL(signalUpdateCol(int, int)));
        QSignalSpy sends(&w, SIGNAL(signalSendUserTables()));
        // (100 − 16) / 4 = column 21, so the entry read below is the one under the press.
        press(w, QPoint(100, 100));
        mouse(w, QEvent::MouseMove, QPoint(120, 140), Qt::LeftButton);
        release(w, QPoint(120, 140));
        QCOMPARE(cols.size(), 0);
        QCOMPARE(sends.size(), 0);
        QVERIFY(w.userTable1 == CurveTables::linear() && w.userTable2 == CurveTables::linear());
        QCOMPARE(int(CurveTables::exponential()[21]), 50);
    }

    void boxSizeFollowsPlatformText()
    {
        TableInterface &w = *window;
        // The scene reads the context property Q_OS to size the box; changing it at run time
        // re-evaluates the binding, giving 70 × 22 for WIN and 50 × 15 for MAC, which is the same
        // size the other test functions see.
        w.quickWidget->rootContext()->setContextProperty(QStringLiteral("Q_OS"), QStringLiteral("WIN"));
        QCOMPARE(item(w, "coordinateBox")->size(), QSizeF(70, 22));
        w.quickWidget->rootContext()->setContextProperty(QStringLiteral("Q_OS"), QStringLiteral("MAC"));
        QCOMPARE(item(w, "coordinateBox")->size(), QSizeF(50, 15));
    }

private:
    // Every emission the spy holds, in order, as (column, value) pairs.
    static QList<QPair<int, int>> colsOf3(const QSignalSpy &spy)
    {
        QList<QPair<int, int>> cols;
        for (const QList<QVariant> &call : spy)
            cols << qMakePair(call.at(0).toInt(), call.at(1).toInt());
        return cols;
    }
};

VELKORA_TEST_MAIN(TableEditorTest)
#include "tst_tableeditor.moc"
