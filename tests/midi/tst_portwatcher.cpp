// The port watcher over a real MIDI system: ports of the emulator and of
// other clients come and go and move, the editor's own ports never show,
// and a device link wired to the reports follows its device.

#include "deviceemulator.h"
#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "testsupport.h"
#include "zem_ports.h"

using namespace MidiTest;

namespace {
// The name the emulator's port is listed under once portNameFix has dropped the client part. Every
// lookup and report filter uses it.
const QString devicePort = QStringLiteral("Velkora Port 1");
// Firmware bytes handed to the link as the expected version when the device's input connects.
const QByteArray firmware("\x02\x00\x03", 3);
}

// Records every signalPortUpdated as a string "DIRECTION EVENT name index", using the watcher's
// own name maps for direction and event.
class PortLog : public QObject
{
    Q_OBJECT
public:
    explicit PortLog(ZEM_Ports *w) : watcher(w)
    {
        // The old string-based connect matches on the signal's uchar signature.
        QVERIFY(connect(watcher, SIGNAL(signalPortUpdated(QString, uchar, uchar, int)), this,
                        SLOT(report(QString, uchar, uchar, int))));
    }
    // Kept in arrival order; tests clear it between phases so only the reports of one step are
    // checked.
    QStringList reports;
    // Reports about one port name, without the index.
    QStringList about(const QString &name) const
    {
        QStringList found;
        for (const QString &r : reports) {
            if (r.section(' ', 2, -2) == name)
                found << r.section(' ', 0, 1);
        }
        return found;
    }
    // Gives the first report whose leading words equal prefix and whose name matches, or an empty
    // string; the prefix may be "IN" or a full "OUT CONNECT".
    QString find(const QString &prefix, const QString &name) const
    {
        for (const QString &r : reports) {
            // The added blank keeps a prefix from matching the start of a longer word.
            if (r.startsWith(prefix + ' ') && r.section(' ', 2, -2) == name)
                return r;
        }
        return QString();
    }
public slots:
    void report(QString name, uchar direction, uchar event, int index)
    {
        // The first arg fills %1 to %3 and the second fills %4 with the index.
        reports << QStringLiteral("%1 %2 %3 %4")
                       .arg(watcher->directionNames.value(direction), watcher->eventNames.value(event), name)
                       .arg(index);
    }

private:
    // Not owned; must outlive the log.
    ZEM_Ports *watcher;
};

// What the main window does with the reports for the device's ports.
class PortRouter : public QObject
{
    Q_OBJECT
public:
    explicit PortRouter(MidiDeviceManager *l) : link(l) {}
public slots:
    // Only reports for devicePort are acted on. Connect on the input sets the firmware and opens
    // it; Connect on the output opens it and starts polling. A Disconnect in either direction
    // closes both ports and stops polling, and Changed reopens just that port at its new index.
    void slotMIDIPortChange(QString portName, uchar direction, uchar event, int portNumber)
    {
        if (portName != devicePort)
            return;
        if (event == ZEM_Ports::Connect && direction == ZEM_Ports::In) {
            link->slotSetExpectedFW(firmware);
            link->updatePortIn(portNumber);
        } else if (event == ZEM_Ports::Connect) {
            link->updatePortOut(portNumber);
            link->slotStartPolling();
        } else if (event == ZEM_Ports::Disconnect) {
            link->slotCloseMidiIn();
            link->slotCloseMidiOut();
            link->slotStopPolling();
        } else if (event == ZEM_Ports::Changed && direction == ZEM_Ports::In) {
            link->updatePortIn(portNumber);
        } else if (event == ZEM_Ports::Changed) {
            link->updatePortOut(portNumber);
        }
    }

private:
    // Not owned.
    MidiDeviceManager *link;
};

class PortWatcherTest : public QObject
{
    Q_OBJECT
private:
    // Ticks until `done`; the server shows a new port within a cycle or two.
    static bool tickUntil(ZEM_Ports &watcher, const std::function<bool()> &done)
    {
        // Each check polls the watcher by hand first, giving up after 10000 ms.
        return waitUntil([&] {
            watcher.slotPollDevices();
            return done();
        }, 10000);
    }

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
    }

    void reportsPlugAndUnplug()
    {
        ZEM_Ports watcher;
        // The poll timer is idle after construction, so reports come only from explicit
        // slotPollDevices calls.
        QVERIFY(!watcher.portPollTimer->isActive());
        // This poll runs before the log is attached, so anything a first poll reports for ports
        // already present never reaches the log.
        watcher.slotPollDevices();
        PortLog log(&watcher);
        DeviceEmulator device(QStringLiteral("Velkora Watch Test"));
        QVERIFY(device.plug());
        QVERIFY(tickUntil(watcher, [&] { return log.about(devicePort).size() == 2; }));
        // The input comes first: the link opens it before polling on the output.
        QCOMPARE(log.about(devicePort), (QStringList{"IN CONNECT", "OUT CONNECT"}));
        // The index in each report is the one the lookup functions return afterwards.
        QCOMPARE(log.find("IN", devicePort), QStringLiteral("IN CONNECT %1 %2").arg(devicePort).arg(watcher.getInPortNumber(devicePort)));
        QCOMPARE(log.find("OUT", devicePort), QStringLiteral("OUT CONNECT %1 %2").arg(devicePort).arg(watcher.getOutPortNumber(devicePort)));
        QCOMPARE(watcher.inPorts.value(devicePort), watcher.getInPortNumber(devicePort));
        // Saved now, because after the unplug the lookups give -1 and the disconnect reports must
        // carry these old indices.
        const int in = watcher.getInPortNumber(devicePort);
        const int out = watcher.getOutPortNumber(devicePort);

        log.reports.clear();
        device.unplug();
        QVERIFY(tickUntil(watcher, [&] { return log.about(devicePort).size() == 2; }));
        QCOMPARE(log.reports.filter(devicePort),
                 (QStringList{QStringLiteral("IN DISCONNECT %1 %2").arg(devicePort).arg(in),
                              QStringLiteral("OUT DISCONNECT %1 %2").arg(devicePort).arg(out)}));
        // A disconnected name is removed from both maps rather than kept with a stale index.
        QVERIFY(!watcher.inPorts.contains(devicePort) && !watcher.outPorts.contains(devicePort));
        QCOMPARE(watcher.getInPortNumber(devicePort), -1);
        QCOMPARE(watcher.getOutPortNumber(QStringLiteral("No Such Port")), -1);
    }

    // Opening the link and a thru output creates the editor's own client ports, none of which may
    // appear in the maps or the reports.
    void ownPortsAreNeverReported()
    {
        DeviceEmulator device(QStringLiteral("Velkora Own Test"));
        QVERIFY(device.plug());
        ZEM_Ports watcher;
        PortLog log(&watcher);
        QVERIFY(tickUntil(watcher, [&] { return watcher.getInPortNumber(devicePort) >= 0; }));
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        MidiDeviceManager thru(nullptr, 0, QStringLiteral("MIDI Thru"));
        link.updatePortIn(watcher.getInPortNumber(devicePort));
        link.updatePortOut(watcher.getOutPortNumber(devicePort));
        thru.updatePortOut(watcher.getOutPortNumber(devicePort));
        QVERIFY(link.in_open && link.out_open && thru.out_open);
        // Let the server show the new ports, then look at every report.
        QTest::qWait(1000);
        watcher.slotPollDevices();
        for (const QString &name : watcher.inPorts.keys() + watcher.outPorts.keys())
            QVERIFY2(!name.startsWith(QLatin1String("RtMidi")), qPrintable(name));
        QVERIFY2(log.reports.filter("RtMidi").isEmpty(), qPrintable(log.reports.join('\n')));
        // The device's own ports are still reported alongside.
        QVERIFY(log.reports.filter(devicePort).size() >= 2);
    }

    void changedWhenAnotherClientShiftsTheIndices()
    {
        // Shifter is plugged before the device so its Pad ports get lower indices, as the check
        // after the first wait confirms.
        DeviceEmulator other(QStringLiteral("Shifter"), QStringLiteral("Pad"));
        QVERIFY(other.plug());
        DeviceEmulator device(QStringLiteral("Velkora Shift Test"));
        QVERIFY(device.plug());
        ZEM_Ports watcher;
        PortLog log(&watcher);
        QVERIFY(tickUntil(watcher, [&] { return log.about(devicePort).size() == 2 && log.about("Pad").size() == 2; }));
        const int in = watcher.inPorts.value(devicePort);
        QVERIFY(watcher.inPorts.value(QStringLiteral("Pad")) < in);

        log.reports.clear();
        // Removing Pad shifts the device's indices down: that must come as CHANGED for each
        // direction, not DISCONNECT and CONNECT.
        other.unplug();
        QVERIFY(tickUntil(watcher, [&] { return log.about(devicePort).size() == 2; }));
        QCOMPARE(log.about(QStringLiteral("Pad")), (QStringList{"IN DISCONNECT", "OUT DISCONNECT"}));
        QCOMPARE(log.about(devicePort), (QStringList{"IN CHANGED", "OUT CHANGED"}));
        QCOMPARE(log.find("IN", devicePort), QStringLiteral("IN CHANGED %1 %2").arg(devicePort).arg(watcher.getInPortNumber(devicePort)));
        QVERIFY(watcher.getInPortNumber(devicePort) < in);
    }

    void aPortReplacedWithoutACountChangeIsReported()
    {
        DeviceEmulator first(QStringLiteral("Alpha"), QStringLiteral("Port A"));
        QVERIFY(first.plug());
        ZEM_Ports watcher;
        PortLog log(&watcher);
        QVERIFY(tickUntil(watcher, [&] { return log.about("Port A").size() == 2; }));
        // Saved to prove below that the port counts end up the same, so the watcher has to compare
        // names, not only counts.
        const quint32 inCount = watcher.lastInCount;
        const quint32 outCount = watcher.lastOutCount;

        log.reports.clear();
        first.unplug();
        // Alpha goes and Beta comes before the next poll can see them apart, leaving both counts
        // unchanged.
        DeviceEmulator second(QStringLiteral("Beta"), QStringLiteral("Port B"));
        QVERIFY(second.plug());
        QVERIFY(tickUntil(watcher, [&] { return log.about("Port B").size() == 2 && log.about("Port A").size() == 2; }));
        QCOMPARE(watcher.lastInCount, inCount);
        QCOMPARE(watcher.lastOutCount, outCount);
        QCOMPARE(log.about(QStringLiteral("Port A")), (QStringList{"IN DISCONNECT", "OUT DISCONNECT"}));
        QCOMPARE(log.about(QStringLiteral("Port B")), (QStringList{"IN CONNECT", "OUT CONNECT"}));
    }

    void virtualPortsShowUnderTheirNames()
    {
        ZEM_Ports watcher;
        PortLog log(&watcher);
        // A virtual input is a destination others send to, so it is listed among the outputs, and
        // a virtual output among the inputs.
        watcher.slotCreateVirtualIn(QStringLiteral("Velkora Virtual In"));
        watcher.slotCreateVirtualOut(QStringLiteral("Velkora Virtual Out"));
        // A virtual input is a port others send to: it is listed among the outputs.
        QVERIFY(tickUntil(watcher, [&] {
            return !log.find("OUT CONNECT", "Velkora Virtual In").isEmpty()
                   && !log.find("IN CONNECT", "Velkora Virtual Out").isEmpty();
        }));
        // Each virtual port is reported exactly once, in one direction only.
        QCOMPARE(log.about(QStringLiteral("Velkora Virtual In")), QStringList{"OUT CONNECT"});
        QCOMPARE(log.about(QStringLiteral("Velkora Virtual Out")), QStringList{"IN CONNECT"});
    }

    void kernelPortsOnAlsaByTheirOwnNames()
    {
        if (MidiPlatform::api() != RtMidi::LINUX_ALSA)
            QSKIP("the kernel's ports exist on the ALSA sequencer only");
        ZEM_Ports watcher;
        PortLog log(&watcher);
        // A link sending a large SysEx has its own sender client: still never a port.
        MidiDeviceManager link(nullptr, 0, QStringLiteral("MIDI Thru"));
        link.updatePortOut(0);
        link.slotSendSysExBA(QByteArray(2000, 0x10).prepend('\xF0').append('\xF7'));
        watcher.slotPollDevices();
        // The sequencer's own port and the sound modules' virtual raw MIDI
        // ports, without "client:" or their changing client numbers.
        for (const QString &name : {QStringLiteral("Midi Through Port-0"), QStringLiteral("VirMIDI 0-0")}) {
            // Kernel ports are found by their bare names, without "client:" or client numbers.
            QVERIFY2(watcher.inPorts.contains(name) && watcher.outPorts.contains(name), qPrintable(log.reports.join('\n')));
            QVERIFY(watcher.getInPortNumber(name) >= 0 && watcher.getOutPortNumber(name) >= 0);
        }
        // No report may name an RtMidi client or still carry a colon from the "client:port" form.
        for (const QString &report : log.reports)
            QVERIFY2(!report.contains(QLatin1String("RtMidi")) && !report.contains(QLatin1Char(':')), qPrintable(report));
    }

    void linkFollowsItsDevice()
    {
        DeviceEmulator other(QStringLiteral("Shifter"), QStringLiteral("Pad"));
        QVERIFY(other.plug());
        // Created but not plugged yet, so Pad already holds the lower indices when the device
        // appears.
        DeviceEmulator device(QStringLiteral("Velkora Follow Test"));

        ZEM_Ports watcher;
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        LinkRecorder recorder(&link);
        PortRouter router(&link);
        // Wired as in the main window: each report goes through the router to the link.
        QVERIFY(connect(&watcher, SIGNAL(signalPortUpdated(QString, uchar, uchar, int)), &router,
                        SLOT(slotMIDIPortChange(QString, uchar, uchar, int))));
        // From here the watcher's timer polls every 100 ms, so the waits below need no manual
        // ticks.
        watcher.portPollTimer->start(100);

        QVERIFY(device.plug());
        // connected is read through load(), so the flag is an atomic.
        QVERIFY(waitUntil([&] { return link.connected.load(); }, 15000));

        // The device's ports move; the link re-opens them and asks again.
        recorder.clear();
        other.unplug();
        QVERIFY(waitUntil([&] {
            // Pad leaving shifts the device's ports, and the link must drop the connection and
            // then end connected again after reopening.
            return recorder.count("connected(false)") > 0 && recorder.events.last() == QLatin1String("connected(true)");
        }, 15000));
        QVERIFY(link.connected);

        device.unplug();
        // A device unplug closes both ports and, as the next check shows, stops the link's poll
        // timer.
        QVERIFY(waitUntil([&] { return !link.connected && !link.in_open && !link.out_open; }, 15000));
        QVERIFY(!link.pollTimer->isActive());

        // Plugging in again reconnects through the same route.
        QVERIFY(device.plug());
        QVERIFY(waitUntil([&] { return link.connected.load(); }, 15000));
        watcher.portPollTimer->stop();
    }
};

VELKORA_TEST_MAIN(PortWatcherTest)
#include "tst_portwatcher.moc"
