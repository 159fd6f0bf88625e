// The emulator's global settings: the request it answers, the reply it gives (read by the real
// codec), the globals messages it keeps and the malformed ones it refuses; and the same over
// the MIDI system through a real device link.

#include "deviceemulator.h"
#include "emulator_globals.h"
#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "sysexencdecode.h"
#include "testsupport.h"
#include "zem_ports.h"

#include <QSignalSpy>

using namespace MidiTest;
using Settings = EmulatorGlobals::Settings;

namespace {
// The globals request as the editor sends it, 17 bytes ending in F7. The rows below build their
// wrong variants from copies of it.
const QByteArray request = QByteArray::fromHex("f0000f3a7a19000100025001743e0010f7");


// The list the editor builds for these settings.
QList<int> valueList(const Settings &s)
{
    // The values go in the codec's order: per-key bytes, both tables, trims, offsets, then the two
    // key counts. Per-key bytes are read as signed, so a byte 0xFB enters the list as -5.
    QList<int> list;
    for (uchar b : s.perKey)
        list << qint8(b);
    for (uchar b : s.table1)
        list << b;
    for (uchar b : s.table2)
        list << b;
    for (uchar b : s.trims)
        list << b;
    // Offsets are widened from qint16, which keeps their sign: -1000 stays -1000.
    for (qint16 v : s.offsets)
        list << v;
    list << s.dimKeys << s.brightKeys;
    return list;
}

// Runs the real codec and returns the first argument of its first signalEncodedGlobal. This relies
// on the signal coming out during the call. If it never comes, the empty spy yields a default
// QVariant and so an empty array.
QByteArray encoded(const QList<int> &values)
{
    SysExEncDecode codec;
    QSignalSpy spy(&codec, SIGNAL(signalEncodedGlobal(QByteArray)));
    codec.slotSysExEncodeGlobal(QStringLiteral("Encode Globals"), values);
    return spy.value(0).value(0).toByteArray();
}

// Collects one entry per signalSendGlobals emission, keyed by section name. If a name came twice,
// the later bytes would replace the earlier.
QMap<QString, QByteArray> sectionsOf(const QByteArray &reply)
{
    SysExEncDecode codec;
    QSignalSpy spy(&codec, SIGNAL(signalSendGlobals(QString, QByteArray)));
    codec.slotProcessSysEx(reply);
    QMap<QString, QByteArray> sections;
    for (const QList<QVariant> &call : spy)
        sections.insert(call.at(0).toString(), call.at(1).toByteArray());
    return sections;
}
} // namespace

class EmulatorGlobalsTest : public QObject
{
    Q_OBJECT
private slots:
    void requestRecognised_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isRequest");
        QTest::newRow("the request") << request << true;
        QByteArray badCrc = request;
        // Only the CRC byte is changed. The length and the F7 stay right, so the CRC alone must
        // make it fail.
        badCrc[13] = 0x3F;
        QTest::newRow("CRC wrong") << badCrc << false;
        QTest::newRow("no F7") << request.left(16) << false;
        // Sixteen bytes plus 00 F7 makes 18 bytes: a longer message that still ends in F7.
        QTest::newRow("longer") << request.left(16) + QByteArray::fromHex("00f7") << false;
        QByteArray otherProduct = request;
        otherProduct[5] = 0x1E;
        QTest::newRow("other product") << otherProduct << false;
        // A whole globals message is of the device's kind but is not a request.
        QTest::newRow("a globals message") << encoded(valueList(Settings::defaults())) << false;
    }

    void requestRecognised()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isRequest);
        EmulatorGlobals globals;
        QList<QByteArray> replies;
        // Both conditions are needed. A globals message may be handled (stored) and return true,
        // yet requests() must stay 0 for it.
        QCOMPARE(globals.handle(bytes, &replies) && globals.requests() == 1, isRequest);
        QCOMPARE(replies.size(), isRequest ? 1 : 0);
    }

    // The codec reads the reply into the sections the device holds; tables arrive turned.
    void replyReadByTheCodec()
    {
        const Settings s = Settings::distinctive();
        const QByteArray reply = EmulatorGlobals::reply(s);
        QCOMPARE(reply.size(), EmulatorGlobals::replySize);
        QCOMPARE(reply.left(5), QByteArray::fromHex("f07e002000"));
        const auto sections = sectionsOf(reply);
        QCOMPARE(sections.size(), 6);
        QCOMPARE(sections.value("Per Key Sensitivities"), QByteArray(reinterpret_cast<const char *>(s.perKey.data()), 25));
        for (int i = 0; i < 128; ++i) {
            // The tables come back reversed and inverted. Codec byte i equals 127 minus the stored
            // value at 127 - i, so byte 0 is 127 - table[127].
            QCOMPARE(uchar(sections.value("Table 1").at(i)), uchar(127 - s.table1[size_t(127 - i)]));
            QCOMPARE(uchar(sections.value("Table 2").at(i)), uchar(127 - s.table2[size_t(127 - i)]));
        }
        QCOMPARE(sections.value("CV Trims"), QByteArray::fromHex("5f676a"));
        QCOMPARE(sections.value("CV Offsets"), QByteArray::fromHex("fffb012cff81"));
        QCOMPARE(sections.value("Key Brightness"), QByteArray::fromHex("070f"));
    }

    void messageStored()
    {
        EmulatorGlobals globals;
        const QByteArray message = encoded(valueList(Settings::distinctive()));
        QCOMPARE(message.size(), EmulatorGlobals::messageSize);
        QVERIFY(globals.handle(message, nullptr));
        QCOMPARE(globals.stored(), 1);
        QCOMPARE(globals.refused(), 0);
        QVERIFY(globals.settings() == Settings::distinctive());
    }

    void malformedMessageRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        const QByteArray good = encoded(valueList(Settings::distinctive()));
        auto changed = [&good](int at, char to) {
            QByteArray bytes = good;
            bytes[at] = to;
            return bytes;
        };
        // 200 bytes plus F7 is 201 bytes, and the refusal is expected to name that length.
        QTest::newRow("cut short") << good.left(200) + QByteArray(1, char(0xF7)) << "201 bytes";
        // Index 360 is the last byte of the 361-byte message, where F7 belongs.
        QTest::newRow("no F7") << changed(360, 0x00) << "F7";
        // 0x81 has the top bit set, which no SysEx data byte may have.
        QTest::newRow("top bit set") << changed(100, char(0x81)) << "byte 100";
        QTest::newRow("header CRC") << changed(12, 0x00) << "CRC";
        QTest::newRow("data byte changed") << changed(40, char(good.at(40) ^ 0x01)) << "checksum";
        QTest::newRow("length") << changed(18, 0x23) << "announces";
        QTest::newRow("marker") << changed(16, 0x20) << "marker";
        // One value more: still 361 bytes, but the checksum is not where the device reads it.
        QTest::newRow("290 values") << encoded(valueList(Settings::distinctive()) << 1) << "checksum";
    }

    void malformedMessageRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        EmulatorGlobals globals;
        // The settings are set first, so the last check proves a refusal leaves them exactly as
        // they were.
        globals.setSettings(Settings::distinctive());
        // handle still returns true for a refused message: it was taken as a globals message, and
        // only then judged malformed.
        QVERIFY(globals.handle(bytes, nullptr));
        QCOMPARE(globals.refused(), 1);
        QCOMPARE(globals.stored(), 0);
        QVERIFY2(globals.lastRefusal().contains(why), qPrintable(globals.lastRefusal()));
        QVERIFY(globals.settings() == Settings::distinctive());
    }

    // Over the MIDI system: a link asks, the emulator answers; the link sends, it keeps.
    void overTheMidiSystem()
    {
        VELKORA_REQUIRE_MIDI();
        DeviceEmulator emulator(QStringLiteral("Velkora Globals Test"));
        QString why;
        QVERIFY2(emulator.plug(&why), qPrintable(why));
        ZEM_Ports ports;
        const QString port = emulator.portName;
        // The emulator's ports may take time to show up in the MIDI system after plug; both
        // directions are polled for up to 5000 ms.
        QVERIFY(waitUntil([&] { return ports.getInPortNumber(port) >= 0 && ports.getOutPortNumber(port) >= 0; }, 5000));
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        link.updatePortIn(ports.getInPortNumber(port));
        link.updatePortOut(ports.getOutPortNumber(port));
        QVERIFY(link.in_open && link.out_open);
        QSignalSpy received(&link, SIGNAL(signalRxSysExBA(QByteArray)));

        emulator.globals().setSettings(Settings::distinctive());
        QByteArray bytes = request;
        // The copy is not const because slotSendSysEx takes a non-const uchar pointer into it. The
        // same lambda is also handed to waitUntil below.
        auto ask = [&] { link.slotSendSysEx(reinterpret_cast<uchar *>(bytes.data()), bytes.size()); };
        ask();
        QVERIFY(waitUntil([&] { return !received.isEmpty(); }, 5000, ask));
        QCOMPARE(received.first().first().toByteArray(), EmulatorGlobals::reply(Settings::distinctive()));

        Settings changed = Settings::distinctive();
        // One table value is changed so the stored result can be told from the settings set
        // earlier.
        changed.table1[3] = 99;
        link.slotSendSysExBA(encoded(valueList(changed)));
        QVERIFY(waitUntil([&] { return emulator.globals().stored() == 1; }, 5000));
        QVERIFY(emulator.globals().settings() == changed);
        QCOMPARE(emulator.globals().refused(), 0);
    }
};

VELKORA_TEST_MAIN(EmulatorGlobalsTest)
#include "tst_emulatorglobals.moc"
