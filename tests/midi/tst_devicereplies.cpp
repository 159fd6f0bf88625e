// Which received SysEx a link takes as its device's version reply, read
// straight from the bytes: sibling patterns only on the sibling's link,
// replies only when they hold every byte read from them.

#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "testsupport.h"

using namespace MidiTest;

namespace {
// Builds a sibling-style SysEx of `size` bytes: filler 0x11, F0 first, `mark` copied from offset
// `at`, and F7 last. Byte 68 holds `version` only when size > 68. For size 70 that puts the
// version at 68 and F7 at 69; for size 60 there is no version byte at all.
QByteArray siblingReply(const QByteArray &mark, int at, int size, char version)
{
    QByteArray reply(size, '\x11');
    reply[0] = char(0xF0);
    reply.replace(at, mark.size(), mark);
    if (size > 68)
        reply[68] = version;
    reply[size - 1] = char(0xF7);
    return reply;
}

// Nine fixed bytes, then flag, two more bytes, bl, fw and F7. With three-byte bl and fw this gives
// 9+1+2+3+3+1 = 19 bytes, the length the 7F row expects forwarded.
QByteArray identityReply(char flag, const QByteArray &bl, const QByteArray &fw)
{
    return QByteArray("\xF0\x7E\x00\x06\x02\x00\x0F\x3A\x7A", 9) + flag + QByteArray("\x19\x00", 2) + bl + fw + '\xF7';
}
} // namespace

// Reads the vector form of received SysEx as a queued receiver does.
class VectorReader : public QObject
{
    Q_OBJECT
public:
    // Every message the slot received, in the order the queued calls ran.
    QList<QByteArray> got;
public slots:
    void read(std::vector<unsigned char> *message)
    {
        // Reads the vector only when the queued call runs, after the test has zeroed its own
        // buffer and deleted the link. So the comparison fails unless the emitted vector still
        // holds the original bytes.
        got << QByteArray(reinterpret_cast<const char *>(message->data()), int(message->size()));
    }
};

class DeviceRepliesTest : public QObject
{
    Q_OBJECT
private slots:
    void sysExVectorOutlivesTheLink()
    {
        auto *link = new MidiDeviceManager(nullptr, 25, QStringLiteral("Velkora"));
        VectorReader reader;
        QVERIFY(connect(link, SIGNAL(signalRxSysEx(std::vector<unsigned char> *)), &reader,
                        SLOT(read(std::vector<unsigned char> *)), Qt::QueuedConnection));
        const QByteArray message("\xF0\x00\x0F\x3A\x7A\x19\x01\xF7", 8);
        std::vector<unsigned char> bytes(message.begin(), message.end());
        link->slotProcessSysEx(message, &bytes);
        // RtMidi reuses its buffer, and the link can go before the call runs.
        std::fill(bytes.begin(), bytes.end(), 0);
        delete link;
        // Lets the queued call run after the link is gone.
        QTest::qWait(10);
        QCOMPARE(reader.got, QList<QByteArray>{message});
    }


    void replies_data()
    {
        QTest::addColumn<int>("productId");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QByteArray>("fwVersion");

        const QByteArray tandro("\x00\x0E\x21\x7A\x14", 5);
        const QByteArray fendrilo("\x0E\x22\x7A\x01", 4);
        const QByteArray fw("\x02\x00\x03", 3);
        const QByteArray bl("\x01\x00\x00", 3);
        const QByteArray id = identityReply(0, bl, fw);

        // Its fw equals the expected firmware set on the link in replies(), and this row expects
        // firmwareDetected(true).
        QTest::newRow("device's own reply") << 25 << id
            << QStringList{"stopPolling", "firmwareDetected(true)", "connected(true)"} << fw;
        QTest::newRow("Tandro pattern on the device's link")
            << 25 << siblingReply(tandro, 1, 70, 5) << QStringList{"rxSysEx(70)"} << QByteArray();
        QTest::newRow("Fendrilo pattern on the device's link")
            << 25 << siblingReply(fendrilo, 2, 70, 5) << QStringList{"rxSysEx(70)"} << QByteArray();
        // On product 20 the same 70-byte message is taken as a reply, and the version is the
        // single byte at offset 68.
        QTest::newRow("Tandro reply on its link")
            << 20 << siblingReply(tandro, 1, 70, 5) << QStringList{"stopPolling", "firmwareDetected(false)"}
            << QByteArray(1, 5);
        // At 72 bytes the version is still read from offset 68, not from the end.
        QTest::newRow("Fendrilo reply on its link")
            << 10 << siblingReply(fendrilo, 2, 72, 9) << QStringList{"stopPolling", "firmwareDetected(false)"}
            << QByteArray(1, 9);
        // At 60 bytes the message ends before offset 68, so it is neither a reply nor forwarded:
        // no events.
        QTest::newRow("short Tandro reply") << 20 << siblingReply(tandro, 1, 60, 5) << QStringList() << QByteArray();
        QTest::newRow("device ID 7F is not a reply")
            << 25 << QByteArray(id).replace(2, 1, "\x7F") << QStringList{"rxSysEx(19)"} << QByteArray();
        // 2 + 5 + 2 = 9 bytes, with the reply's opening bytes starting at offset 2 instead of 0.
        QTest::newRow("reply pattern later in a message")
            << 25 << QByteArray("\xF0\x00", 2) + id.mid(0, 5) + QByteArray("\x01\xF7", 2) << QStringList{"rxSysEx(9)"}
            << QByteArray();
        QTest::newRow("Zarpo layout") << 30 << QByteArray("\xF0\x7E\x00\x06\x02\x00\x0F\x3A\x7A\x00\x00\x00\x04\x03\x07\x12\xF7", 17)
            << QStringList{"stopPolling", "firmwareDetected(false)"} << QByteArray("\x01\x02\x07", 3);
        // The same layout with one byte before F7 removed yields no events and no version.
        QTest::newRow("Zarpo reply one byte short")
            << 30 << QByteArray("\xF0\x7E\x00\x06\x02\x00\x0F\x3A\x7A\x00\x00\x00\x04\x03\x07\xF7", 16) << QStringList()
            << QByteArray();
    }

    void replies()
    {
        QFETCH(int, productId);
        QFETCH(QByteArray, message);
        QFETCH(QStringList, events);
        QFETCH(QByteArray, fwVersion);

        // A fresh link per row, so no state carries over between rows.
        MidiDeviceManager link(nullptr, productId, QStringLiteral("Test"));
        link.slotSetExpectedFW(QByteArray("\x02\x00\x03", 3));
        // Attached before the message is processed so that every emitted event is recorded.
        LinkRecorder recorder(&link);
        std::vector<unsigned char> bytes(message.begin(), message.end());
        link.slotProcessSysEx(message, &bytes);
        // Queued signals are only recorded once the event loop runs.
        QTest::qWait(10);
        QCOMPARE(recorder.events, events);
        QCOMPARE(link.fwVersion(), fwVersion);
    }
};

VELKORA_TEST_MAIN(DeviceRepliesTest)
#include "tst_devicereplies.moc"
