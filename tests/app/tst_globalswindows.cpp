// The global-settings windows through the real main window against the device emulator over
// the MIDI system: what opening a window asks and shows, what each edit sends (decoded by the
// emulator), that nothing is sent over settings the editor has not read, and nothing for a
// visit or a click that changes no value.

#include "cvtrimsinterface.h"
#include "devicetestsupport.h"
#include "emulator_globals.h"
#include "mididevicemanager.h"
#include "perkeysensitivities.h"
#include "syncvelkoradialog.h"
#include "tableinterface.h"

#include <QLineEdit>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>

using namespace MidiTest;
using Settings = EmulatorGlobals::Settings;

namespace {
const QByteArray request = QByteArray::fromHex("f0000f3a7a19000100025001743e0010f7");


QString describe(const Settings &s)
{
    auto hex = [](const uchar *data, int n) { return QByteArray(reinterpret_cast<const char *>(data), n).toHex(' '); };
    return QStringLiteral("keys %1\ntable1 %2\ntable2 %3\ntrims %4 offsets %5 %6 %7 dim %8 bright %9")
        .arg(QString(hex(s.perKey.data(), 25)), QString(hex(s.table1.data(), 128)), QString(hex(s.table2.data(), 128)),
             QString(hex(s.trims.data(), 3)))
        .arg(s.offsets[0])
        .arg(s.offsets[1])
        .arg(s.offsets[2])
        .arg(s.dimKeys)
        .arg(s.brightKeys);
}

// The left button over a widget of a shown window, delivered by the window system as the
// user's mouse is: pressed, moved while held (or hovering), released.
void mouse(QWidget *widget, QEvent::Type type, QPoint at)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint inWindow = widget->mapTo(widget->window(), at);
    if (type == QEvent::MouseButtonPress)
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow);
    else if (type == QEvent::MouseButtonRelease)
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow);
    else
        QTest::mouseMove(window, inWindow);
}

QPoint handleCentre(const QSlider *slider)
{
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.subControls = QStyle::SC_All;
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.upsideDown = slider->orientation() == Qt::Vertical ? !slider->invertedAppearance() : slider->invertedAppearance();
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider).center();
}

// A stroke on the curve view: columns 0 to 9, each drawn at value 127 - (y - 14) / 4; the
// values it leaves in the table.
QList<int> drawStroke(QQuickWidget *view)
{
    QList<int> values;
    mouse(view, QEvent::MouseMove, QPoint(16, 400));
    mouse(view, QEvent::MouseButtonPress, QPoint(16, 400));
    for (int col = 0; col < 10; ++col) {
        const int y = 400 - 8 * col;
        if (col > 0)
            mouse(view, QEvent::MouseMove, QPoint(16 + 4 * col, y));
        values << 127 - (y - 14) / 4;
    }
    mouse(view, QEvent::MouseButtonRelease, QPoint(52, 328));
    return values;
}
} // namespace

#define COMPARE_SETTINGS(actual, expected)                                                                             \
    QVERIFY2((actual) == (expected),                                                                                   \
             qPrintable(QStringLiteral("\nactual:\n%1\nexpected:\n%2").arg(describe(actual), describe(expected))))

class TestGlobalsWindows : public DeviceTestCase
{
    Q_OBJECT
private:
    EmulatorGlobals &device() { return emulator->globals(); }
    MainWindow &mw() { return *editor->window; }

    QList<QByteArray> received(int size) const
    {
        QList<QByteArray> found;
        for (const QByteArray &bytes : emulator->receivedBytes())
            if (bytes.size() == size && uchar(bytes.at(0)) == 0xF0)
                found << bytes;
        return found;
    }

    // The main window finds the device's ports, links it and offers the sync roads; the first
    // road makes the SysEx hook the globals replies come through.
    void link()
    {
        QVERIFY(waitUntil([&] { return mw().deviceLinked && mw().syncDialog->isVisible(); }, 15000));
        chooseSyncRoad(QStringLiteral("Editor to Velkora"));
    }

    bool windowsUsable()
    {
        return mw().uiPerKey->masterFrame->isHidden() && mw().cvTrimsInterface->form.masterFrame->isHidden()
            && mw().tableInterface->isUsable();
    }

    // Opens a window and waits for the device's values to be shown; the test server may lose
    // a message now and then, so the request is made again as a user would.
    void openAndRead(const char *slot)
    {
        QVERIFY(QMetaObject::invokeMethod(&mw(), slot));
        waitForTheDevicesValues();
    }
    void waitForTheDevicesValues()
    {
        QVERIFY(waitUntil([&] { return windowsUsable(); }, 8000, [&] { mw().slotSendGlobalsRequest(); }, 2000));
    }

    // Opens a window from the Hardware menu with the mouse and waits for the device's values;
    // a request the test server lost is made again as a user would, by choosing it again.
    void openFromMenu(const QString &entry)
    {
        editor->chooseFromMenu(QStringLiteral("Hardware"), entry);
        QVERIFY(waitUntil([&] { return windowsUsable(); }, 8000,
                          [&] { editor->chooseFromMenu(QStringLiteral("Hardware"), entry); }, 2000));
    }

    // A trim typed into its box: clicked, all selected, the digits typed.
    void typeInto(QAbstractSpinBox *box, const QString &text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }

    // A slider's handle pressed and dragged `pixels` up (down when negative), still held.
    void grabAndDrag(QSlider *slider, int pixels)
    {
        const QPoint from = handleCentre(slider);
        mouse(slider, QEvent::MouseMove, from);
        mouse(slider, QEvent::MouseButtonPress, from);
        for (int step = 1; step <= qAbs(pixels); ++step)
            mouse(slider, QEvent::MouseMove, from - QPoint(0, pixels > 0 ? step : -step));
        QVERIFY(slider->isSliderDown());
    }
    void letGo(QSlider *slider)
    {
        mouse(slider, QEvent::MouseButtonRelease, handleCentre(slider));
        QVERIFY(!slider->isSliderDown());
    }

    // The emulator answering at once, and as late as a slow device does within the time-out.
    static constexpr int lateReplyMs = 1200;
    static void replyTimings()
    {
        QTest::addColumn<int>("replyDelayMs");
        QTest::newRow("reply at once") << 0;
        QTest::newRow("reply late") << lateReplyMs;
    }

    // A mouse event as the system delivers it; a move carries the buttons held.
    static void sendMouse(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, to->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }

    QSpinBox *settingsBox(const char *name) { return mw().findChild<QSpinBox *>(QLatin1String(name)); }
    int sysExSent()
    {
        int count = 0;
        for (const QByteArray &bytes : emulator->receivedBytes())
            count += uchar(bytes.at(0)) == 0xF0;
        return count;
    }

    // The device's settings read by opening a window, which is closed again: the Settings tab
    // shows its key brightness.
    void readKeyBrightness()
    {
        openFromMenu(QStringLiteral("Per Key Sensitivities..."));
        mw().perKeyWindow->close();
        QCOMPARE(settingsBox("SEQ_dim_keys")->value(), 7);
        QCOMPARE(settingsBox("SEQ_bright_keys")->value(), 15);
    }

    // Key 3's slider dragged up and let go: the device then holds `expected` with that key's new
    // value, after `stored` messages.
    void dragKeyThree(Settings expected, int stored)
    {
        QSlider *slider = mw().perKeyWindow->slider(3);
        grabAndDrag(slider, 10);
        letGo(slider);
        waitForStored(stored);
        expected.perKey[2] = uchar(slider->value());
        QVERIFY(slider->value() > 42);
        COMPARE_SETTINGS(device().settings(), expected);
    }

    void waitForStored(int count)
    {
        QVERIFY2(waitUntil([&] { return device().stored() >= count; }, 5000),
                 qPrintable(QStringLiteral("stored %1, refused %2: %3")
                                .arg(device().stored())
                                .arg(device().refused())
                                .arg(device().lastRefusal())));
        QTest::qWait(100);
        QCOMPARE(device().stored(), count);
        QCOMPARE(device().refused(), 0);
    }

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    }

    void init()
    {
        home = std::make_unique<EditorHome>();
        plugEmulator(QStringLiteral("Velkora Globals Test"));
        if (QTest::currentTestFailed())
            return;
        device().setSettings(Settings::distinctive());
        editor = std::make_unique<EditorWindow>();
        mw().show();
        link();
        QTest::qWait(200); // the preset the road sent has arrived
        emulator->clearReceived();
    }

    void cleanup()
    {
        editor.reset();
        emulator.reset();
        home.reset();
    }

    // Each window asks with the 17-byte request; the reply fills all three, as the device holds
    // them, and nothing goes back.
    void openingAWindowShowsTheDevicesValues_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("window");
        QTest::newRow("per key") << "slotOpenPerKeySensitivitiesWindow" << "PerKeySensitivities";
        QTest::newRow("tables") << "slotOpenTableInterface" << "TableInterface";
        QTest::newRow("cv trims") << "slotOpenCvTrimsInterface" << "CvTrimsInterface";
    }

    void openingAWindowShowsTheDevicesValues()
    {
        QFETCH(QString, slot);
        QFETCH(QString, window);
        openAndRead(qPrintable(slot));
        QVERIFY(!received(17).isEmpty());
        for (const QByteArray &asked : received(17))
            QCOMPARE(asked, request);
        QCOMPARE(device().requests(), received(17).size());
        QWidget *shown = window == QLatin1String("PerKeySensitivities") ? static_cast<QWidget *>(mw().perKeyWindow)
                       : window == QLatin1String("TableInterface")      ? static_cast<QWidget *>(mw().tableInterface)
                                                                        : static_cast<QWidget *>(mw().cvTrimsInterface);
        QVERIFY(shown->isVisible());

        const Settings s = Settings::distinctive();
        for (int key = 1; key <= 24; ++key)
            QCOMPARE(mw().perKeyWindow->slider(key)->value(), 39 + key);
        QCOMPARE(mw().perKeyWindow->slider(25)->value(), 32);
        QVERIFY(mw().tableInterface->userTable1 == s.table1);
        QVERIFY(mw().tableInterface->userTable2 == s.table2);
        CvTrimsInterface *cv = mw().cvTrimsInterface;
        QCOMPARE(cv->form.voTrim->value(), 0.95);
        QCOMPARE(cv->form.oneTwoVoTrim->value(), 1.03);
        QCOMPARE(cv->form.hzVoltTrim->value(), 1.06);
        QCOMPARE(cv->form.voOffset->value(), -5);
        QCOMPARE(cv->form.oneTwoVoOffset->value(), 127);
        QCOMPARE(cv->oneTwoVoOffset, 300);
        QCOMPARE(cv->form.hzVoltOffset->value(), -127);
        QCOMPARE(settingsBox("SEQ_dim_keys")->value(), 7);
        QCOMPARE(settingsBox("SEQ_bright_keys")->value(), 15);

        // A user curve shown is the device's.
        mw().tableInterface->form.TableMenu->setCurrentText(QStringLiteral("Custom 2"));
        QSignalSpy cols(mw().tableInterface, SIGNAL(signalUpdateCol(int, int)));
        mw().tableInterface->refreshView();
        QCOMPARE(cols.size(), 128);
        QCOMPARE(cols.at(100).at(1).toInt(), 60);

        QTest::qWait(400); // past the trims' send delay: showing them sent nothing
        QCOMPARE(received(EmulatorGlobals::messageSize).size(), 0);
    }

    // One released slider: one message, the device's values with that one changed; the values
    // the widgets could not show go back as they came.
    void sliderReleaseSendsOnce()
    {
        openAndRead("slotOpenPerKeySensitivitiesWindow");
        QSlider *slider = mw().perKeyWindow->slider(7);
        slider->setSliderDown(true);
        slider->setValue(90);
        slider->setSliderDown(false);
        waitForStored(1);
        QCOMPARE(received(EmulatorGlobals::messageSize).size(), 1);
        Settings expected = Settings::distinctive();
        expected.perKey[6] = 90;
        COMPARE_SETTINGS(device().settings(), expected);

        // Arrow keys send as a drag does: once, when the key presses have stopped.
        slider->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(slider, Qt::Key_Down, Qt::NoModifier, 30);
        waitForStored(2);
        expected.perKey[6] = 87;
        COMPARE_SETTINGS(device().settings(), expected);
    }

    void resetAllKeys()
    {
        openAndRead("slotOpenPerKeySensitivitiesWindow");
        QTest::mouseClick(mw().perKeyWindow->findChild<QPushButton *>(QStringLiteral("ResetPerKeySensitivities")),
                          Qt::LeftButton);
        waitForStored(1);
        Settings expected = Settings::distinctive();
        expected.perKey.fill(64);
        COMPARE_SETTINGS(device().settings(), expected);
    }

    // Tables read, shown and sent back unedited stay the device's, whatever their shape.
    void tablesRoundTrip()
    {
        openAndRead("slotOpenTableInterface");
        auto *dim = mw().findChild<QSpinBox *>(QStringLiteral("SEQ_dim_keys"));
        dim->setValue(9);
        emit dim->editingFinished();
        waitForStored(1);
        Settings expected = Settings::distinctive();
        expected.dimKeys = 9;
        COMPARE_SETTINGS(device().settings(), expected);
    }

    // A curve drawn with the mouse and released: the device holds that curve.
    void drawnCurveReachesTheDevice()
    {
        openAndRead("slotOpenTableInterface");
        TableInterface *tables = mw().tableInterface;
        tables->form.TableMenu->setCurrentText(QStringLiteral("Custom 1"));
        const QList<int> drawn = drawStroke(tables->quickWidget);
        waitForStored(1);
        Settings expected = Settings::distinctive();
        for (int col = 0; col < 10; ++col)
            expected.table1[size_t(col)] = uchar(drawn.at(col));
        COMPARE_SETTINGS(device().settings(), expected);
        QCOMPARE(received(EmulatorGlobals::messageSize).size(), 1);
    }

    // Clicking into "Dim Keys" and "Bright Keys" and leaving them as they were asks and sends
    // nothing; a value typed there goes out with the other as the device holds it.
    void keyBrightnessVisitIsNoEdit_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::newRow("device's settings not read yet") << false;
        QTest::newRow("device's settings read") << true;
    }

    void keyBrightnessVisitIsNoEdit()
    {
        QFETCH(bool, readFirst);
        QSpinBox *dim = settingsBox("SEQ_dim_keys");
        QSpinBox *bright = settingsBox("SEQ_bright_keys");
        if (readFirst)
            readKeyBrightness();
        turnToSettings();
        emulator->clearReceived();
        const int requests = device().requests();
        clickInto(dim);
        clickInto(bright);
        QVERIFY(!dim->hasFocus());
        QTest::keyClick(bright, Qt::Key_Return);
        QTest::keyClick(bright, Qt::Key_Tab);
        QVERIFY(!bright->hasFocus());
        QTest::qWait(500);
        QCOMPARE(sysExSent(), 0);
        QCOMPARE(device().requests(), requests);
        QCOMPARE(device().stored(), 0);

        typeAndLeave(dim, QStringLiteral("9"), Qt::Key_Tab);
        waitForStored(1);
        Settings expected = Settings::distinctive();
        expected.dimKeys = 9;
        COMPARE_SETTINGS(device().settings(), expected);
        QCOMPARE(bright->value(), 15);
    }

    // "Dim Keys" typed while no device is linked is a change waiting to be sent, as one typed
    // before the device's settings are read: the road chosen on the next link asks for them and
    // it goes once, with "Bright Keys" as the device holds it. From then on the boxes and the
    // device agree, and a slider moved later sends them unchanged.
    // With a slow device the window's request goes out before the road's is answered: its
    // reply, made before the typed value arrived, changes nothing.
    void keyBrightnessTypedWhileUnlinkedGoesOnce_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::addColumn<int>("replyDelayMs");
        QTest::newRow("device's settings not read yet") << false << 0;
        QTest::newRow("device's settings read") << true << 0;
        QTest::newRow("device's settings read, the device answering late") << true << 1000;
    }
    void keyBrightnessTypedWhileUnlinkedGoesOnce()
    {
        QFETCH(bool, readFirst);
        QFETCH(int, replyDelayMs);
        QSpinBox *dim = settingsBox("SEQ_dim_keys");
        if (readFirst)
            readKeyBrightness();
        emulator->unplug();
        QVERIFY(waitUntil([&] { return !mw().deviceLinked; }, 5000));
        turnToSettings();
        typeAndLeave(dim, QStringLiteral("12"), Qt::Key_Tab);
        QVERIFY(!dim->hasFocus());

        device().setReplyDelay(replyDelayMs);
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
        QSignalSpy replies(mw().sysExCodec, SIGNAL(signalGlobalsReceived()));
        link();
        // The window opened a moment after the road: on a slow device its reply comes apart
        // from the road's, after the typed value has gone out.
        if (replyDelayMs > 0)
            QTest::qWait(replyDelayMs / 3);
        openFromMenu(QStringLiteral("Per Key Sensitivities..."));
        waitForStored(1);
        // Both requests answered: the road's and the window's.
        QVERIFY(waitUntil([&] { return replies.size() >= 2; }, 5000));
        Settings expected = Settings::distinctive();
        expected.dimKeys = 12;
        COMPARE_SETTINGS(device().settings(), expected);
        QCOMPARE(dim->value(), 12);
        QCOMPARE(settingsBox("SEQ_bright_keys")->value(), 15);
        const QList<QByteArray> sent = received(EmulatorGlobals::messageSize);
        QCOMPARE(sent.size(), 1);
        Settings carried;
        QVERIFY2(EmulatorGlobals::parseMessage(sent.at(0), &carried, &why), qPrintable(why));
        COMPARE_SETTINGS(carried, expected);

        dragKeyThree(expected, 2);
        QCOMPARE(dim->value(), 12);
        QCOMPARE(settingsBox("SEQ_bright_keys")->value(), 15);
    }

    // A slider pressed and released by the mouse without moving sends nothing and keeps what
    // the key holds, also a value it cannot show; dragged, it sends that key's new value with
    // everything else as the device holds it.
    void sliderClickWithoutMoveIsNoEdit_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shown");
        QTest::newRow("key holding 46") << 7 << 46;
        QTest::newRow("key holding 200, shown as 32") << 25 << 32;
    }

    void sliderClickWithoutMoveIsNoEdit()
    {
        QFETCH(int, key);
        QFETCH(int, shown);
        openFromMenu(QStringLiteral("Per Key Sensitivities..."));
        PerKeySensitivities *window = mw().perKeyWindow;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QSlider *slider = window->slider(key);
        QCOMPARE(slider->value(), shown);
        emulator->clearReceived();
        QSignalSpy pressed(slider, SIGNAL(sliderPressed()));
        QSignalSpy released(slider, SIGNAL(sliderReleased()));
        const QPoint handle = handleCentre(slider);
        for (int click = 0; click < 2; ++click) {
            sendMouse(slider, QEvent::MouseButtonPress, handle, Qt::LeftButton);
            sendMouse(slider, QEvent::MouseButtonRelease, handle, Qt::NoButton);
        }
        QCOMPARE(pressed.size(), 2); // the handle itself was taken
        QCOMPARE(released.size(), 2);
        QTest::qWait(500);
        QCOMPARE(sysExSent(), 0);
        QCOMPARE(slider->value(), shown);
        QCOMPARE(device().stored(), 0);

        sendMouse(slider, QEvent::MouseButtonPress, handle, Qt::LeftButton);
        sendMouse(slider, QEvent::MouseMove, handle - QPoint(0, 15), Qt::LeftButton);
        sendMouse(slider, QEvent::MouseButtonRelease, handle - QPoint(0, 15), Qt::NoButton);
        const int moved = slider->value();
        QVERIFY2(moved > shown, qPrintable(QString::number(moved)));
        waitForStored(1);
        Settings expected = Settings::distinctive();
        expected.perKey[size_t(key - 1)] = uchar(moved);
        COMPARE_SETTINGS(device().settings(), expected);
    }

    // The Tables window closed in the middle of a stroke: the stroke goes to the device as a
    // release would send it, the window shows it when opened again, and the next stroke's
    // first point is drawn.
    void strokeEndedByClosingTheWindow()
    {
        openFromMenu(QStringLiteral("Tables..."));
        TableInterface *tables = mw().tableInterface;
        QVERIFY(QTest::qWaitForWindowExposed(tables));
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(tables->form.TableMenu, Qt::Key_Down);
        QCOMPARE(tables->form.TableMenu->currentText(), QStringLiteral("Custom 1"));
        QQuickWidget *view = tables->quickWidget;
        auto valueAt = [](int y) { return uchar(127 - (y - 14) / 4); };

        sendMouse(view, QEvent::MouseMove, QPoint(16, 400), Qt::NoButton);
        sendMouse(view, QEvent::MouseButtonPress, QPoint(16, 400), Qt::LeftButton);
        for (int col = 1; col < 5; ++col)
            sendMouse(view, QEvent::MouseMove, QPoint(16 + 4 * col, 400 - 8 * col), Qt::LeftButton);
        tables->close();
        QVERIFY(!view->rootObject()->findChild<QQuickItem *>(QStringLiteral("mousearea"))->property("pressed").toBool());
        waitForStored(1);
        Settings expected = Settings::distinctive();
        for (int col = 0; col < 5; ++col)
            expected.table1[size_t(col)] = valueAt(400 - 8 * col);
        COMPARE_SETTINGS(device().settings(), expected);

        openFromMenu(QStringLiteral("Tables..."));
        QVERIFY(QTest::qWaitForWindowExposed(tables));
        QCOMPARE(tables->form.TableMenu->currentText(), QStringLiteral("Custom 1"));
        QVERIFY(tables->userTable1 == expected.table1);
        sendMouse(view, QEvent::MouseMove, QPoint(96, 200), Qt::NoButton);
        sendMouse(view, QEvent::MouseButtonPress, QPoint(96, 200), Qt::LeftButton);
        sendMouse(view, QEvent::MouseButtonRelease, QPoint(96, 200), Qt::NoButton);
        waitForStored(2);
        expected.table1[20] = valueAt(200);
        COMPARE_SETTINGS(device().settings(), expected);
    }

    // Trims typed: one message 250 ms after the last change.
    void trimsSentOnce()
    {
        openAndRead("slotOpenCvTrimsInterface");
        CvTrimsInterface *cv = mw().cvTrimsInterface;
        cv->form.voTrim->setValue(1.01);
        cv->form.voTrim->setValue(1.02);
        cv->form.hzVoltOffset->setValue(-100);
        waitForStored(1);
        Settings expected = Settings::distinctive();
        expected.trims[0] = 102;
        expected.offsets[2] = -100;
        COMPARE_SETTINGS(device().settings(), expected);
    }

    // An edit before any reply asks first and sends the device's values with it, never the
    // windows' initial ones.
    void noMessageBeforeTheFirstReply()
    {
        auto *bright = mw().findChild<QSpinBox *>(QStringLiteral("SEQ_bright_keys"));
        bright->setValue(12);
        emit bright->editingFinished();
        waitForStored(1);
        const QList<QByteArray> sysEx = [this] {
            QList<QByteArray> all;
            for (const QByteArray &b : emulator->receivedBytes())
                if (uchar(b.at(0)) == 0xF0)
                    all << b;
            return all;
        }();
        QCOMPARE(sysEx.size(), 2);
        QCOMPARE(sysEx.at(0), request);
        QCOMPARE(sysEx.at(1).size(), EmulatorGlobals::messageSize);
        Settings expected = Settings::distinctive();
        expected.brightKeys = 12;
        COMPARE_SETTINGS(device().settings(), expected);
    }

    // A device that does not answer: the windows say so after a few seconds and nothing is
    // sent over its settings. This one runs at the real time-out.
    void silentDevice()
    {
        device().setAnswering(false);
        QVERIFY(QMetaObject::invokeMethod(&mw(), "slotOpenCvTrimsInterface"));
        QCOMPARE(mw().cvTrimsInterface->form.masterFrame->text(), QStringLiteral("Receiving Data..."));
        auto *dim = mw().findChild<QSpinBox *>(QStringLiteral("SEQ_dim_keys"));
        dim->setValue(9);
        emit dim->editingFinished();
        QVERIFY(waitUntil([&] { return mw().cvTrimsInterface->form.masterFrame->text() != QLatin1String("Receiving Data..."); },
                          6000));
        QCOMPARE(mw().cvTrimsInterface->form.masterFrame->text(), QStringLiteral("No reply from the device"));
        QCOMPARE(mw().uiPerKey->masterFrame->text(), QStringLiteral("No reply from the device"));
        QCOMPARE(mw().tableInterface->form.warningLabel->isHidden(), false);
        QVERIFY(!mw().cvTrimsInterface->form.masterFrame->isHidden());
        QVERIFY(device().requests() <= 1); // one request, however long the device stays silent
        QCOMPARE(received(EmulatorGlobals::messageSize).size(), 0);

        // The device answers the next opening; the held edit goes out with its values.
        device().setAnswering(true);
        openAndRead("slotOpenTableInterface");
        waitForStored(1);
        Settings expected = Settings::distinctive();
        expected.dimKeys = 9;
        COMPARE_SETTINGS(device().settings(), expected);
    }

    // When the link goes, the windows take no more edits until the next device has answered.
    void linkLossMakesWindowsWait()
    {
        openAndRead("slotOpenPerKeySensitivitiesWindow");
        QVERIFY(mw().perKeyWindow->isVisible());
        emulator->unplug();
        QVERIFY(waitUntil([&] { return !mw().deviceLinked; }, 5000));
        QVERIFY(!mw().tableInterface->isUsable());
        QVERIFY(!mw().uiPerKey->masterFrame->isHidden());
        QVERIFY(!mw().perKeyWindow->isVisible());
        QCOMPARE(mw().cvTrimsInterface->form.masterFrame->text(), QStringLiteral("Velkora Not Connected"));
        mw().tableInterface->form.TableMenu->setCurrentText(QStringLiteral("Custom 1"));
        QSignalSpy sends(mw().tableInterface, SIGNAL(signalSendUserTables()));
        mw().tableInterface->slotMouseClicked(5, 5);
        mw().tableInterface->slotSendTablesToBoard();
        QCOMPARE(sends.size(), 0);

        // Linked again: the windows wait for the device's values before they take edits.
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
        link();
        QVERIFY(!mw().tableInterface->isUsable());
        openAndRead("slotOpenPerKeySensitivitiesWindow");
        QVERIFY(device().requests() >= 2);
        QVERIFY(mw().tableInterface->isUsable());
    }

    // An edit waiting for its send (a trim's delay, a key step's rest, a key brightness typed
    // and not left yet) when another window is opened: the reply to that opening does not put
    // the old value back, and the send carries the edited one.
    void replyKeepsAnEditWaitingToBeSent_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("replyDelayMs");
        for (const char *edit : {"trim typed", "key stepped", "dim typed"})
            for (int delay : {0, lateReplyMs})
                QTest::newRow(qPrintable(QStringLiteral("%1, reply %2").arg(edit, delay ? "late" : "at once")))
                    << QString::fromLatin1(edit) << delay;
    }
    void replyKeepsAnEditWaitingToBeSent()
    {
        QFETCH(QString, edit);
        QFETCH(int, replyDelayMs);
        const bool trim = edit == QLatin1String("trim typed");
        const bool dim = edit == QLatin1String("dim typed");
        openFromMenu(trim ? QStringLiteral("CV Trims...") : QStringLiteral("Per Key Sensitivities..."));
        device().setReplyDelay(replyDelayMs);
        QSignalSpy replies(mw().sysExCodec, SIGNAL(signalGlobalsReceived()));
        Settings expected = Settings::distinctive();
        QDoubleSpinBox *trimBox = mw().cvTrimsInterface->form.voTrim;
        QSlider *slider = mw().perKeyWindow->slider(5);
        QSpinBox *dimBox = settingsBox("SEQ_dim_keys");
        if (trim) {
            typeInto(trimBox, QStringLiteral("1.02"));
            expected.trims[0] = 102;
        } else if (dim) {
            // Typed on the Settings tab and left by opening the window: it goes out as the
            // box loses the focus, before or after the request.
            turnToSettings();
            QCOMPARE(dimBox->value(), 7);
            typeInto(dimBox, QStringLiteral("9"));
            expected.dimKeys = 9;
        } else {
            QCOMPARE(slider->value(), 44);
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_Up);
            expected.perKey[4] = 45;
        }
        editor->chooseFromMenu(QStringLiteral("Hardware"), QStringLiteral("Tables..."));
        QVERIFY(waitUntil([&] { return !replies.isEmpty(); }, 5000));
        waitForStored(1);
        COMPARE_SETTINGS(device().settings(), expected);
        if (trim)
            QCOMPARE(trimBox->value(), 1.02);
        else if (dim)
            QCOMPARE(dimBox->value(), 9);
        else
            QCOMPARE(slider->value(), 45);
    }

    // A stroke drawn while Per Key's request is out stays in the window, and the next slider
    // release sends it again, not the curve the reply held.
    void replyKeepsAStroke_data() { replyTimings(); }
    void replyKeepsAStroke()
    {
        QFETCH(int, replyDelayMs);
        openFromMenu(QStringLiteral("Tables..."));
        TableInterface *tables = mw().tableInterface;
        tables->form.TableMenu->setFocus();
        QTest::keyClick(tables->form.TableMenu, Qt::Key_End);
        QCOMPARE(tables->form.TableMenu->currentText(), QStringLiteral("Custom 2"));
        device().setReplyDelay(replyDelayMs);
        QSignalSpy replies(mw().sysExCodec, SIGNAL(signalGlobalsReceived()));
        editor->chooseFromMenu(QStringLiteral("Hardware"), QStringLiteral("Per Key Sensitivities..."));
        const QList<int> drawn = drawStroke(tables->quickWidget);
        waitForStored(1);
        QVERIFY(waitUntil([&] { return !replies.isEmpty(); }, 5000));
        QTest::qWait(100);
        Settings expected = Settings::distinctive();
        for (int col = 0; col < 10; ++col)
            expected.table2[size_t(col)] = uchar(drawn.at(col));
        for (int col = 0; col < 10; ++col)
            QCOMPARE(int(tables->userTable2[size_t(col)]), drawn.at(col));

        dragKeyThree(expected, 2);
    }

    // A slider held while a reply lands stays where the user holds it; let go, it sends that.
    void heldSliderStaysPut_data() { replyTimings(); }
    void heldSliderStaysPut()
    {
        QFETCH(int, replyDelayMs);
        openFromMenu(QStringLiteral("Per Key Sensitivities..."));
        device().setReplyDelay(replyDelayMs);
        QSignalSpy replies(mw().sysExCodec, SIGNAL(signalGlobalsReceived()));
        editor->chooseFromMenu(QStringLiteral("Hardware"), QStringLiteral("CV Trims..."));
        mw().perKeyWindow->raise();
        QSlider *slider = mw().perKeyWindow->slider(3);
        grabAndDrag(slider, 20);
        const int held = slider->value();
        QVERIFY(held > 50);
        QVERIFY(waitUntil([&] { return !replies.isEmpty(); }, 5000));
        QTest::qWait(100);
        QCOMPARE(slider->value(), held);
        letGo(slider);
        waitForStored(1);
        Settings expected = Settings::distinctive();
        expected.perKey[2] = uchar(held);
        COMPARE_SETTINGS(device().settings(), expected);
        QCOMPARE(slider->value(), held);
    }

    // A reply that comes after the windows gave up on it changes nothing: not the edits made
    // since, and not windows still waiting for their first values. At the real time-out.
    void replyAfterTheTimeOutChangesNothing_data()
    {
        QTest::addColumn<bool>("readBefore");
        QTest::newRow("windows read, key stepped after the time-out") << true;
        QTest::newRow("windows waiting for their first values") << false;
    }
    void replyAfterTheTimeOutChangesNothing()
    {
        QFETCH(bool, readBefore);
        if (readBefore)
            openFromMenu(QStringLiteral("Per Key Sensitivities..."));
        device().setReplyDelay(4500); // 1.5 s after the 3 s time-out
        QSignalSpy replies(mw().sysExCodec, SIGNAL(signalGlobalsReceived()));
        editor->chooseFromMenu(QStringLiteral("Hardware"), QStringLiteral("CV Trims..."));
        CvTrimsInterface *cv = mw().cvTrimsInterface;
        if (!readBefore) {
            QVERIFY(waitUntil([&] { return cv->form.masterFrame->text() == QLatin1String("No reply from the device"); },
                              5000));
            QVERIFY(waitUntil([&] { return !replies.isEmpty(); }, 5000));
            QTest::qWait(100);
            QCOMPARE(cv->form.masterFrame->text(), QStringLiteral("No reply from the device"));
            QVERIFY(!cv->form.masterFrame->isHidden());
            QVERIFY(!mw().tableInterface->isUsable());
            QCOMPARE(cv->form.voTrim->value(), 1.0);
            QCOMPARE(received(EmulatorGlobals::messageSize).size(), 0);
            return;
        }
        QTest::qWait(3300);
        QVERIFY(replies.isEmpty());
        QSlider *slider = mw().perKeyWindow->slider(5);
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Up);
        waitForStored(1);
        QVERIFY(waitUntil([&] { return !replies.isEmpty(); }, 5000));
        QTest::qWait(100);
        Settings expected = Settings::distinctive();
        expected.perKey[4] = 45;
        COMPARE_SETTINGS(device().settings(), expected);
        QCOMPARE(slider->value(), 45);
    }

    // A CV Trims window left open over an unplug and a replug reads the new link's values and
    // then takes a typed trim, without being opened again.
    void openWindowTakesEditsAfterARelink()
    {
        openFromMenu(QStringLiteral("CV Trims..."));
        CvTrimsInterface *cv = mw().cvTrimsInterface;
        emulator->unplug();
        QVERIFY(waitUntil([&] { return !mw().deviceLinked; }, 5000));
        QCOMPARE(cv->form.masterFrame->text(), QStringLiteral("Velkora Not Connected"));
        QVERIFY(cv->isVisible());
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
        link();
        QVERIFY(waitUntil([&] { return cv->form.masterFrame->isHidden(); }, 8000));
        QCOMPARE(cv->form.voTrim->value(), 0.95);
        emulator->clearReceived();
        typeInto(cv->form.voTrim, QStringLiteral("1.04"));
        waitForStored(1);
        Settings expected = Settings::distinctive();
        expected.trims[0] = 104;
        COMPARE_SETTINGS(device().settings(), expected);
    }

    // A trim still waiting for its send when the link drops goes with the link: the windows say
    // the device is not connected, and ask nothing.
    void pendingTrimStopsWithTheLink()
    {
        openFromMenu(QStringLiteral("CV Trims..."));
        CvTrimsInterface *cv = mw().cvTrimsInterface;
        typeInto(cv->form.voTrim, QStringLiteral("1.01"));
        emulator->unplug();
        // Still typing while the cable goes: the send is always waiting when the editor notices.
        for (int n = 0; mw().deviceLinked && n < 100; ++n) {
            typeInto(cv->form.voTrim, n % 2 ? QStringLiteral("1.01") : QStringLiteral("1.02"));
            QTest::qWait(50);
        }
        QVERIFY(!mw().deviceLinked);
        QTest::qWait(600);
        QCOMPARE(cv->form.masterFrame->text(), QStringLiteral("Velkora Not Connected"));
        QCOMPARE(mw().uiPerKey->masterFrame->text(), QStringLiteral("Velkora Not Connected"));
        QVERIFY(!cv->form.masterFrame->isHidden());
    }
};

VELKORA_TEST_MAIN(TestGlobalsWindows)
#include "tst_globalswindows.moc"
