// SysEx between the link and the emulator on whichever MIDI system runs
// (JACK here, ALSA in the test command's VM): every size up to the firmware
// image arrives byte for byte or its send reports failure, a SysEx cut short
// by the device never swallows what follows, and a device that answers at
// once is found on its first reply, on one CPU as on two.

#include "deviceemulator.h"
#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "testsupport.h"
#include "zem_ports.h"

#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>

#include <atomic>
#include <memory>

#include <sched.h>

using namespace MidiTest;

namespace {
const QString devicePort = QStringLiteral("Velkora Port 1");
const QByteArray firmware("\x02\x00\x03", 3);
const QByteArray identityRequest("\xF0\x7E\x7F\x06\x01\xF7", 6);

QByteArray sysEx(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    bytes[0] = char(0xF0);
    for (int i = 1; i < size - 1; ++i)
        bytes[i] = char((i * 7 + 3 + seed) & 0x7F);
    bytes[size - 1] = char(0xF7);
    return bytes;
}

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
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < cpus; ++cpu)
        CPU_SET(cpu, &set);
    bool all = true;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        all = sched_setaffinity(task.toInt(), sizeof set, &set) == 0 && all;
    return all;
}
} // namespace

class SysExDeliveryTest : public QObject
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
        qInfo().noquote() << "MIDI system:" << MidiPlatform::apiName(MidiPlatform::api());
        emulator = new DeviceEmulator(QStringLiteral("Velkora Delivery Test"));
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
        ports = new ZEM_Ports;
        QVERIFY(waitUntil([this] { return ports->getInPortNumber(devicePort) >= 0; }, 5000));
        QVERIFY(ports->getOutPortNumber(devicePort) >= 0);
    }

    void cleanupTestCase()
    {
        pinProcess(CPU_SETSIZE);
        delete ports;
        delete emulator;
    }

    void init()
    {
        emulator->setIdentity(DeviceEmulator::Identity());
        emulator->clearReceived();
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
        for (int attempt = 0; attempt < tries && !arrived(); ++attempt) {
            recorder.clear();
            QElapsedTimer took;
            took.start();
            link.slotSendSysExBA(message);
            const qint64 sendMs = took.elapsed();
            QVERIFY(link.ioGate);
            const bool refused = !recorder.events.filter("console(SYSEX SEND ERR:").isEmpty();
            if (refused) {
                qInfo().noquote() << size << "bytes: the send reported" << recorder.events.join(' ');
                continue;
            }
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
        emulator->setIdentity(silent);
        // The emulator keeps its responders; this one ends with the test.
        const auto active = std::make_shared<std::atomic<bool>>(true);
        emulator->addResponder([cut, after, active](const QByteArray &received) {
            return *active && received == identityRequest ? QList<QByteArray>{cut} + after : QList<QByteArray>{};
        });
        const auto end = qScopeGuard([active] { *active = false; });

        LogCapture capture;
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        link.slotSetExpectedFW(firmware);
        openBoth(link);
        LinkRecorder recorder(&link);
        link.slotPollVersion();
        QVERIFY2(waitUntil([&] { return recorder.events.contains(event); }, 10000, [&] { link.slotPollVersion(); }),
                 qPrintable(recorder.events.join(' ')));
        QTest::qWait(100);
        // What follows the cut arrives alone and intact; the cut part is
        // dropped, never glued to it nor passed on.
        for (const QByteArray &got : recorder.sysEx)
            QVERIFY2(after.contains(got), qPrintable(QStringLiteral("%1 bytes").arg(got.size())));
        QVERIFY(capture.contains(QStringLiteral("Velkora: dropped an incomplete SysEx of 700 bytes")));
    }

    void promptDeviceIsFoundOnItsFirstReply_data()
    {
        QTest::addColumn<int>("cpus");
        QTest::newRow("one CPU") << 1;
        QTest::newRow("two CPUs") << 2;
    }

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
            QCOMPARE(emulator->identityRequests(), 1);
        }
        QVERIFY(!capture.contains(QStringLiteral("ioGate stopped midiInCallback")));
        pinProcess(CPU_SETSIZE);
    }
};

VELKORA_TEST_MAIN(SysExDeliveryTest)
#include "tst_sysexdelivery.moc"
