// The device link over a real MIDI system (the test command's JACK server,
// and ALSA in its VM) against the device emulator: opening ports, identity
// polling and replies, the feedback-loop probe and SysEx in both directions:
// every size up to the firmware image arrives byte for byte or its send
// reports failure, a SysEx cut short by the device never swallows what
// follows, and a device that answers at once is found on its first reply.

#include "deviceemulator.h"
#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "testsupport.h"
#include "zem_ports.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <memory>

#include <thread>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

using namespace MidiTest;

namespace {
// Name under which the emulator's port is looked up, in both directions, through ZEM_Ports.
const QString devicePort = QStringLiteral("Velkora Port 1");
// The version the tests expect; identityPollingRepeatsUntilAReply shows that the emulator's
// default identity reports it.
const QByteArray firmware("\x02\x00\x03", 3);

// Bytes that the cut-SysEx responder matches; identityPollingRepeatsUntilAReply expects a product
// 25 link to poll with exactly these.
const QByteArray identityRequest("\xF0\x7E\x7F\x06\x01\xF7", 6);

// Builds a framed SysEx of `size` bytes whose inner bytes are all below 0x80, so none of them can
// read as a status byte. Example: size 4, seed 0 gives F0, 10, 17, F7, since (1*7+3)&0x7F is 10
// and (2*7+3)&0x7F is 17. Different seeds give different contents of the same size.
QByteArray sysEx(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    bytes[0] = char(0xF0);
    for (int i = 1; i < size - 1; ++i)
        bytes[i] = char((i * 7 + 3 + seed) & 0x7F);
    bytes[size - 1] = char(0xF7);
    return bytes;
}

// Comparing hex digests keeps comparisons and failure output short for messages of up to 113,211
// bytes.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool onAlsa()
{
    return MidiPlatform::api() == RtMidi::LINUX_ALSA;
}

// Runs every thread of this process, RtMidi's too, on the first `cpus` CPUs.
bool pinProcess(int cpus)
{
    // sched_setaffinity given a thread id changes only that thread, so every entry under
    // /proc/self/task is set one by one. Passing CPU_SETSIZE sets every bit, which is how the
    // tests undo the pinning.
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < cpus; ++cpu)
        CPU_SET(cpu, &set);
    // Turns false if any thread still alive could not be moved; callers check this with QVERIFY.
    bool all = true;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A thread that ended meanwhile needs no CPU.
        if (sched_setaffinity(task.toInt(), sizeof set, &set) != 0 && errno != ESRCH)
            all = false;
    }
    return all;
}
} // namespace

// Tells how many receivers MIDI thru has.
class ThruCountingLink : public MidiDeviceManager
{
public:
    using MidiDeviceManager::MidiDeviceManager;
    // receivers() is protected in QObject, hence the subclass. The feedback test expects the count
    // on the raw signal to go from 1 to 0 once the probe closes the ports.
    int thruReceivers() const { return receivers(SIGNAL(signalRxMidi_raw(uchar, uchar, uchar, uchar))); }
};

// Records, on the thread that emits, where the link reports its state.
class ThreadProbe : public QObject
{
    Q_OBJECT
public:
    // Atomic because the slot runs, through a direct connection, on whatever thread emits, which
    // need not be the test's thread.
    std::atomic<int> offGuiThread{0};
public slots:
    void connectedChanged(bool)
    {
        // With a direct connection the current thread is the emitting one, so this counts
        // emissions made off the application's thread.
        if (QThread::currentThread() != qApp->thread())
            ++offGuiThread;
    }
};

// All test functions share one emulator and one port list, made in initTestCase; init() resets the
// emulator's identity and received messages before each test so that earlier tests leave nothing
// behind.
class DeviceLinkTest : public QObject
{
    Q_OBJECT
private:
    DeviceEmulator *emulator = nullptr;
    ZEM_Ports *ports = nullptr;

    // Looks both port numbers up by name on each call and opens the input before the output.
    void openBoth(MidiDeviceManager &link)
    {
        link.updatePortIn(ports->getInPortNumber(devicePort));
        link.updatePortOut(ports->getOutPortNumber(devicePort));
    }

private slots:
    // Skips the whole class when no MIDI system answers. The port list is polled for up to 5
    // seconds because the emulator's port need not be listed right after plug() returns.
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        emulator = new DeviceEmulator(QStringLiteral("Velkora Link Test"));
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
        ports = new ZEM_Ports;
        QVERIFY(waitUntil([this] { return ports->getInPortNumber(devicePort) >= 0; }, 5000));
        QVERIFY(ports->getOutPortNumber(devicePort) >= 0);
        qInfo().noquote() << "MIDI system:" << MidiPlatform::apiName(MidiPlatform::api());
    }

    void cleanupTestCase()
    {
        // Undoes any CPU pinning a failed promptDeviceIsFoundOnItsFirstReply left behind, since a
        // failing QVERIFY there returns before its own unpinning.
        pinProcess(CPU_SETSIZE);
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
        // A fresh link must have nothing open, report nothing and emit nothing; the 20 ms wait
        // gives any queued signal time to reach the recorder before its list is checked.
        MidiDeviceManager link(nullptr, productId, QStringLiteral("Test"));
        LinkRecorder recorder(&link);
        QCOMPARE(link.deviceName, deviceName);
        QCOMPARE(link.portIn, -1);
        QCOMPARE(link.portOut, -1);
        QVERIFY(!link.connected && !link.in_open && !link.out_open && !link.callbackSet);
        QVERIFY(link.ioGate);
        QTest::qWait(20);
        QVERIFY(recorder.events.isEmpty());
        // The product table has 17 entries; rows with other ids, such as 2, get an empty device
        // name.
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
        // Closing an input that was never opened still emits connected(false), while closing the
        // output emits nothing.
        QVERIFY(link.slotCloseMidiIn());
        QCOMPARE(recorder.events, QStringList{"connected(false)"});
        recorder.clear();

        // Opening the input alone sets the callback and reports connected(false): without a reply
        // to polling the link is not connected.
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
        // An index 1000 past a real port is expected to be past the end of the list; the link logs
        // the error under its own name rather than failing.
        link.updatePortIn(ports->getInPortNumber(devicePort) + 1000);
        QVERIFY(!link.in_open);
        QVERIFY(capture.contains(QStringLiteral("Velkora: OPEN MIDI IN ERR: ")));
    }

    void thruLinkConnectsOnOpen()
    {
        // Product 0 counts as connected as soon as its output opens, with no polling. Reopening
        // the same port reports false then true, and connectedFlagAtSignal shows the flag already
        // matched each report when it arrived.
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

    // At 500 ms a round, three silent requests take about a second; every request must be the
    // identity request. Once the emulator answers, polling stops and both versions come from the
    // reply.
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

    void versionRequestsByProduct_data()
    {
        QTest::addColumn<int>("productId");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QByteArray>("request");

        // 51 zero bytes plus the 10 bytes decoded from hex make a 61-byte tail; with the 6-byte
        // head that is the 67 bytes checked at the start of the test.
        const QByteArray tail = QByteArray(51, '\0') + QByteArray::fromHex("010000000004400030F7");
        QTest::newRow("no row") << 2 << 500 << QByteArray::fromHex("F07E7F0601F7");
        QTest::newRow("Tandro") << 20 << 2000 << QByteArray::fromHex("F0000E217A14") + tail;
        QTest::newRow("Fendrilo") << 10 << 2000 << QByteArray::fromHex("F0000E227A01") + tail;
    }

    void versionRequestsByProduct()
    {
        QFETCH(int, productId);
        QFETCH(int, interval);
        QFETCH(QByteArray, request);
        QCOMPARE(request.size(), productId == 10 || productId == 20 ? 67 : 6);

        DeviceEmulator::Identity silent;
        silent.answer = false;
        emulator->setIdentity(silent);
        MidiDeviceManager link(nullptr, productId, QStringLiteral("Test"));
        openBoth(link);
        link.slotStartPolling();
        QCOMPARE(link.pollTimer->interval(), interval);
        // Waits only for the first request; every request received by then must equal the row's,
        // which rules out a mix of request kinds.
        QVERIFY(waitUntil([this] { return !emulator->receivedBytes().isEmpty(); }, 10000));
        for (const QByteArray &got : emulator->receivedBytes())
            QCOMPARE(got, request);
    }

    void identityReplies_data()
    {
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("bootloader");
        QTest::addColumn<QByteArray>("deviceFirmware");
        QTest::addColumn<QStringList>("outcome");

        const QByteArray other("\x02\x00\x02", 3);
        // Each row lists the events expected, in order, after the first reply; only a matching
        // firmware is expected to connect.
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
        // The recorder is made after openBoth so the connected(false) that opening the input emits
        // is not part of the expected list.
        LinkRecorder recorder(&link);
        link.slotStartPolling();
        // Only the first outcome.size() events are compared; anything emitted later is not
        // checked.
        QVERIFY(waitUntil([&] { return recorder.events.size() >= outcome.size(); }, 10000));
        QTest::qWait(50);
        QCOMPARE(recorder.events.mid(0, outcome.size()), outcome);
        // The flag is set by the time its signal arrives.
        if (outcome.contains("connected(true)"))
            QCOMPARE(recorder.connectedFlagAtSignal, QList<bool>{true});
        // The link's own bootloader flag must follow the reply, whatever the emitted signal
        // carries.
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
        // Two processed SysEx log lines mean at least two replies were handled, so a single lucky
        // round cannot pass the test.
        QVERIFY(waitUntil([&] { return capture.count(QStringLiteral("Velkora: slotProcessSysEx called")) >= 2; }, 10000));
        QTest::qWait(50);
        // Too short even for the reply's header, it is just some message.
        recorder.events.removeAll(QStringLiteral("rxSysEx(5)"));
        QVERIFY2(recorder.events.isEmpty(), qPrintable(recorder.events.join(' ')));
        // A truncated reply must leave polling running and set no version or connection.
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
        // The direct connection makes the probe see each report on the thread that emits it, which
        // the queued recorder cannot show.
        QVERIFY(connect(&link, SIGNAL(signalConnected(bool)), &threads, SLOT(connectedChanged(bool)),
                        Qt::DirectConnection));
        QCOMPARE(link.thruReceivers(), 1);

        QString boxText;
        QTimer answer;
        // The link shows a modal box; this timer accepts it every 20 ms from within the box's own
        // event loop, so the test is never blocked waiting for a person.
        QVERIFY(connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxText = box->text();
                box->accept();
            }
        }));
        answer.start(20);

        const QByteArray probe("\xF0\x7E\x7F\x7F\x24\xF7", 6);
        // The probe is sent again every second, for up to 10 seconds, in case a cycle's MIDI is
        // lost.
        QVERIFY(waitUntil([&] { return recorder.count("feedbackLoop") > 0; }, 10000,
                          [&] { emulator->send(probe); }, 1000));
        QVERIFY(waitUntil([&] { return !boxText.isEmpty(); }, 5000));
        QCOMPARE(boxText, QStringLiteral("MIDI FEEDBACK LOOP DETECTED\nPorts Closed"));
        QVERIFY(!link.in_open && !link.out_open && !link.callbackSet && !link.connected);
        // No connected report may come from a thread other than the application's.
        QCOMPARE(threads.offGuiThread.load(), 0);
        QCOMPARE(link.thruReceivers(), 0);
        // The probe itself still goes to the application.
        QVERIFY(recorder.sysEx.contains(probe));
    }

    void receivedSysExUpToTheLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("delivered");
        // 999 bytes is the largest size delivered; 1000 is dropped with a log line giving the
        // size.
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
        // Resends every second until the message arrives or its drop is logged; the 50 ms that
        // follows lets extra copies from resends arrive too, and every delivered copy must equal
        // the message.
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
        // ioGate must still be set after the send returns.
        link.slotSendSysExBA(image);
        QVERIFY(link.ioGate);
        // Resends every 8 seconds, for up to 30, in case a cycle's MIDI is lost; no console line
        // means no send reported an error.
        QVERIFY(waitUntil([&] { return emulator->receivedBytes().contains(image); }, 30000,
                          [&] { link.slotSendSysExBA(image); }, 8000));
        QVERIFY(recorder.events.filter("console").isEmpty());
    }

    void sendingWithTheOutputClosedSendsNothing()
    {
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        LinkRecorder recorder(&link);
        const QByteArray request("\xF0\x7E\x7F\x06\x01\xF7", 6);
        // The first send happens with only the input open, later ones after the output was opened
        // and closed again, including an empty array and a null pointer with zero length.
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
        // A single 0xFC byte marks the first send after reopening; every message the emulator
        // received must be this byte, so nothing sent while the output was closed went out later.
        const QByteArray sentinel("\xFC", 1);
        link.slotSendMIDI(0xFC);
        QVERIFY(waitUntil([&] { return emulator->receivedBytes().contains(sentinel); }, 10000,
                          [&] { link.slotSendMIDI(0xFC); }, 1000));
        for (const QByteArray &got : emulator->receivedBytes())
            QCOMPARE(got, sentinel);
    }

    void everySizeArrivesWhole_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("preset, 601") << 601;
        QTest::newRow("5,572") << 5572;
        QTest::newRow("5,573") << 5573;
        QTest::newRow("16,000") << 16000;
        QTest::newRow("16,356") << 16356;
        QTest::newRow("firmware image, 113,211") << 113211;
    }

    void everySizeArrivesWhole()
    {
        QFETCH(int, size);
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        openBoth(link);
        LinkRecorder recorder(&link);
        // The seed is the size, so each row's payload differs as well as its length.
        const QByteArray message = sysEx(size, size);
        const QByteArray hash = sha256(message);
        const auto arrived = [&] {
            for (const QByteArray &got : emulator->receivedBytes()) {
                if (sha256(got) == hash)
                    return true;
            }
            return false;
        };
        // The JACK test server drops a cycle's MIDI now and then; ALSA must
        // never lose a message without saying so.
        const int tries = onAlsa() ? 1 : 4;
        // recorder.clear() makes the refusal check see only this attempt's console lines.
        for (int attempt = 0; attempt < tries && !arrived(); ++attempt) {
            recorder.clear();
            QElapsedTimer took;
            took.start();
            link.slotSendSysExBA(message);
            const qint64 sendMs = took.elapsed();
            QVERIFY(link.ioGate);
            // A reported refusal moves on to the next attempt; if every attempt is refused,
            // nothing arrives and the check after the loop fails.
            const bool refused = !recorder.events.filter("console(SYSEX SEND ERR:").isEmpty();
            if (refused) {
                qInfo().noquote() << size << "bytes: the send reported" << recorder.events.join(' ');
                continue;
            }
            // The result is ignored: the loop condition and the final QVERIFY2 check arrival
            // again.
            waitUntil(arrived, 10000);
            qInfo().noquote() << QStringLiteral("%1 bytes sent in %2 ms, arrived whole after %3 ms")
                                     .arg(size).arg(sendMs).arg(took.elapsed());
        }
        QVERIFY2(arrived(), qPrintable(QStringLiteral("%1 bytes did not arrive; the emulator got %2 message(s)")
                                           .arg(size).arg(emulator->receivedBytes().size())));
        // Spans are one message again at the far side, nothing else came.
        for (const QByteArray &got : emulator->receivedBytes())
            QCOMPARE(sha256(got), hash);
    }

    void cutSysExEndsAtTheNextStatusByte_data()
    {
        QTest::addColumn<QList<QByteArray>>("after");
        QTest::addColumn<QString>("event");
        QTest::newRow("identity reply") << QList<QByteArray>{DeviceEmulator::identityReply(DeviceEmulator::Identity())}
                                        << QStringLiteral("connected(true)");
        // RtMidi on JACK holds whatever follows a SysEx without F7 until an
        // F7 comes; a whole SysEx after the note brings it.
        QTest::newRow("note on") << QList<QByteArray>{QByteArray("\x90\x3C\x64", 3), sysEx(601, 2)}
                                 << QStringLiteral("noteOn(0,60,100)");
        QTest::newRow("preset-sized SysEx") << QList<QByteArray>{sysEx(601, 1)} << QStringLiteral("rxSysEx(601)");
    }

    void cutSysExEndsAtTheNextStatusByte()
    {
        QFETCH(QList<QByteArray>, after);
        QFETCH(QString, event);
        // The device breaks off a 700-byte SysEx (no F7) and goes on.
        const QByteArray cut = sysEx(800, 5).left(700);
        DeviceEmulator::Identity silent;
        silent.answer = false;
        // The emulator's own identity reply is turned off so that only the responder's messages
        // follow the request.
        emulator->setIdentity(silent);
        // The emulator keeps its responders; this one ends with the test.
        const auto active = std::make_shared<std::atomic<bool>>(true);
        emulator->addResponder([cut, after, active](const QByteArray &received) {
            // Answers only the identity request, with the cut message and then the row's messages
            // in that order; anything else gets no reply.
            return *active && received == identityRequest ? QList<QByteArray>{cut} + after : QList<QByteArray>{};
        });
        const auto end = qScopeGuard([active] { *active = false; });

        LogCapture capture;
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        link.slotSetExpectedFW(firmware);
        openBoth(link);
        LinkRecorder recorder(&link);
        // Polls once now, then again every second through the retry, until the row's event
        // appears.
        link.slotPollVersion();
        QVERIFY2(waitUntil([&] { return recorder.events.contains(event); }, 10000, [&] { link.slotPollVersion(); }),
                 qPrintable(recorder.events.join(' ')));
        QTest::qWait(100);
        // What follows the cut arrives alone and intact; the cut part is
        // dropped, never glued to it nor passed on.
        for (const QByteArray &got : recorder.sysEx)
            QVERIFY2(after.contains(got), qPrintable(QStringLiteral("%1 bytes").arg(got.size())));
        // The cut part must be reported as dropped with its 700-byte length.
        QVERIFY(capture.contains(QStringLiteral("Velkora: dropped an incomplete SysEx of 700 bytes")));
    }

    void imageReachesAKernelPortWhole()
    {
        // A device is a kernel client, whose queue the sequencer does not
        // report: here the spans are paced by time. A VirMIDI port hands
        // them to whoever reads its raw MIDI device.
        if (!onAlsa())
            QSKIP("VirMIDI ports exist on the ALSA sequencer only");
        // Non-blocking, so the reader's read never blocks after poll reports data.
        const int raw = ::open("/dev/snd/midiC0D0", O_RDONLY | O_NONBLOCK);
        if (raw < 0)
            QSKIP("no VirMIDI device (snd-virmidi) here");
        // Closes the device on every way out of the test.
        const auto closeRaw = qScopeGuard([raw] { ::close(raw); });
        const QByteArray image = sysEx(113211, 9);
        QByteArray got;
        // Reads while the send runs and stops when the whole image size is read or 10 seconds
        // pass; `got` is read by the test only after join().
        std::thread reader([&] {
            QElapsedTimer waited;
            waited.start();
            char buffer[4096];
            while (got.size() < image.size() && waited.elapsed() < 10000) {
                pollfd fd{raw, POLLIN, 0};
                if (::poll(&fd, 1, 50) > 0) {
                    const ssize_t n = ::read(raw, buffer, sizeof buffer);
                    if (n > 0)
                        got.append(buffer, int(n));
                }
            }
        });
        const QString port = QStringLiteral("VirMIDI 0-0");
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        LinkRecorder recorder(&link);
        link.updatePortOut(ports->getOutPortNumber(port));
        QVERIFY(link.out_open);
        QElapsedTimer took;
        took.start();
        link.slotSendSysExBA(image);
        // The send time is logged only; correctness rests on the size and hash checks.
        const qint64 sendMs = took.elapsed();
        reader.join();
        qInfo().noquote() << QStringLiteral("%1 bytes to %2 sent in %3 ms").arg(image.size()).arg(port).arg(sendMs);
        QVERIFY2(recorder.events.filter("console").isEmpty(), qPrintable(recorder.events.join(' ')));
        QCOMPARE(got.size(), image.size());
        QCOMPARE(sha256(got), sha256(image));
    }

    void promptDeviceIsFoundOnItsFirstReply_data()
    {
        QTest::addColumn<int>("cpus");
        QTest::newRow("one CPU") << 1;
        QTest::newRow("two CPUs") << 2;
    }

    // Pins the whole process to one or two CPUs, skipping when the machine has fewer. ALSA runs 10
    // rounds and JACK 2; each round uses a fresh link that polls exactly once and must connect
    // within 5 seconds on that single request.
    void promptDeviceIsFoundOnItsFirstReply()
    {
        QFETCH(int, cpus);
        if (cpus > QThread::idealThreadCount())
            QSKIP("this machine has fewer CPUs");
        QVERIFY(pinProcess(cpus));
        LogCapture capture;
        // The emulator answers from its receive thread the moment the
        // request arrives: on ALSA well before the link's send returns.
        // One request each, no polling: a dropped reply is never asked for
        // again. JACK answers a cycle later at the earliest: two rounds do.
        const int rounds = onAlsa() ? 10 : 2;
        for (int round = 0; round < rounds; ++round) {
            emulator->clearReceived();
            MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
            link.slotSetExpectedFW(firmware);
            openBoth(link);
            link.slotPollVersion();
            QVERIFY2(waitUntil([&] { return link.connected.load(); }, 5000),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            // Exactly one request shows the connection came from the first reply and not from a
            // repeat.
            QCOMPARE(emulator->identityRequests(), 1);
        }
        // This log line must not appear in any round.
        QVERIFY(!capture.contains(QStringLiteral("ioGate stopped midiInCallback")));
        // Undoes the pinning so later tests run on every CPU; cleanupTestCase does the same if a
        // check here fails first.
        pinProcess(CPU_SETSIZE);
    }
};

VELKORA_TEST_MAIN(DeviceLinkTest)
#include "tst_devicelink.moc"
