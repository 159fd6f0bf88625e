// The emulator's preset memory as the editor's link meets it over the MIDI
// system: a valid preset message is stored in its slot, the preset request is
// answered with that slot's dump, malformed messages are refused and change
// nothing, and Active Sensing and short messages are counted.

#include "deviceemulator.h"
#include "emulator_presets.h"
#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "sysexencdecode.h"
#include "testsupport.h"
#include "zem_ports.h"

using namespace MidiTest;

namespace {
// The emulator's ports appear in the port list under this name, and the link is opened on both of
// its directions.
const QString devicePort = QStringLiteral("Velkora Port 1");

// The codec's preset encoder writes a whole SysEx message into its txBuffer, and that buffer is
// returned as the message for the slot.
QByteArray presetMessage(const QVariantMap &preset, int slot)
{
    SysExEncDecode codec;
    codec.slotSysExEncodePreset(preset, uchar(slot));
    return codec.txBuffer;
}

// Both values come from the one argument, so each stored preset can be told apart. For example, 3
// gives a transpose of 3 and a threshold of 6.
QVariantMap marked(int value)
{
    return {{QStringLiteral("Keyboard_Global_Transpose"), value}, {QStringLiteral("Globals_On_Thresh"), 3 + value}};
}
} // namespace

// One emulator, one presets handler and one opened link are shared by every test. Only the counts
// and the recorder start anew for each row.
class EmulatorPresetsTest : public QObject
{
    Q_OBJECT
private:
    DeviceEmulator *emulator = nullptr;
    std::shared_ptr<EmulatorPresets> presets;
    ZEM_Ports *ports = nullptr;
    MidiDeviceManager *link = nullptr;
    LinkRecorder *recorder = nullptr;

private slots:
    // The emulator is plugged first. The port list is polled for up to 5 s until its port shows,
    // and only then are the link's input and output opened on it.
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        emulator = new DeviceEmulator(QStringLiteral("Velkora Presets Test"));
        presets = EmulatorPresets::install(emulator);
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
        ports = new ZEM_Ports;
        QVERIFY(waitUntil([this] { return ports->getInPortNumber(devicePort) >= 0; }, 5000));
        link = new MidiDeviceManager(nullptr, 25, QStringLiteral("Velkora"));
        recorder = new LinkRecorder(link);
        link->updatePortIn(ports->getInPortNumber(devicePort));
        link->updatePortOut(ports->getOutPortNumber(devicePort));
        QVERIFY(link->in_open && link->out_open);
    }

    // Objects are deleted in reverse order of creation. The recorder was built on the link, so it
    // goes before it, and the presets handle is dropped before the emulator it was installed on.
    void cleanupTestCase()
    {
        delete recorder;
        delete link;
        delete ports;
        presets.reset();
        delete emulator;
    }

    // The device and the link outlive each row, so the counts are cleared here. Checks such as
    // refused() == 1 and the event counts rely on this.
    void init()
    {
        presets->clearCounts();
        recorder->clear();
    }

    void storesAPresetAndAnswersItsRequest_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("late");
        for (int slot : {0, 1, 2, 3, 99})
            QTest::addRow("slot %d", slot) << slot << false;
        // Held until the test sends it: a device that answers late.
        QTest::newRow("slot 2, answered late") << 2 << true;
    }

    void storesAPresetAndAnswersItsRequest()
    {
        QFETCH(int, slot);
        QFETCH(bool, late);
        // The mark is never zero. Slot 99 gives 10, storing a transpose of 10 and a threshold of
        // 13, and slot 2 gives 3.
        const int mark = slot % 10 + 1;
        link->slotSendSysExBA(presetMessage(marked(mark), slot));
        QVERIFY(waitUntil([&] { return presets->stored(slot) == 1; }, 5000));
        QCOMPARE(presets->refused(), 0);

        const QByteArray request = EmulatorPresets::presetRequest(slot);
        QCOMPARE(request.size(), 25);
        // While holding, the emulator keeps the dump instead of sending it, so the test can play a
        // device that answers late.
        presets->holdAnswers(late);
        link->slotSendSysExBA(request);
        if (late) {
            // Two events, the store and then the request, the last marked as held.
            QVERIFY(waitUntil([&] { return presets->events().size() == 2; }, 5000));
            QCOMPARE(presets->events().last().what, QStringLiteral("held"));
            // Waiting 300 ms shows that nothing reached the link while the answer was held.
            QTest::qWait(300);
            QVERIFY(recorder->sysEx.isEmpty());
            presets->holdAnswers(false);
            // Exactly one answer was held. Taking it empties the list, and the test sends it
            // itself.
            const QList<QByteArray> held = presets->takeHeldAnswers();
            QCOMPARE(held.size(), 1);
            QVERIFY(emulator->send(held.first()));
            QVERIFY(presets->takeHeldAnswers().isEmpty());
        }
        QVERIFY(waitUntil([&] { return !recorder->sysEx.isEmpty(); }, 5000));
        const QByteArray dump = recorder->sysEx.first();
        QCOMPARE(dump.size(), EmulatorPresets::presetDumpSize);
        QCOMPARE(dump, presets->dump(slot));
        QCOMPARE(dump.left(8), QByteArray::fromHex("f0000f3a7a190001"));
        // Byte 8 carries the slot in 7 bits, so slot 99 appears as 0x63.
        QCOMPARE(uchar(dump.at(8)), uchar(slot & 0x7F));

        const QVariantMap values = presets->decoded(slot);
        QCOMPARE(values.value(QStringLiteral("Keyboard_Global_Transpose")).toInt(), mark);
        QCOMPARE(values.value(QStringLiteral("Globals_On_Thresh")).toInt(), 3 + mark);
    }

    void refusesMalformedMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("fault");
        const QByteArray good = presetMessage(marked(9), 2);
        // The unchanged message and a slot 99 request both pass, so each row's fault comes only
        // from its one change.
        QVERIFY(EmulatorPresets::presetMessageFault(good).isEmpty());
        QVERIFY(EmulatorPresets::presetRequestFault(EmulatorPresets::presetRequest(99)).isEmpty());

        // The good message is 601 bytes long. Cutting gives 599 bytes plus F7, 600 in all, and the
        // longer one has 600 + 1 + 1 = 602.
        QByteArray cut = good.left(599) + QByteArray(1, char(0xF7));
        QByteArray longer = good.left(600) + QByteArray(1, '\0') + QByteArray(1, char(0xF7));
        QByteArray crc = good;
        crc[12] = char(crc[12] ^ 0x01);
        // A byte the checksum counts: byte 100 is a gain's high byte, which it leaves out.
        QByteArray checksum = good;
        checksum[101] = char(checksum[101] ^ 0x01);
        QByteArray head = good;
        head[16] = char(0x22);
        QByteArray slot = good;
        slot[19] = char(0x05); // the slot byte, with the checksum mended so only the slot is wrong
        // The slot changes from 2 to 5, so the checksum byte is raised by 3 to match.
        slot[598] = char(slot[598] + 5 - 2);
        QByteArray product = good;
        product[5] = char(0x18);
        QByteArray request = EmulatorPresets::presetRequest(7);
        // 23 bytes plus F7 makes the 24-byte request the fault names.
        QByteArray shortRequest = EmulatorPresets::presetRequest(1).left(23) + QByteArray(1, char(0xF7));

        QTest::newRow("cut short") << cut << "preset message of 600 bytes, not 601";
        QTest::newRow("too long") << longer << "preset message of 602 bytes, not 601";
        QTest::newRow("header line CRC") << crc << "preset message whose header line CRC is af46, not ae46";
        QTest::newRow("checksum") << checksum << "checksum";
        QTest::newRow("data line head") << head << "preset message whose data line begins a2 01 fb";
        QTest::newRow("slot") << slot << "preset message for slot 5";
        QTest::newRow("another product") << product << "preset message with another header";
        QTest::newRow("request for slot 7") << request << "request for slot 7";
        QTest::newRow("request cut short") << shortRequest << "request of 24 bytes, not 25";
    }

    void refusesMalformedMessages()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, fault);
        // Messages whose bytes 8 to 11 match the request's are checked as requests, and all others
        // as preset messages.
        const bool isRequest = message.mid(8, 4) == QByteArray::fromHex("00025002");
        const QString found = isRequest ? EmulatorPresets::presetRequestFault(message)
                                        : EmulatorPresets::presetMessageFault(message);
        QVERIFY2(found.contains(fault), qPrintable(found));

        // Slot 2 is the good message's slot. Its parameters are taken before sending so the test
        // can show a refused message changed nothing.
        const QByteArray before = presets->parameters(2);
        link->slotSendSysExBA(message);
        QVERIFY(waitUntil([&] { return presets->refused() == 1; }, 5000));
        // A short wait lets any late store or reply show up before the checks.
        QTest::qWait(50);
        QCOMPARE(presets->parameters(2), before);
        QVERIFY(recorder->sysEx.isEmpty());
        QCOMPARE(presets->events().size(), 1);
    }

    void faultsThatCannotCrossTheWire()
    {
        // Only the static checker sees these faults; the message is never sent. Index 600 is the
        // last byte of the 601, where F7 belongs.
        QByteArray good = presetMessage(QVariantMap(), 99);
        QByteArray noEnd = good;
        noEnd[600] = char(0x00);
        QCOMPARE(EmulatorPresets::presetMessageFault(noEnd), QStringLiteral("preset message without its F7"));
        QByteArray high = good;
        high[300] = char(0x85);
        QCOMPARE(EmulatorPresets::presetMessageFault(high), QStringLiteral("preset message with a byte above 7F at 300"));
    }

    void countsActiveSensingAndShortMessages()
    {
        for (int i = 0; i < 3; ++i)
            link->slotSendMIDI(0xFE);
        // The channel is folded into the status byte: 0x90 on channel 2 becomes 0x92, and 60 and
        // 100 become 3c and 64.
        link->slotSendMIDI(0x90, 60, 100, 2);
        link->slotSendMIDI(0xB0, 7, 90, 0);
        QVERIFY(waitUntil([&] { return presets->activeSensing() == 3 && presets->shortMessages().size() == 2; }, 5000));
        QCOMPARE(presets->shortMessages(), (QList<QByteArray>{QByteArray::fromHex("923c64"), QByteArray::fromHex("b0075a")}));
        const QList<qint64> times = presets->activeSensingTimes();
        // The times follow the order in which the three messages were sent.
        QVERIFY(times.at(0) <= times.at(1) && times.at(1) <= times.at(2));
    }
};

VELKORA_TEST_MAIN(EmulatorPresetsTest)
#include "tst_emulatorpresets.moc"
