// The device link over a real MIDI system (the test command's JACK server)
// against the device emulator: opening ports, identity polling and replies,
// the feedback-loop probe and SysEx in both directions.

#include "deviceemulator.h"
#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "testsupport.h"
#include "zem_ports.h"

#include <QMessageBox>
#include <QThread>

using namespace MidiTest;

namespace {
const QString devicePort = QStringLiteral("Velkora Port 1");
const QByteArray firmware("\x02\x00\x03", 3);

QByteArray sysEx(int size)
{
    QByteArray bytes(size, '\0');
    bytes[0] = char(0xF0);
    for (int i = 1; i < size - 1; ++i)
        bytes[i] = char((i * 7 + 3) & 0x7F);
    bytes[size - 1] = char(0xF7);
    return bytes;
}
} // namespace

// Tells how many receivers MIDI thru has.
class ThruCountingLink : public MidiDeviceManager
{
public:
    using MidiDeviceManager::MidiDeviceManager;
    int thruReceivers() const { return receivers(SIGNAL(signalRxMidi_raw(uchar, uchar, uchar, uchar))); }
};

// Records, on the thread that emits, where the link reports its state.
class ThreadProbe : public QObject
{
    Q_OBJECT
public:
    std::atomic<int> offGuiThread{0};
public slots:
    void connectedChanged(bool)
    {
        if (QThread::currentThread() != qApp->thread())
            ++offGuiThread;
    }
};

class DeviceLinkTest : public QObject
{
    Q_OBJECT
private:
    DeviceEmulator *emulator = nullptr;
    ZEM_Ports *ports = nullptr;

    void openBoth(MidiDeviceManager &link)
    {
        link.updatePortIn(ports->getInPortNumber(devicePort));
        link.updatePortOut(ports->getOutPortNumber(devicePort));
    }

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        emulator = new DeviceEmulator(QStringLiteral("Velkora Link Test"));
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
        ports = new ZEM_Ports;
        QVERIFY(waitUntil([this] { return ports->getInPortNumber(devicePort) >= 0; }, 5000));
        QVERIFY(ports->getOutPortNumber(devicePort) >= 0);
    }

    void cleanupTestCase()
    {
        delete ports;
        delete emulator;
    }

    void init()
    {
        emulator->setIdentity(DeviceEmulator::Identity());
        emulator->clearReceived();
    }

    void constructionAndProductNames_data()
    {
        QTest::addColumn<int>("productId");
        QTest::addColumn<QString>("deviceName");
        QTest::newRow("device") << 25 << "Velkora";
        QTest::newRow("thru") << 0 << "AUX";
        QTest::newRow("sibling") << 30 << "Zarpo";
        QTest::newRow("no row") << 2 << "";
    }

    void constructionAndProductNames()
    {
        QFETCH(int, productId);
        QFETCH(QString, deviceName);
        MidiDeviceManager link(nullptr, productId, QStringLiteral("Test"));
        LinkRecorder recorder(&link);
        QCOMPARE(link.deviceName, deviceName);
        QCOMPARE(link.portIn, -1);
        QCOMPARE(link.portOut, -1);
        QVERIFY(!link.connected && !link.in_open && !link.out_open && !link.callbackSet);
        QVERIFY(link.ioGate);
        QTest::qWait(20);
        QVERIFY(recorder.events.isEmpty());
        QCOMPARE(MidiDeviceManager::productNames().size(), 17);
    }

    void openingAndClosingPorts()
    {
        LogCapture capture;
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        LinkRecorder recorder(&link);

        // Closing what was never opened: the input close always reports.
        QVERIFY(link.slotCloseMidiOut());
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(link.slotCloseMidiIn());
        QCOMPARE(recorder.events, QStringList{"connected(false)"});
        recorder.clear();

        link.updatePortIn(ports->getInPortNumber(devicePort));
        QCOMPARE(recorder.events, QStringList{"connected(false)"});
        QVERIFY(link.in_open && link.callbackSet && !link.connected);
        QVERIFY(link.slotCloseMidiIn());
        QVERIFY(!link.in_open && !link.callbackSet);

        // -1 and an index past the list are refused by the link itself.
        link.updatePortOut(-1);
        QVERIFY(!link.out_open);
        QVERIFY(capture.contains(QStringLiteral("Velkora: OPEN MIDI OUT ERR: ")));
        capture.clear();
        link.updatePortIn(ports->getInPortNumber(devicePort) + 1000);
        QVERIFY(!link.in_open);
        QVERIFY(capture.contains(QStringLiteral("Velkora: OPEN MIDI IN ERR: ")));
    }

    void thruLinkConnectsOnOpen()
    {
        MidiDeviceManager thru(nullptr, 0, QStringLiteral("MIDI Thru"));
        LinkRecorder recorder(&thru);
        thru.updatePortOut(ports->getOutPortNumber(devicePort));
        QCOMPARE(recorder.events, QStringList{"connected(true)"});
        QVERIFY(thru.out_open && thru.connected);
        thru.updatePortOut(ports->getOutPortNumber(devicePort));
        QCOMPARE(recorder.events, (QStringList{"connected(true)", "connected(false)", "connected(true)"}));
        QCOMPARE(recorder.connectedFlagAtSignal, (QList<bool>{true, false, true}));
        QVERIFY(thru.slotCloseMidiOut());
        QVERIFY(!thru.connected && !thru.out_open);
    }

    void identityPollingRepeatsUntilAReply()
    {
        DeviceEmulator::Identity silent;
        silent.answer = false;
        emulator->setIdentity(silent);

        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        LinkRecorder recorder(&link);
        link.slotSetExpectedFW(firmware);
        openBoth(link);
        link.slotStartPolling();
        QVERIFY(link.pollTimer && link.pollTimer->isActive());
        QCOMPARE(link.pollTimer->interval(), 500);
        QVERIFY(waitUntil([this] { return emulator->identityRequests() >= 3; }, 10000));
        for (const QByteArray &request : emulator->receivedBytes())
            QCOMPARE(request, QByteArray("\xF0\x7E\x7F\x06\x01\xF7", 6));
        QVERIFY(recorder.events.filter("connected(true)").isEmpty());

        emulator->setIdentity(DeviceEmulator::Identity());
        QVERIFY(waitUntil([&] { return recorder.count("connected(true)") > 0; }, 10000));
        QVERIFY(!link.pollTimer->isActive());
        QCOMPARE(link.fwVersion(), firmware);
        QCOMPARE(link.blVersion(), QByteArray("\x01\x00\x00", 3));
    }

    void identityReplies_data()
    {
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("bootloader");
        QTest::addColumn<QByteArray>("deviceFirmware");
        QTest::addColumn<QStringList>("outcome");

        const QByteArray other("\x02\x00\x02", 3);
        QTest::newRow("matching firmware") << firmware << false << firmware
                                           << QStringList{"stopPolling", "firmwareDetected(true)", "connected(true)"};
        QTest::newRow("other firmware") << firmware << false << other
                                        << QStringList{"stopPolling", "firmwareDetected(false)"};
        QTest::newRow("bootloader") << firmware << true << firmware
                                    << QStringList{"stopPolling", "bootloaderMode(false)"};
        QTest::newRow("nothing expected") << QByteArray() << false << firmware
                                          << QStringList{"stopPolling", "firmwareDetected(false)"};
    }

    void identityReplies()
    {
        QFETCH(QByteArray, expected);
        QFETCH(bool, bootloader);
        QFETCH(QByteArray, deviceFirmware);
        QFETCH(QStringList, outcome);

        DeviceEmulator::Identity identity;
        identity.bootloader = bootloader;
        identity.fwVersion = deviceFirmware;
        emulator->setIdentity(identity);

        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        link.slotSetExpectedFW(expected);
        openBoth(link);
        LinkRecorder recorder(&link);
        link.slotStartPolling();
        QVERIFY(waitUntil([&] { return recorder.events.size() >= outcome.size(); }, 10000));
        QTest::qWait(50);
        QCOMPARE(recorder.events.mid(0, outcome.size()), outcome);
        // The flag is set by the time its signal arrives.
        if (outcome.contains("connected(true)"))
            QCOMPARE(recorder.connectedFlagAtSignal, QList<bool>{true});
        QCOMPARE(link.bootloaderMode.load(), bootloader);
        QVERIFY(!link.pollTimer->isActive());
    }

    void truncatedRepliesNeitherCrashNorMatch_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("5 bytes") << 5;
        QTest::newRow("10 bytes") << 10;
        QTest::newRow("15 bytes") << 15;
        QTest::newRow("18 bytes, one version byte short") << 18;
    }

    void truncatedRepliesNeitherCrashNorMatch()
    {
        QFETCH(int, length);
        DeviceEmulator::Identity identity;
        identity.length = length;
        emulator->setIdentity(identity);

        LogCapture capture;
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        link.slotSetExpectedFW(firmware);
        openBoth(link);
        LinkRecorder recorder(&link);
        link.slotStartPolling();
        QVERIFY(waitUntil([&] { return capture.count(QStringLiteral("Velkora: slotProcessSysEx called")) >= 2; }, 10000));
        QTest::qWait(50);
        // Too short even for the reply's header, it is just some message.
        recorder.events.removeAll(QStringLiteral("rxSysEx(5)"));
        QVERIFY2(recorder.events.isEmpty(), qPrintable(recorder.events.join(' ')));
        QVERIFY(link.pollTimer->isActive());
        QVERIFY(link.fwVersion().isEmpty());
        QVERIFY(!link.connected);
    }

    void feedbackProbeClosesThePortsOnTheGuiThread()
    {
        ThruCountingLink link(nullptr, 25, QStringLiteral("Velkora"));
        openBoth(link);
        LinkRecorder recorder(&link);
        ThreadProbe threads;
        QVERIFY(connect(&link, SIGNAL(signalConnected(bool)), &threads, SLOT(connectedChanged(bool)),
                        Qt::DirectConnection));
        QCOMPARE(link.thruReceivers(), 1);

        QString boxText;
        QTimer answer;
        QVERIFY(connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxText = box->text();
                box->accept();
            }
        }));
        answer.start(20);

        const QByteArray probe("\xF0\x7E\x7F\x7F\x24\xF7", 6);
        QVERIFY(waitUntil([&] { return recorder.count("feedbackLoop") > 0; }, 10000,
                          [&] { emulator->send(probe); }, 1000));
        QVERIFY(waitUntil([&] { return !boxText.isEmpty(); }, 5000));
        QCOMPARE(boxText, QStringLiteral("MIDI FEEDBACK LOOP DETECTED\nPorts Closed"));
        QVERIFY(!link.in_open && !link.out_open && !link.callbackSet && !link.connected);
        QCOMPARE(threads.offGuiThread.load(), 0);
        QCOMPARE(link.thruReceivers(), 0);
        // The probe itself still goes to the application.
        QVERIFY(recorder.sysEx.contains(probe));
    }

    void receivedSysExUpToTheLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("preset-sized, 601") << 601 << true;
        QTest::newRow("largest, 999") << 999 << true;
        QTest::newRow("one too many, 1000") << 1000 << false;
    }

    void receivedSysExUpToTheLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, delivered);
        LogCapture capture;
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        openBoth(link);
        LinkRecorder recorder(&link);
        const QByteArray message = sysEx(size);
        const QString dropped = QStringLiteral("Velkora: ERROR- MIDI Message greater than 999 bytes (%1 bytes)").arg(size);
        QVERIFY(waitUntil([&] { return recorder.sysEx.contains(message) || capture.contains(dropped); }, 10000,
                          [&] { emulator->send(message); }, 1000));
        QTest::qWait(50);
        QCOMPARE(recorder.sysEx.contains(message), delivered);
        QCOMPARE(capture.contains(dropped), !delivered);
        for (const QByteArray &got : recorder.sysEx)
            QCOMPARE(got, message);
        // The vector form reaches a queued receiver as a copy that is still there.
        QCOMPARE(recorder.sysExVectors, recorder.sysEx);
    }

    void largeSysExArrivesWhole()
    {
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        openBoth(link);
        LinkRecorder recorder(&link);
        const QByteArray image = sysEx(113211);
        link.slotSendSysExBA(image);
        QVERIFY(link.ioGate);
        QVERIFY(waitUntil([&] { return emulator->receivedBytes().contains(image); }, 30000,
                          [&] { link.slotSendSysExBA(image); }, 8000));
        QVERIFY(recorder.events.filter("console").isEmpty());
    }

    void sendingWithTheOutputClosedSendsNothing()
    {
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        LinkRecorder recorder(&link);
        const QByteArray request("\xF0\x7E\x7F\x06\x01\xF7", 6);
        link.updatePortIn(ports->getInPortNumber(devicePort));
        link.slotSendSysExBA(request);
        const int out = ports->getOutPortNumber(devicePort);
        link.updatePortOut(out);
        QVERIFY(link.slotCloseMidiOut());
        link.slotSendSysExBA(request);
        link.slotSendMIDI(0x90, 60, 100, 0);
        link.slotSendSysExBA(QByteArray());
        link.slotSendSysEx(nullptr, 0);
        QVERIFY(link.ioGate);
        QVERIFY(recorder.events.filter("console").isEmpty());

        // Nor is anything kept back for the next open.
        link.updatePortOut(out);
        const QByteArray sentinel("\xFC", 1);
        link.slotSendMIDI(0xFC);
        QVERIFY(waitUntil([&] { return emulator->receivedBytes().contains(sentinel); }, 10000,
                          [&] { link.slotSendMIDI(0xFC); }, 1000));
        for (const QByteArray &got : emulator->receivedBytes())
            QCOMPARE(got, sentinel);
    }
};

VELKORA_TEST_MAIN(DeviceLinkTest)
#include "tst_devicelink.moc"
