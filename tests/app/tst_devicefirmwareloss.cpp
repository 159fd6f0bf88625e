// The MIDI system goes away, or the editor closes, while the firmware image is being sent: the
// real main window against the device emulator over a JACK server of the test's own (the large
// period of a slow setup, so that the image takes seconds). The send stops at its next span,
// the update ends with a failure the user sees and can retry, and the window keeps answering.
#include "devicetestsupport.h"
#include "emulator_bootloader.h"
#include "emulator_globals.h"
#include "firmwaretestsupport.h"
#include "fwupdate.h"
#include "mididevicemanager.h"
#include "midisystemwatch.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <thread>

using namespace MidiTest;

namespace {
// The longest the GUI thread went without running a 20 ms timer, while it lives.
class Heartbeat
{
public:
    Heartbeat()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] { beat(); });
        clock.start();
        timer.start();
    }
    qint64 longestGapMs() const { return longest; }

private:
    void beat()
    {
        longest = std::max(longest, clock.restart());
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

} // namespace

class TestDeviceFirmwareLoss : public DeviceTestCase
{
    Q_OBJECT

private:
    PrivateJackServer server;
    std::thread unplugger;

    fwUpdate *dialog() const { return (*editor)->fwUpdateDialog; }
    QString console() const { return dialog()->findChild<QTextEdit *>(QStringLiteral("console"))->toPlainText(); }
    QPushButton *button(const char *name) const { return dialog()->findChild<QPushButton *>(QLatin1String(name)); }
    bool failed() const { return !button("butt_retry")->isHidden(); }
    bool sendingImage() const
    {
        return (*editor)->deviceManager->fwUpdateState() == MidiDeviceManager::FwUpdateState::SendingImage;
    }

    // A device with older firmware, the update started by Ok, and the image under way.
    void startImage()
    {
        qputenv("VELKORA_FIRMWARE_TIME_DIVISOR", "2");
        plugEmulator(QStringLiteral("Velkora Loss Test"), [](DeviceEmulator &device) {
            DeviceEmulator::Identity identity;
            identity.fwVersion = QByteArray("\x02\x00\x02", 3);
            identity.blVersion = QByteArray("\x01\x00\x02", 3);
            device.setIdentity(identity);
            device.globals().setSettings(FirmwareTest::distinctiveGlobals());
        });
        if (QTest::currentTestFailed())
            return;
        // The emulator lives in this process: its clients go with the server, as the editor's do,
        // off the GUI thread, whose answers are measured here, and not the emulator's.
        DeviceEmulator *device = emulator.get();
        QVERIFY(connect(MidiSystemWatch::instance(), &MidiSystemWatch::signalSystemLost, device, [this, device] {
            if (!unplugger.joinable())
                unplugger = std::thread([device] { device->unplug(); });
        }));
        EditorTestCase::startEditor(EditorHome::numberedNames(2));
        (*editor)->show();
        QVERIFY(waitUntil([&] { return dialog()->isVisible(); }, 20000));
        QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
        QVERIFY2(waitUntil([&] { return sendingImage(); }, 30000), qPrintable(console()));
        // A few spans out: the image is well under way, far from its end.
        QTest::qWait(400);
        QVERIFY(sendingImage());
    }

private slots:
    // Each test stops the server: each starts one of its own.
    void init()
    {
        server.setPeriod(8192);
        VELKORA_START_PRIVATE_JACK(server);
    }
    void cleanup()
    {
        if (unplugger.joinable())
            unplugger.join();
        stopEditor();
        unplugEmulator();
        qunsetenv("VELKORA_FIRMWARE_TIME_DIVISOR");
        server.stop();
        // The watch lets go of its client of the stopped server before the next one starts.
        MidiSystemWatch::instance()->check();
    }

    // The server stops under the image: a failure with Retry, and the window never stalls.
    void serverStoppedDuringTheImage()
    {
        startImage();
        if (QTest::currentTestFailed())
            return;
        Heartbeat heartbeat;
        QVERIFY(server.stop());
        QVERIFY2(waitUntil([&] { return failed(); }, 20000), qPrintable(console()));
        QVERIFY2(console().contains(QLatin1String("\nFirmware update failed.\n")), qPrintable(console()));
        QVERIFY(!button("butt_done")->isHidden());
        QCOMPARE(button("butt_done")->text(), QStringLiteral("Abort"));
        QCOMPARE(emulator->bootloader().images(), 0);
        // What the loss leaves behind settles without stalling the window either.
        QTest::qWait(1500);
        QVERIFY2(heartbeat.longestGapMs() < 1000, qPrintable(QString::number(heartbeat.longestGapMs())));

        // Retry, with no MIDI system: at once a failure again, Retry again.
        const int failures = console().count(QLatin1String("\nFirmware update failed.\n"));
        QTest::mouseClick(button("butt_retry"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return console().count(QLatin1String("\nFirmware update failed.\n")) > failures; }, 5000));
        QVERIFY(failed());
        QVERIFY2(heartbeat.longestGapMs() < 1000, qPrintable(QString::number(heartbeat.longestGapMs())));
    }

    // The editor closed under the image: the send stops at its next span, so the device never
    // gets a whole image (the image alone would take seconds more).
    void editorClosedDuringTheImage()
    {
        startImage();
        if (QTest::currentTestFailed())
            return;
        (*editor)->close();
        stopEditor();
        QTest::qWait(4000);
        QCOMPARE(emulator->bootloader().images(), 0);
    }
};

VELKORA_TEST_MAIN(TestDeviceFirmwareLoss)
#include "tst_devicefirmwareloss.moc"
