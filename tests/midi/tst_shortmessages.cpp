// Short MIDI messages over a real MIDI system: what the link sends for each
// status, how it parses what the device sends (running status, RPN and
// NRPN), and MIDI thru to a second port.

#include "deviceemulator.h"
#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "testsupport.h"
#include "zem_ports.h"

using namespace MidiTest;

namespace {
const QString devicePort = QStringLiteral("Velkora Port 1");
// Marks a data byte the status does not use: program change with d2 = 255 still sends only C3 05.
const int none = 255;
// A real-time stop byte sent after each test message; only what arrives before it belongs to that
// message.
const QByteArray sentinel("\xFC", 1);

// Turns hex strings into one message each.
QList<QByteArray> messages(const QStringList &hex)
{
    QList<QByteArray> list;
    for (const QString &h : hex)
        list << QByteArray::fromHex(h.toLatin1());
    return list;
}
} // namespace

// The device emulator, port watcher and sending link are made once in initTestCase and shared by
// all tests.
class ShortMessagesTest : public QObject
{
    Q_OBJECT
private:
    // Owned here; deleted in cleanupTestCase.
    DeviceEmulator *device = nullptr;
    ZEM_Ports *ports = nullptr;
    MidiDeviceManager *sender = nullptr;

    void openBoth(MidiDeviceManager &link)
    {
        // Indices come from the shared watcher, so the device port must have been found first.
        link.updatePortIn(ports->getInPortNumber(devicePort));
        link.updatePortOut(ports->getOutPortNumber(devicePort));
        QVERIFY(link.in_open && link.out_open);
    }

    // What reached the device before the sentinel that follows `send`; sent
    // again when a lost cycle took it.
    QList<QByteArray> receivedBefore(MidiDeviceManager &link, const std::function<void()> &send, bool expectSome)
    {
        QList<QByteArray> got;
        // Up to three tries, each starting from an empty receive list.
        for (int attempt = 0; attempt < 3; ++attempt) {
            device->clearReceived();
            send();
            link.slotSendMIDI(0xFC);
            // If the sentinel has not arrived within 3000 ms, the whole send is retried.
            if (!waitUntil([&] { return device->receivedBytes().contains(sentinel); }, 3000))
                continue;
            // Keeps the messages before the first sentinel.
            got = device->receivedBytes().mid(0, device->receivedBytes().indexOf(sentinel));
            // An empty result is accepted only when nothing is expected; otherwise the loss is
            // retried.
            if (!got.isEmpty() || !expectSome)
                return got;
        }
        // After three tries the last result is returned, possibly empty, and the caller's QCOMPARE
        // reports it.
        return got;
    }

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        device = new DeviceEmulator(QStringLiteral("Velkora Short Test"));
        QVERIFY(device->plug());
        ports = new ZEM_Ports;
        // Waits up to 5000 ms for the emulator's port to be listed.
        QVERIFY(waitUntil([this] { return ports->getInPortNumber(devicePort) >= 0; }, 5000));
        sender = new MidiDeviceManager(nullptr, 25, QStringLiteral("Velkora"));
        openBoth(*sender);
    }

    void cleanupTestCase()
    {
        delete sender;
        delete ports;
        delete device;
    }

    // arguments picks the slotSendMIDI overload by argument count. An empty sent means the link
    // must send nothing at all.
    void sendsShortMessages_data()
    {
        QTest::addColumn<int>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("d1");
        QTest::addColumn<int>("d2");
        QTest::addColumn<int>("chan");
        QTest::addColumn<QByteArray>("sent");

        QTest::newRow("active sensing") << 1 << 0xFE << 0 << 0 << 0 << QByteArray::fromHex("FE");
        QTest::newRow("note on") << 4 << 0x90 << 60 << 100 << 0 << QByteArray::fromHex("903C64");
        // The channel is ORed into the status's low nibble: 0x90 with channel 15 gives 9F.
        QTest::newRow("note on, channel 16") << 4 << 0x90 << 60 << 100 << 15 << QByteArray::fromHex("9F3C64");
        QTest::newRow("note on without channel") << 3 << 0x90 << 60 << 100 << 0 << QByteArray();
        // A status that already has channel bits, a channel above 15, or a data byte over 7 bits
        // sends nothing.
        QTest::newRow("channel inside the status") << 4 << 0x91 << 60 << 100 << 0 << QByteArray();
        QTest::newRow("channel above 15") << 4 << 0x90 << 60 << 100 << 16 << QByteArray();
        QTest::newRow("channel 0x7F") << 4 << 0xB0 << 7 << 100 << 0x7F << QByteArray();
        QTest::newRow("velocity over 7 bits") << 4 << 0x80 << 60 << 0x80 << 0 << QByteArray();
        QTest::newRow("program change, d2 unused") << 4 << 0xC0 << 5 << none << 3 << QByteArray::fromHex("C305");
        QTest::newRow("channel pressure") << 4 << 0xD0 << 0x40 << none << 1 << QByteArray::fromHex("D140");
        QTest::newRow("pitch bend") << 4 << 0xE0 << 0 << 64 << 2 << QByteArray::fromHex("E20040");
        QTest::newRow("song position") << 3 << 0xF2 << 0 << 0x40 << 0 << QByteArray::fromHex("F20040");
        // Data over 7 bits is refused for system common messages too.
        QTest::newRow("song position over 7 bits") << 3 << 0xF2 << 0 << 0x80 << 0 << QByteArray();
        QTest::newRow("song select") << 2 << 0xF3 << 7 << 0 << 0 << QByteArray::fromHex("F307");
        QTest::newRow("time code") << 2 << 0xF1 << 0x23 << 0 << 0 << QByteArray::fromHex("F123");
        QTest::newRow("tune request") << 1 << 0xF6 << 0 << 0 << 0 << QByteArray::fromHex("F6");
        QTest::newRow("clock") << 1 << 0xF8 << 0 << 0 << 0 << QByteArray::fromHex("F8");
        QTest::newRow("system reset") << 1 << 0xFF << 0 << 0 << 0 << QByteArray::fromHex("FF");
        // SysEx start and end, undefined F4 and a data byte used as status are never sent through
        // slotSendMIDI.
        QTest::newRow("SysEx start") << 1 << 0xF0 << 0 << 0 << 0 << QByteArray();
        QTest::newRow("SysEx end") << 4 << 0xF7 << 1 << 2 << 3 << QByteArray();
        QTest::newRow("undefined F4") << 1 << 0xF4 << 0 << 0 << 0 << QByteArray();
        QTest::newRow("data byte as status") << 4 << 0x3C << 1 << 2 << 3 << QByteArray();
    }

    void sendsShortMessages()
    {
        QFETCH(int, arguments);
        QFETCH(int, status);
        QFETCH(int, d1);
        QFETCH(int, d2);
        QFETCH(int, chan);
        QFETCH(QByteArray, sent);

        MidiDeviceManager &link = *sender;
        // Calls the overload that matches the row's argument count.
        const auto send = [&] {
            switch (arguments) {
            case 1: link.slotSendMIDI(uchar(status)); break;
            case 2: link.slotSendMIDI(uchar(status), uchar(d1)); break;
            case 3: link.slotSendMIDI(uchar(status), uchar(d1), uchar(d2)); break;
            default: link.slotSendMIDI(uchar(status), uchar(d1), uchar(d2), uchar(chan)); break;
            }
        };
        // expectSome is set when bytes are expected, so an empty result caused by a lost cycle is
        // retried.
        const QList<QByteArray> got = receivedBefore(link, send, !sent.isEmpty());
        QCOMPARE(got, sent.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{sent});
    }

    void closedGateSendsNothing()
    {
        LogCapture capture;
        MidiDeviceManager &link = *sender;
        const QList<QByteArray> got = receivedBefore(link, [&] {
            // The gate is reopened inside the same lambda, before the sentinel is sent, so the
            // sentinel and later tests go out normally.
            link.ioGate = false;
            link.slotSendMIDI(0xFE);
            link.ioGate = true;
        }, false);
        QVERIFY(got.isEmpty());
        QVERIFY(capture.contains(QStringLiteral("Velkora: ioGate stopped an incomming MIDI message - status: 254")));
    }

    // Each message gives a raw event, status with its channel bits cleared plus the channel, then
    // a typed event. System messages carry their status's low nibble as the channel: F8 gives 8.
    void parsesWhatTheDeviceSends_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("note on, then running status")
            << QStringList{"903C64", "3C00"}
            << QStringList{"raw(90,60,100,0)", "noteOn(0,60,100)", "raw(90,60,0,0)", "noteOn(0,60,0)"};
        QTest::newRow("clock keeps the running status")
            << QStringList{"903C64", "F8", "3C00"}
            << QStringList{"raw(90,60,100,0)", "noteOn(0,60,100)", "raw(f8,0,0,8)", "clock", "raw(90,60,0,0)",
                           "noteOn(0,60,0)"};
        QTest::newRow("data byte before any status")
            << QStringList{"3C40"} << QStringList{"raw(0,60,64,0)"};
        QTest::newRow("note off") << QStringList{"823C10"} << QStringList{"raw(80,60,16,2)", "noteOff(2,60,16)"};
        QTest::newRow("poly pressure") << QStringList{"A93C50"} << QStringList{"raw(a0,60,80,9)", "polyAT(9,60,80)"};
        QTest::newRow("program change") << QStringList{"C507"} << QStringList{"raw(c0,7,0,5)", "progChange(5,7)"};
        QTest::newRow("channel pressure") << QStringList{"DF33"} << QStringList{"raw(d0,51,0,15)", "aftertouch(15,51)"};
        // Pitch bend is d1 + d2 * 128: 0 + 64 * 128 = 8192, and 127 + 127 * 128 = 16383.
        QTest::newRow("pitch bend centre") << QStringList{"E00040"} << QStringList{"raw(e0,0,64,0)", "pitchBend(0,8192)"};
        QTest::newRow("pitch bend top") << QStringList{"E07F7F"} << QStringList{"raw(e0,127,127,0)", "pitchBend(0,16383)"};
        QTest::newRow("pitch bend 1") << QStringList{"E00100"} << QStringList{"raw(e0,1,0,0)", "pitchBend(0,1)"};
        QTest::newRow("control change") << QStringList{"B00764"} << QStringList{"raw(b0,7,100,0)", "cc(0,7,100)"};
        // CC 101 and 100 select the RPN and CC 6 sets its value. The last field is 1 for CC 6, 0
        // for CC 38, 2 for an increment by CC 96 and 3 for a decrement by CC 97.
        QTest::newRow("RPN")
            << QStringList{"B06500", "B06400", "B00602"}
            << QStringList{"raw(b0,101,0,0)", "raw(b0,100,0,0)", "raw(b0,6,2,0)", "rpn(0,0,2,1)"};
        // NRPN number is CC 99 * 128 + CC 98: 1 * 128 + 8 = 136.
        QTest::newRow("NRPN")
            << QStringList{"B16301", "B16208", "B12605"}
            << QStringList{"raw(b0,99,1,1)", "raw(b0,98,8,1)", "raw(b0,38,5,1)", "nrpn(1,136,5,0)"};
        // Increment and decrement act on RPN 1 * 128 + 2 = 130.
        QTest::newRow("RPN increment and decrement")
            << QStringList{"B26501", "B26402", "B26001", "B26101"}
            << QStringList{"raw(b0,101,1,2)", "raw(b0,100,2,2)", "raw(b0,96,1,2)", "rpn(2,130,1,2)",
                           "raw(b0,97,1,2)", "rpn(2,130,1,3)"};
        // Data entry with nothing selected is reported as NRPN 0.
        QTest::newRow("data entry before any select")
            << QStringList{"B30605"} << QStringList{"raw(b0,6,5,3)", "nrpn(3,0,5,1)"};
        QTest::newRow("time code") << QStringList{"F123"} << QStringList{"raw(f1,35,0,1)", "mtc(35,0)"};
        QTest::newRow("song position") << QStringList{"F20102"} << QStringList{"raw(f2,1,2,2)", "songPosition(1,2)"};
        QTest::newRow("song select") << QStringList{"F305"} << QStringList{"raw(f3,5,0,3)", "songSelect(5)"};
        QTest::newRow("real time")
            << QStringList{"F6", "FA", "FB", "FC", "FE", "FF"}
            << QStringList{"raw(f6,0,0,6)", "tuneReq", "raw(fa,0,0,10)", "start", "raw(fb,0,0,11)", "continue",
                           "raw(fc,0,0,12)", "stop", "raw(fe,0,0,14)", "actSense", "raw(ff,0,0,15)", "sysReset"};
    }

    void parsesWhatTheDeviceSends()
    {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, events);
        // Rows that start with a bare data byte cannot be sent over ALSA and are skipped there.
        if (MidiPlatform::api() == RtMidi::LINUX_ALSA && sent.first().startsWith(QLatin1String("3")))
            QSKIP("the ALSA sequencer carries whole events, never a data byte without its status");
        QStringList got;
        // A lost cycle would break a sequence: try it again on a fresh link.
        for (int attempt = 0; attempt < 3 && got != events; ++attempt) {
            MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
            openBoth(link);
            LinkRecorder recorder(&link);
            for (const QByteArray &message : messages(sent))
                QVERIFY(device->send(message));
            // Waits until enough events have arrived, then 50 ms more so extra events also show up
            // and fail the compare.
            waitUntil([&] { return recorder.events.size() >= events.size(); }, 3000);
            QTest::qWait(50);
            got = recorder.events;
        }
        QCOMPARE(got, events);
    }

    void runningStatusBelongsToOneLink()
    {
        MidiDeviceManager first(nullptr, 25, QStringLiteral("Velkora"));
        MidiDeviceManager second(nullptr, 0, QStringLiteral("MIDI Thru"));
        LinkRecorder one(&first);
        LinkRecorder two(&second);
        // Packets are parsed directly, with no MIDI system involved.
        first.slotParsePacket(QByteArray::fromHex("913C64"));
        second.slotParsePacket(QByteArray::fromHex("3C00"));
        first.slotParsePacket(QByteArray::fromHex("3E00"));
        // The second link never saw a status, so the first link's running status is not shared
        // with it.
        QCOMPARE(two.events, QStringList{"raw(0,60,0,0)"});
        QCOMPARE(one.events, (QStringList{"raw(90,60,100,1)", "noteOn(1,60,100)", "raw(90,62,0,1)", "noteOn(1,62,0)"}));
        // An empty message repeats the running status with no data.
        one.clear();
        // Running status 0x90 on channel 1 with no data gives note 0, velocity 0.
        first.slotParsePacket(QByteArray());
        QCOMPARE(one.events, (QStringList{"raw(90,0,0,1)", "noteOn(1,0,0)"}));
    }

    void thruForwardsToASecondPort()
    {
        DeviceEmulator sink(QStringLiteral("Thru Sink"), QStringLiteral("Thru In"));
        QVERIFY(sink.plug());
        QVERIFY(waitUntil([this] { return ports->getOutPortNumber(QStringLiteral("Thru In")) >= 0; }, 5000));

        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        openBoth(link);
        MidiDeviceManager thru(nullptr, 0, QStringLiteral("MIDI Thru"));
        thru.updatePortOut(ports->getOutPortNumber(QStringLiteral("Thru In")));
        QVERIFY(thru.connected);
        // The raw signal already splits status and channel, which is the form the four-argument
        // slotSendMIDI accepts.
        QVERIFY(connect(&link, SIGNAL(signalRxMidi_raw(uchar, uchar, uchar, uchar)), &thru,
                        SLOT(slotSendMIDI(uchar, uchar, uchar, uchar))));

        const QList<QByteArray> forwarded = messages({"953C64", "F8", "C305", "E70040"});
        for (const QByteArray &message : forwarded) {
            // The message is sent again every 1000 ms until the sink has it, for up to 10000 ms.
            QVERIFY2(waitUntil([&] { return sink.receivedBytes().contains(message); }, 10000,
                               [&] { device->send(message); }, 1000),
                     message.toHex().constData());
        }
        // Repeats from resending are allowed, but nothing beyond the forwarded messages may reach
        // the sink.
        for (const QByteArray &got : sink.receivedBytes())
            QVERIFY2(forwarded.contains(got), got.toHex().constData());
    }
};

VELKORA_TEST_MAIN(ShortMessagesTest)
#include "tst_shortmessages.moc"
