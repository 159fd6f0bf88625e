// Recognition and routing of received SysEx, bad input, and the globals decoder and restore.

#include "sysexdumps.h"
#include "sysextestsupport.h"

#include <QRandomGenerator>
#include <QSignalSpy>

using namespace SysExDumps;

namespace {

// A globals reply's sections: the five of the windows and the key brightness.
const QList<int> sectionSizes = {25, 128, 128, 3, 6, 2};
// The six sizes add up to 292, so the key brightness holds data bytes 290 and 291, and data bytes
// from 292 on fall outside every section.
const int sectionCount = sectionSizes.size();

// Data bytes n AND 0xFF, the globals reply of the worked example.
QByteArray countingGlobalsData()
{
    // Data byte n holds n mod 256, so each section's expected bytes follow from its offset alone:
    // table 2 starts at data byte 153 and so begins with 0x99.
    QByteArray data;
    for (int n = 0; n < globalsDataBytes; ++n)
        data.append(char(n & 0xFF));
    return data;
}

// Counts up from first and wraps past 0xFF to 0x00, so bytesFrom(0x99, 128) runs 99..FF and then
// 00..18.
QByteArray bytesFrom(int first, int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(char((first + i) & 0xFF));
    return b;
}

} // namespace

class SysExReceiveTest : public QObject
{
    Q_OBJECT
    IsolatedData data;

    // Gives each test its own codec wired to its own link and library, with spies on every signal
    // the receiving code can emit.
    struct Fixture
    {
        MidiDeviceManager link;
        PresetManager library;
        SysExEncDecode codec;
        QSignalSpy presetProcessed{&codec, SIGNAL(signalPresetProcessed(uchar))};
        QSignalSpy globalsReceived{&codec, SIGNAL(signalGlobalsReceived())};
        QSignalSpy globalsForUpdate{&codec, SIGNAL(signalGlobalsReceivedDoFwUd())};
        QSignalSpy sections{&codec, SIGNAL(signalSendGlobals(QString, QByteArray))};
        QSignalSpy encodedGlobals{&codec, SIGNAL(signalEncodedGlobal(QByteArray))};

        Fixture()
        {
            // Both pointers and the edit buffer must be set before any slot runs, because received
            // data is routed through them.
            codec.deviceManager = &link;
            codec.presetManager = &library;
            codec.editBuffer = &library.editBuffer;
            // Two seeded values give the buffer known contents, so a partial or stray write shows
            // up when the buffer is compared with an earlier copy.
            library.editBuffer.insert(QStringLiteral("Preset_Name"), QStringLiteral("Kept"));
            library.editBuffer.insert(QStringLiteral("Keyboard_Global_Program_Change_A"), 42);
        }
        // Sums the five spies, so zero means the codec emitted nothing at all for the message.
        int signalsSeen() const
        {
            return presetProcessed.count() + globalsReceived.count() + globalsForUpdate.count() + sections.count()
                + encodedGlobals.count();
        }
    };

private slots:
    void routing_data();
    void routing();
    void globalsReplyAfterTheBackupIsDropped();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void malformedRepliesAreLogged_data();
    void malformedRepliesAreLogged();
    void directCallsStayInBounds_data();
    void directCallsStayInBounds();
    void globalsSections();
    void globalsMsbBytesAndUnusedTail();
    void processGlobalsNeedsPatternAtIndexOne();
    void restoreReencodesReply();
};

void SysExReceiveTest::routing_data()
{
    // fwUpdate places the link in the backup step before the message arrives, and the three counts
    // are the signals expected afterwards.
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("fwUpdate");
    QTest::addColumn<int>("presets");
    QTest::addColumn<int>("globals");
    QTest::addColumn<int>("globalsForUpdate");

    const QByteArray globals = globalsReply(countingGlobalsData());
    const QByteArray dump = presetDump(QByteArray(presetDataBytes, '\0'));

    QTest::newRow("globals reply") << globals << false << 0 << 1 << 0;
    QTest::newRow("globals reply during firmware update") << globals << true << 0 << 0 << 1;
    QTest::newRow("preset dump") << dump << false << 1 << 0 << 0;
    QTest::newRow("preset dump during firmware update") << dump << true << 1 << 0 << 0;
    // The preset is still recognised when bytes 2 to 7 of its header hold other values.
    QTest::newRow("preset dump, bytes 2-7 anything")
        << presetDump(QByteArray(presetDataBytes, '\0'), QByteArray::fromHex("007f7f7f7f7f7f")) << false << 1 << 0
        << 0;
    // Eight 0x11 bytes and an F7 replace the tail from index 592, giving 601 bytes, and the
    // message still counts as one preset.
    QTest::newRow("preset dump with bytes after offset 592")
        << dump.left(592) + QByteArray(8, 0x11) + QByteArray(1, char(0xF7)) << false << 1 << 0 << 0;
    QTest::newRow("universal identity-like F0 7E 7F") << QByteArray::fromHex("f07e7f0601f7") << false << 0 << 0 << 0;
    // Byte 1 is changed to 0x01, so the 0x00 now stands only at index 2 and the dump matches no
    // pattern.
    QTest::newRow("first 0x00 at index 2") << QByteArray(1, char(0xF0)) + QByteArray(1, 0x01) + dump.mid(2) << false
                                           << 0 << 0 << 0;
}

void SysExReceiveTest::routing()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, fwUpdate);
    QFETCH(int, presets);
    QFETCH(int, globals);
    QFETCH(int, globalsForUpdate);
    Fixture f;
    if (fwUpdate)
        MidiLinkTestAccess::standAt(f.link, MidiDeviceManager::FwUpdateState::BackingUp);

    // Feeds the message straight into the slot the link is connected to, with no MIDI port
    // involved.
    f.codec.slotProcessSysEx(message);

    QCOMPARE(f.presetProcessed.count(), presets);
    // The library's flag must be raised exactly when the preset signal fired, never on its own.
    QCOMPARE(f.library.presetReceivedFlag, f.presetProcessed.count() > 0);
    QCOMPARE(f.globalsReceived.count(), globals);
    QCOMPARE(f.globalsForUpdate.count(), globalsForUpdate);
    // Every globals reply that reaches the windows brings all six sections, so the section count
    // is always a multiple of six.
    QCOMPARE(f.sections.count(), f.globalsReceived.count() * sectionCount);
    // The reply is kept only on the firmware route, and then byte for byte as it was received.
    QCOMPARE(f.codec.keptGlobalsReply, f.globalsForUpdate.count() ? message : QByteArray());
    QCOMPARE(f.link.fwUpdateRequested.load(), fwUpdate);
}

// The backup is the first whole reply to its request. A later one, a slow device's answer to a
// re-request that may carry settings changed since, neither replaces it nor reaches the windows.
void SysExReceiveTest::globalsReplyAfterTheBackupIsDropped()
{
    Fixture f;
    MidiLinkTestAccess::standAt(f.link, MidiDeviceManager::FwUpdateState::BackingUp);
    // other differs from the first reply only at data byte 0, so a replaced backup would show up
    // in keptGlobalsReply.
    QByteArray other = countingGlobalsData();
    other[0] = 0x55;
    f.codec.slotProcessSysEx(globalsReply(countingGlobalsData()));
    // Where the link goes on the codec's word that the backup has come.
    MidiLinkTestAccess::standAt(f.link, MidiDeviceManager::FwUpdateState::EnteringBootloader);
    f.codec.slotProcessSysEx(globalsReply(other));
    QCOMPARE(f.globalsForUpdate.count(), 1);
    QCOMPARE(f.codec.keptGlobalsReply, globalsReply(countingGlobalsData()));
    QCOMPARE(f.globalsReceived.count(), 0);
    QCOMPARE(f.sections.count(), 0);
}

void SysExReceiveTest::badInputChangesNothing_data()
{
    QTest::addColumn<QByteArray>("message");

    const QByteArray dump = presetDump(bytesFrom(1, presetDataBytes));
    const QByteArray globals = globalsReply(countingGlobalsData());
    const QByteArray f7(1, char(0xF7));

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("1 byte") << QByteArray(1, 0x00);
    QTest::newRow("F0 only") << QByteArray(1, char(0xF0));
    QTest::newRow("F0 00 alone") << QByteArray::fromHex("f000");
    QTest::newRow("F0 00 F7") << QByteArray::fromHex("f000f7");
    QTest::newRow("F0 7E 00 20 00 F7") << QByteArray::fromHex("f07e002000f7");
    // Cut where a chunk ends, without and with the F7 a truncated message would still carry.
    for (int chunks = 0; chunks <= 73; ++chunks) {
        // With chunks running from 0 to 73, the cuts land at 8, 16, and so on up to 592 bytes. The
        // full 592-byte cut plus an F7 is the intact dump, so that row is left out.
        const int length = 8 + 8 * chunks;
        QTest::addRow("dump cut at %d", length) << dump.left(length);
        if (chunks < 73)
            QTest::addRow("dump cut at %d + F7", length) << dump.left(length) + f7;
    }
    // 592 bytes in all, one byte short of the whole dump.
    QTest::newRow("dump whose F7 stands at 591") << dump.left(591) + f7;
    QTest::newRow("dump without its leading F0") << QByteArray(1, char(0x80)) + dump.mid(1);
    // A whole globals reply is 345 bytes, so these two rows are one byte short and one byte long.
    QTest::newRow("globals-like, 344 bytes") << globals.left(343) + f7;
    QTest::newRow("globals-like, 346 bytes") << globals.left(344) + QByteArray(1, 0x00) + f7;

    // The fixed seed makes the noise rows the same on every run.
    QRandomGenerator noise(20261212);
    QByteArray bytes(64 * 1024, '\0');
    noise.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    // The last byte is forced to 0x00 so the noise can never end in F7.
    bytes[bytes.size() - 1] = 0x00;
    QTest::newRow("64 KB of noise") << bytes;
    // Each later row keeps the earlier edits and shapes the start a little further towards a real
    // reply, while the 64 KB length still fits neither kind of reply.
    bytes[0] = char(0xF0);
    QTest::newRow("64 KB of noise after F0") << bytes;
    bytes[1] = 0x00;
    QTest::newRow("64 KB of noise after F0 00, no F7") << bytes;
    bytes[1] = 0x7E;
    bytes.replace(2, 3, QByteArray::fromHex("002000"));
    QTest::newRow("64 KB of noise after the globals pattern") << bytes;
}

void SysExReceiveTest::badInputChangesNothing()
{
    QFETCH(QByteArray, message);
    for (bool fwUpdate : {false, true}) {
        Fixture f;
        // The request flag is set directly instead of through standAt, so the loop checks that bad
        // input leaves it unchanged in both states.
        f.link.fwUpdateRequested = fwUpdate;
        const ParamMap before = f.library.editBuffer;

        f.codec.slotProcessSysEx(message);

        QCOMPARE(f.signalsSeen(), 0);
        QCOMPARE(f.library.editBuffer, before);
        QVERIFY(!f.library.presetReceivedFlag);
        QVERIFY(f.codec.keptGlobalsReply.isEmpty());
        QVERIFY(!f.codec.outOfRangeFound);
        QCOMPARE(f.link.fwUpdateRequested.load(), fwUpdate);
    }
}

void SysExReceiveTest::malformedRepliesAreLogged_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("logLine");

    const QByteArray dump = presetDump(bytesFrom(1, presetDataBytes));
    const QByteArray globals = globalsReply(countingGlobalsData());
    QTest::newRow("short preset reply") << dump.left(584) + QByteArray(1, char(0xF7))
                                        << "SysEx dropped: a preset reply of 585 bytes is not whole";
    QTest::newRow("preset reply without F7") << dump.left(592) << "SysEx dropped: a preset reply of 592 bytes";
    QTest::newRow("globals reply of 344") << globals.left(344) << "SysEx dropped: a globals reply of 344 bytes";
    QTest::newRow("globals reply of 346") << globals + QByteArray(1, char(0xF7))
                                          << "SysEx dropped: a globals reply of 346 bytes";
}

void SysExReceiveTest::malformedRepliesAreLogged()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, logLine);
    Fixture f;
    // The expected line must appear or the test fails. The pattern is anchored only at the start,
    // so text after it, such as hex, is allowed.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^" + QRegularExpression::escape(logLine)));
    f.codec.slotProcessSysEx(message);
    QCOMPARE(f.signalsSeen(), 0);
}

void SysExReceiveTest::directCallsStayInBounds_data()
{
    // Reuses every bad-input row, including the noise rows, for the direct calls.
    badInputChangesNothing_data();
}

// The receiving slots are public: called on their own with any bytes they read nothing
// past the end, never leave half a preset, and emit sections of exactly their sizes.
void SysExReceiveTest::directCallsStayInBounds()
{
    QFETCH(QByteArray, message);
    Fixture f;
    const ParamMap before = f.library.editBuffer;

    // The preset slot is called without the routing in front of it, so it must check the length on
    // its own.
    f.codec.slotProcessPreset(message);
    QCOMPARE(f.library.editBuffer, before);
    QCOMPARE(f.presetProcessed.count(), 0);

    f.codec.slotProcessGlobals(message);
    f.codec.slotDecodeGlobals(message);
    f.codec.slotRestoreGlobals(message);
    // Any sections a slot emits must come in the order and sizes of sectionSizes, whatever the
    // input was.
    for (int i = 0; i < f.sections.count(); ++i)
        QCOMPARE(f.sections.at(i).at(1).toByteArray().size(), sectionSizes.at(i % sectionCount));
    // Only complete sets of six are allowed; a run cut short partway fails here.
    QCOMPARE(f.sections.count() % sectionCount, 0);
    QVERIFY(!f.library.presetReceivedFlag);
}

void SysExReceiveTest::globalsSections()
{
    Fixture f;
    f.codec.slotProcessSysEx(globalsReply(countingGlobalsData()));

    QCOMPARE(f.globalsReceived.count(), 1);
    QCOMPARE(f.sections.count(), sectionCount);
    const QStringList names = {"Per Key Sensitivities", "Table 1", "Table 2", "CV Trims", "CV Offsets", "Key Brightness"};
    // Offsets from the counting data: table 1 starts at data byte 25 (0x19), table 2 at 153
    // (0x99), the CV trims at 281 (low byte 0x19), the CV offsets at 284 (0x1C) and the key
    // brightness at 290 (0x22).
    const QList<QByteArray> bytes = {bytesFrom(0x00, 25), bytesFrom(0x19, 128),
                                     bytesFrom(0x99, 128), QByteArray::fromHex("191a1b"),
                                     QByteArray::fromHex("1c1d1e1f2021"), QByteArray::fromHex("2223")};
    for (int i = 0; i < sectionCount; ++i) {
        QCOMPARE(f.sections.at(i).at(0).toString(), names.at(i));
        QCOMPARE(f.sections.at(i).at(1).toByteArray(), bytes.at(i));
    }
    QCOMPARE(bytes.at(2).right(25), bytesFrom(0, 25)); // table 2 runs 99..FF, then 00..18
}

void SysExReceiveTest::globalsMsbBytesAndUnusedTail()
{
    QByteArray reply = globalsReply(QByteArray(globalsDataBytes, 0x10));
    // The wire layout is 8 bytes and then 8-byte chunks: seven data bytes followed by a byte that
    // carries their top bits. Setting that byte to 0x7F lifts the first seven 0x10 bytes to 0x90,
    // while the eighth comes from the next chunk and stays 0x10.
    reply[8 + 7] = 0x7F; // MSB byte of the first chunk
    Fixture f;
    f.codec.slotProcessSysEx(reply);
    QCOMPARE(f.sections.at(0).at(1).toByteArray().left(8), QByteArray::fromHex("9090909090909010"));
    const QList<QList<QVariant>> first = f.sections;

    // Data bytes 292 and 293: wire offsets 341 and 342 and bits 5 and 6 of the MSB byte at 343.
    for (int at = 341; at <= 342; ++at)
        reply[at] = 0x6B;
    // 292 / 7 leaves 5, so data byte 292 sits in chunk 41 at wire offset 8 + 41 × 8 + 5 = 341.
    // Bits 5 and 6 (0x60) of that chunk's top-bit byte at 343 belong to data bytes 292 and 293.
    reply[343] = char(uchar(reply.at(343)) | 0x60);
    f.sections.clear();
    f.codec.slotProcessSysEx(reply);
    QCOMPARE(f.sections, first);

    // Data bytes 290 and 291, the key brightness, change that section alone.
    reply[339] = 0x07;
    // Index 3 and 4 of chunk 41 are data bytes 290 and 291. Their top bits at 343 stay clear, so
    // they decode to 0x07 and 0x0F.
    reply[340] = 0x0F;
    f.sections.clear();
    f.codec.slotProcessSysEx(reply);
    QCOMPARE(f.sections.size(), first.size());
    for (int i = 0; i + 1 < first.size(); ++i)
        QCOMPARE(f.sections.at(i), first.at(i));
    QCOMPARE(f.sections.last().at(0).toString(), QStringLiteral("Key Brightness"));
    QCOMPARE(f.sections.last().at(1).toByteArray(), QByteArray::fromHex("070f"));
}

void SysExReceiveTest::processGlobalsNeedsPatternAtIndexOne()
{
    Fixture f;
    QByteArray reply = globalsReply(countingGlobalsData());
    f.codec.slotProcessGlobals(reply);
    QCOMPARE(f.sections.count(), sectionCount);
    // Only byte 1 is changed, so the pattern check alone is what keeps the sixth and later
    // sections from being emitted twice.
    reply[1] = 0x7D;
    f.codec.slotProcessGlobals(reply);
    QCOMPARE(f.sections.count(), sectionCount);
}

// The restore sends the reply's values back: data bytes 0 to 283 one byte each, the
// three CV offsets as 16-bit values, so the data line repeats the reply's bytes.
void SysExReceiveTest::restoreReencodesReply()
{
    QByteArray data = countingGlobalsData();
    // A value with its top bit set, at the first CV trim, checks that a full 8-bit value comes
    // back unchanged.
    data[281] = char(0xF6);
    data.replace(284, 6, QByteArray::fromHex("ff3800648000"));
    Fixture f;

    f.codec.slotRestoreGlobals(globalsReply(data));

    QCOMPARE(f.encodedGlobals.count(), 1);
    const QByteArray message = f.encodedGlobals.at(0).at(0).toByteArray();
    QCOMPARE(message.left(16), QByteArray::fromHex("f0000f3a7a19000100025000641f0010"));
    QCOMPARE(message.size(), 8 + 8 + 42 * 8 + 1); // 287 values, 293 bytes on the data line
    // Reads back the data line from the 42 eight-byte chunks that follow the first 16 bytes of the
    // message.
    const QByteArray line = unpackChunks(message, 16, 42);
    QCOMPARE(line.left(3), QByteArray::fromHex("a10124"));
    // After its three leading bytes, the line repeats data bytes 0 to 289 of the reply in order.
    QCOMPARE(line.mid(3, 290), data.left(290));
    QCOMPARE(uchar(line.at(3 + 281)), uchar(0xF6));
    QCOMPARE(line.mid(3 + 284, 6), QByteArray::fromHex("ff3800648000"));
    // A restore only sends; it never passes sections to the windows.
    QCOMPARE(f.sections.count(), 0);
}

VELKORA_TEST_MAIN(SysExReceiveTest)
#include "tst_sysexreceive.moc"
