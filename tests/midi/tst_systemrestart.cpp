// The MIDI system itself goes away and comes back (a JACK server stopped and
// started again from its control panel): the port watcher reports every port
// gone, the link closes and releases its ports, and once the server is back
// the device is found and linked again in the same process.
//
// Runs a JACK server of its own, so the suite's server is never touched.

#include "deviceemulator.h"
#include "mididevicemanager.h"
#include "midisystemwatch.h"
#include "miditestsupport.h"
#include "testsupport.h"
#include "zem_ports.h"


using namespace MidiTest;

namespace {
const QString devicePort = QStringLiteral("Velkora Port 1");
const QByteArray firmware("\x02\x00\x03", 3);
} // namespace

class SystemRestartTest : public QObject
{
    Q_OBJECT
private:
    PrivateJackServer server;

private slots:
    void initTestCase() { VELKORA_START_PRIVATE_JACK(server); }

    void deviceIsFoundAgainAfterTheServerRestarts()
    {
        DeviceEmulator emulator(QStringLiteral("Velkora Restart Test"));
        QString why;
        QVERIFY2(emulator.plug(&why), qPrintable(why));

        // The emulator lives in this process: its clients die with the server
        // too and, as the editor's, must go before anything speaks to a new one.
        QVERIFY(connect(MidiSystemWatch::instance(), &MidiSystemWatch::signalSystemLost, &emulator, [&] { emulator.unplug(); }));
        ZEM_Ports watcher;
        QStringList reports;
        QVERIFY(connect(&watcher, &ZEM_Ports::signalPortUpdated, [&](QString name, uchar dir, uchar event, int) {
            if (name == devicePort)
                reports << QStringLiteral("%1%2").arg(dir == ZEM_Ports::In ? "in" : "out").arg(
                               QStringList{"+", "-", "~"}.value(event));
        }));
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        LinkRecorder recorder(&link);
        link.slotSetExpectedFW(firmware);
        const auto linkUp = [&] {
            link.updatePortIn(watcher.getInPortNumber(devicePort));
            link.updatePortOut(watcher.getOutPortNumber(devicePort));
            link.slotStartPolling();
            return waitUntil([&] { return link.connected.load(); }, 10000);
        };

        QVERIFY(waitUntil([&] { watcher.slotPollDevices(); return reports.size() == 2; }, 5000));
        QCOMPARE(reports, (QStringList{"in+", "out+"}));
        QVERIFY(linkUp());
        const int generation = MidiSystemWatch::instance()->generation();

        // The server ends: the ports are reported gone and the link lets go.
        reports.clear();
        recorder.clear();
        QVERIFY(server.stop());
        QVERIFY(waitUntil([&] { watcher.slotPollDevices(); return reports.size() == 2; }, 5000));
        QCOMPARE(reports, (QStringList{"in-", "out-"}));
        QCOMPARE(MidiSystemWatch::instance()->generation(), generation + 1);
        QVERIFY(!link.connected && !link.in_open && !link.out_open && !link.callbackSet);
        QVERIFY(recorder.count(QStringLiteral("connected(false)")) >= 1);
        // Without a system nothing is found and nothing breaks.
        for (int tick = 0; tick < 5; ++tick)
            watcher.slotPollDevices();
        link.slotSendMIDI(0xFE);
        QVERIFY(!emulator.isPlugged());

        // It comes back: the device is found and linked again.
        QVERIFY(server.restart());
        QVERIFY2(emulator.plug(&why), qPrintable(why));
        QVERIFY(waitUntil([&] { watcher.slotPollDevices(); return reports.size() == 4; }, 10000));
        QCOMPARE(reports.mid(2), (QStringList{"in+", "out+"}));
        emulator.clearReceived();
        QVERIFY(linkUp());
        QVERIFY(emulator.identityRequests() >= 1);
        link.slotSendSysExBA(QByteArray::fromHex("f07d0102f7"));
        QVERIFY(waitUntil([&] { return emulator.receivedBytes().contains(QByteArray::fromHex("f07d0102f7")); }, 5000));
        emulator.unplug();
    }
};

VELKORA_TEST_MAIN(SystemRestartTest)
#include "tst_systemrestart.moc"
