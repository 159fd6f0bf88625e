// Replies that arrive over a real MIDI port: the device emulator sends them, the device
// link receives them on its input thread, and the codec, hooked up by signature as the
// main window hooks it, takes them apart on the GUI thread.

#include "deviceemulator.h"
#include "miditestsupport.h"
#include "sysexdumps.h"
#include "sysextestsupport.h"
#include "zem_ports.h"

using namespace MidiTest;
using namespace SysExDumps;

namespace {
const QString devicePort = QStringLiteral("Velkora Port 1");
}

class SysExLinkTest : public QObject
{
    Q_OBJECT
    IsolatedData data;
    DeviceEmulator *emulator = nullptr;
    ZEM_Ports *ports = nullptr;

    struct Hooked : CodecFixture
    {
        QSignalSpy sections{&codec, SIGNAL(signalSendGlobals(QString, QByteArray))};
        QSignalSpy forUpdate{&codec, SIGNAL(signalGlobalsReceivedDoFwUd())};

        explicit Hooked(ZEM_Ports *ports)
        {
            link.updatePortIn(ports->getInPortNumber(devicePort));
            hooked = QObject::connect(&link, SIGNAL(signalRxSysExBA(QByteArray)), &codec,
                                      SLOT(slotProcessSysEx(QByteArray)));
        }
        bool hooked = false;
    };

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        emulator = new DeviceEmulator(QStringLiteral("Velkora Codec Test"));
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
        ports = new ZEM_Ports;
        QVERIFY(waitUntil([this] { return ports->getInPortNumber(devicePort) >= 0; }, 5000));
    }

    void cleanupTestCase()
    {
        delete ports;
        delete emulator;
    }

    // The firmware path's receiver of the kept reply takes the codec's signal as it is.
    void firmwareHandOffWires()
    {
        CodecFixture f;
        QVERIFY(QObject::connect(&f.codec, SIGNAL(signalGlobalsReceivedDoFwUd()), &f.link,
                                 SLOT(slotRequestFirmwareUpdate())));
    }

    void presetDumpReachesEditBuffer()
    {
        Hooked h(ports);
        QVERIFY(h.hooked);
        QByteArray values(presetDataBytes, '\0');
        values[0] = 2;           // slot C
        values[2] = char(0xFF);  // Keyboard_Global_Program_Change_B: off
        values[471] = 0x11;      // SEQ_clock_source "Internal", SEQ_clock_dest "Expander"
        values[472] = 0x00;
        values[473] = 0x78;      // SEQ_tempo 120
        const QByteArray dump = presetDump(values);
        // A short reply first: it must change nothing, and order is kept on the way.
        const QByteArray cut = dump.left(400) + QByteArray(1, char(0xF7));

        QVERIFY(waitUntil([&] { return h.processed.count() > 0; }, 10000,
                          [&] {
                              emulator->send(cut);
                              emulator->send(dump);
                          },
                          1000));
        QCOMPARE(h.processed.at(0).at(0).value<uchar>(), uchar(2));
        QVERIFY(h.library.presetReceivedFlag);
        const ParamMap &e = h.library.editBuffer;
        QCOMPARE(e.value("Keyboard_Global_Program_Change_B"), QVariant(-1));
        QCOMPARE(e.value("SEQ_clock_source"), QVariant("Internal"));
        QCOMPARE(e.value("SEQ_clock_dest"), QVariant("Expander"));
        QCOMPARE(e.value("SEQ_tempo"), QVariant(120));
    }

    void globalsReplyReachesSections()
    {
        Hooked h(ports);
        QByteArray values;
        for (int n = 0; n < globalsDataBytes; ++n)
            values.append(char(n & 0xFF));
        const QByteArray reply = globalsReply(values);
        QVERIFY(waitUntil([&] { return h.sections.count() >= 5; }, 10000, [&] { emulator->send(reply); }, 1000));
        QCOMPARE(h.sections.at(0).at(0).toString(), QString("Per Key Sensitivities"));
        QCOMPARE(h.sections.at(4).at(1).toByteArray(), QByteArray::fromHex("1c1d1e1f2021"));
        QCOMPARE(h.forUpdate.count(), 0);
    }

    void globalsReplyKeptDuringFirmwareUpdate()
    {
        Hooked h(ports);
        MidiLinkTestAccess::standAt(h.link, MidiDeviceManager::FwUpdateState::BackingUp);
        const QByteArray reply = globalsReply(QByteArray(globalsDataBytes, 0x22));
        QVERIFY(waitUntil([&] { return h.forUpdate.count() > 0; }, 10000, [&] { emulator->send(reply); }, 1000));
        QCOMPARE(h.codec.keptGlobalsReply, reply);
        QCOMPARE(h.sections.count(), 0);
    }
};

VELKORA_TEST_MAIN(SysExLinkTest)
#include "tst_sysexlink.moc"
