// What the MIDI system adds to port names, which ports are the editor's own,
// and the choice of MIDI system: pure functions, no MIDI system needed.

#include "midiplatform.h"
#include "testsupport.h"

// Registers the enum with Qt's meta-type system so the data tables can carry it in addColumn
// columns and read it back with QFETCH.
Q_DECLARE_METATYPE(RtMidi::Api)

class MidiPlatformTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a raw port name, the MIDI system it came from, and the name portNameFix
    // should return for it.
    void portNameFix_data()
    {
        QTest::addColumn<RtMidi::Api>("api");
        QTest::addColumn<QString>("systemName");
        QTest::addColumn<QString>("portName");

        const auto jack = RtMidi::UNIX_JACK;
        const auto alsa = RtMidi::LINUX_ALSA;
        // Under JACK the "client:" part before the first colon is dropped, whatever the client is
        // called.
        QTest::newRow("jack client:port") << jack << "Velkora Emulator Out:Velkora Port 1" << "Velkora Port 1";
        QTest::newRow("jack renamed client") << jack << "Velkora-01:Velkora Port 1" << "Velkora Port 1";
        // Ports bridged by a2j carry a bridge prefix ending in "(capture): " or "(playback): ",
        // and the whole prefix goes, not only the text up to the first colon.
        QTest::newRow("a2j bridge capture") << jack << "a2j:Velkora [20] (capture): Velkora Port 1" << "Velkora Port 1";
        QTest::newRow("a2j bridge playback") << jack << "a2j:Velkora [20] (playback): Velkora Port 1" << "Velkora Port 1";
        // Only the first colon separates client from port, so "client:port:with:colons" keeps
        // "port:with:colons".
        QTest::newRow("jack port with colon") << jack << "client:port:with:colons" << "port:with:colons";
        QTest::newRow("jack system port") << jack << "system:midi_capture_1" << "midi_capture_1";
        // Under ALSA both the "client:" prefix and the trailing " client:port" number pair are
        // removed.
        QTest::newRow("alsa client:port N:M") << alsa << "Velkora:Velkora Port 1 20:0" << "Velkora Port 1";
        QTest::newRow("alsa three-digit ids") << alsa << "Midi Through:Midi Through Port-0 14:0" << "Midi Through Port-0";
        // Only the final "N:M" pair is stripped, so a port name that itself ends in a number, such
        // as "Synth 2", keeps it.
        QTest::newRow("alsa name ending in a number") << alsa << "Synth:Synth 2 128:1" << "Synth 2";
        // Any other system returns the name unchanged, colons included.
        QTest::newRow("other systems unchanged") << RtMidi::MACOSX_CORE << "Velkora Port 1" << "Velkora Port 1";
        QTest::newRow("other systems keep colons") << RtMidi::MACOSX_CORE << "a:b" << "a:b";
        // An empty name, or a name with no colon, comes back as given.
        QTest::newRow("empty") << jack << "" << "";
        QTest::newRow("no client part") << jack << "Velkora Port 1" << "Velkora Port 1";
        // Nothing is folded to one case.
        QTest::newRow("case kept") << jack << "x:velkora port 1" << "velkora port 1";
    }

    void portNameFix()
    {
        QFETCH(RtMidi::Api, api);
        QFETCH(QString, systemName);
        QFETCH(QString, portName);
        QCOMPARE(MidiPlatform::portNameFix(systemName, api), portName);
    }

    // A port is the editor's own when its client is "RtMidi Input Client" with port "RtMidi
    // Input", or the Output pair, under JACK or ALSA.
    void ownPorts_data()
    {
        QTest::addColumn<RtMidi::Api>("api");
        QTest::addColumn<QString>("systemName");
        QTest::addColumn<bool>("own");

        const auto jack = RtMidi::UNIX_JACK;
        const auto alsa = RtMidi::LINUX_ALSA;
        QTest::newRow("jack input") << jack << "RtMidi Input Client:RtMidi Input" << true;
        QTest::newRow("jack output") << jack << "RtMidi Output Client:RtMidi Output" << true;
        // A "-NN" numeric suffix on the client still counts as own, so a second link's client is
        // recognised, but a non-numeric suffix such as "-x" does not.
        QTest::newRow("jack second link") << jack << "RtMidi Output Client-02:RtMidi Output" << true;
        QTest::newRow("jack other suffix") << jack << "RtMidi Output Client-x:RtMidi Output" << false;
        // Client and port must belong to the same pair: an input client with an output port is not
        // own.
        QTest::newRow("jack crossed names") << jack << "RtMidi Input Client:RtMidi Output" << false;
        QTest::newRow("jack device") << jack << "Velkora Emulator In:Velkora Port 1" << false;
        // A device-named port on our own client is not treated as own, so virtual ports made by
        // the editor still get reported.
        QTest::newRow("jack virtual port of ours") << jack << "RtMidi Input Client:Velkora Port 1" << false;
        QTest::newRow("alsa input") << alsa << "RtMidi Input Client:RtMidi Input 128:0" << true;
        QTest::newRow("alsa device") << alsa << "Velkora:Velkora Port 1 20:0" << false;
        // Under CoreMIDI isOwnPort answers false even for the exact own names.
        QTest::newRow("coremidi never lists own ports") << RtMidi::MACOSX_CORE << "RtMidi Input Client:RtMidi Input" << false;
    }

    void ownPorts()
    {
        QFETCH(RtMidi::Api, api);
        QFETCH(QString, systemName);
        QFETCH(bool, own);
        QCOMPARE(MidiPlatform::isOwnPort(systemName, api), own);
    }

    // apiFromName trims blanks and ignores case; unknown names and the empty string both give
    // RtMidi::UNSPECIFIED.
    void apiNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<RtMidi::Api>("api");
        QTest::newRow("alsa") << "alsa" << RtMidi::LINUX_ALSA;
        QTest::newRow("jack") << "jack" << RtMidi::UNIX_JACK;
        QTest::newRow("upper case, blanks") << " JACK " << RtMidi::UNIX_JACK;
        QTest::newRow("unknown") << "coremidi" << RtMidi::UNSPECIFIED;
        QTest::newRow("empty") << "" << RtMidi::UNSPECIFIED;
    }

    void apiNames()
    {
        QFETCH(QString, name);
        QFETCH(RtMidi::Api, api);
        QCOMPARE(MidiPlatform::apiFromName(name), api);
    }

    // A delivered block may hold several messages: splitReceived returns the complete ones and
    // puts SysEx fragments cut short by a later status byte into the second list.
    void splitReceived_data()
    {
        QTest::addColumn<QByteArray>("delivered");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<QList<QByteArray>>("incomplete");

        // reply is one complete SysEx from F0 to F7. cut is an F0 start with no F7.
        const QByteArray reply = QByteArray::fromHex("F07E000602000F3A7A001900010000020003F7");
        const QByteArray cut = QByteArray::fromHex("F00102030405");
        using L = QList<QByteArray>;
        QTest::newRow("whole SysEx") << reply << L{reply} << L{};
        QTest::newRow("short message") << QByteArray::fromHex("903C64") << L{QByteArray::fromHex("903C64")} << L{};
        // Data bytes with no status are passed on as one message, so the running status can be
        // applied later.
        QTest::newRow("running status kept") << QByteArray::fromHex("3C64") << L{QByteArray::fromHex("3C64")} << L{};
        // A lone unterminated SysEx with nothing after it is returned as a message, not as a
        // fragment.
        QTest::newRow("no F7, nothing after: as it came") << cut << L{cut} << L{};
        // A new F0 ends the unterminated SysEx before it, and that SysEx goes to the incomplete
        // list.
        QTest::newRow("cut by the next SysEx") << cut + reply << L{reply} << L{cut};
        QTest::newRow("cut by a note on") << cut + QByteArray::fromHex("903C64") << L{QByteArray::fromHex("903C64")}
                                          << L{cut};
        // A system common status such as F2 also ends an open SysEx, the same as a channel status
        // does.
        QTest::newRow("cut by a song position") << cut + QByteArray::fromHex("F20102")
                                                << L{QByteArray::fromHex("F20102")} << L{cut};
        // Each cut-off fragment is listed separately, in order.
        QTest::newRow("cut twice") << cut + cut + reply << L{reply} << L{cut, cut};
        // Real-time bytes inside a SysEx come out first as messages of their own, and the SysEx is
        // put back together without them: F0 01 F8 02 03 FE F7 gives F8, FE, then F0 01 02 03 F7.
        QTest::newRow("real-time inside stays out of it")
            << QByteArray::fromHex("F001F80203FEF7") << L{QByteArray::fromHex("F8"), QByteArray::fromHex("FE"),
                                                          QByteArray::fromHex("F0010203F7")} << L{};
        QTest::newRow("two whole SysEx") << reply + reply << L{reply, reply} << L{};
        QTest::newRow("cut, then two short messages")
            << cut + QByteArray::fromHex("903C64B00705") << L{QByteArray::fromHex("903C64"), QByteArray::fromHex("B00705")}
            << L{cut};
        // A bare F0 directly followed by a status byte is itself a one-byte fragment.
        QTest::newRow("bare F0 cut") << QByteArray::fromHex("F0903C64") << L{QByteArray::fromHex("903C64")}
                                     << L{QByteArray::fromHex("F0")};
    }

    void splitReceived()
    {
        QFETCH(QByteArray, delivered);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(QList<QByteArray>, incomplete);
        // Converts the library's vectors of unsigned bytes into QByteArray lists so QCOMPARE can
        // print and compare them.
        const auto bytes = [](const std::vector<std::vector<unsigned char>> &list) {
            QList<QByteArray> out;
            for (const auto &m : list)
                out << QByteArray(reinterpret_cast<const char *>(m.data()), int(m.size()));
            return out;
        };
        std::vector<std::vector<unsigned char>> cut;
        // The QByteArray's char iterators build the std::vector<unsigned char> argument, and
        // fragments are collected through the pointer.
        const auto got = MidiPlatform::splitReceived({delivered.begin(), delivered.end()}, &cut);
        QCOMPARE(bytes(got), messages);
        QCOMPARE(bytes(cut), incomplete);
    }

    // The room is the Pool size minus the Cells in use of the client's "Input pool" section:
    // client 132 gives 200 - 37 = 163, and its Output pool of 500 is ignored. The answer is -1
    // when the client has no input pool or is absent.
    void alsaInputRoom_data()
    {
        QTest::addColumn<int>("client");
        QTest::addColumn<int>("room");
        QTest::newRow("program's client") << 132 << 200 - 37;
        QTest::newRow("input pool only") << 130 << 200;
        QTest::newRow("kernel client") << 14 << -1;
        QTest::newRow("client without pools") << 131 << -1;
        QTest::newRow("no such client") << 150 << -1;
        // Client 13 must not match "Client 130" to 133, so the number has to match whole.
        QTest::newRow("two-digit number is not a prefix") << 13 << -1;
    }

    void alsaInputRoom()
    {
        // As the sequencer of Debian's 6.1 kernel reports its clients.
        const QString report = QStringLiteral(
            "Client info\n  cur  clients : 6\n\n"
            "Client  14 : \"Midi Through\" [Kernel Legacy]\n"
            "  Port   0 : \"Midi Through Port-0\" (RWe-)\n"
            "Client 130 : \"RtMidi Input Client\" [User Legacy]\n"
            "  Input pool :\n    Pool size          : 200\n    Cells in use       : 0\n"
            "Client 131 : \"RtMidi Output Client\" [User Legacy]\n"
            "Client 132 : \"RtMidi Input Client\" [User Legacy]\n"
            "  Port   0 : \"RtMidi Input\" (-We-)\n    Connected From: 129:0\n"
            "  Output pool :\n    Pool size          : 500\n    Cells in use       : 3\n"
            "    Peak cells in use  : 9\n"
            "  Input pool :\n    Pool size          : 200\n    Cells in use       : 37\n"
            "    Peak cells in use  : 74\n    Alloc success      : 5\n    Alloc failures     : 0\n"
            "Client 133 : \"RtMidi Output Client\" [User Legacy]\n"
            "  Port   0 : \"RtMidi Output\" (R-e-)\n");
        QFETCH(int, client);
        QFETCH(int, room);
        QCOMPARE(MidiPlatform::alsaInputRoom(report, client), room);
    }

    // The override is read from VELKORA_MIDI_API. Without "jack" there, an unreadable /dev/snd/seq
    // means JACK is expected, and otherwise ALSA.
    void chosenSystemFollowsTheOverride()
    {
        // Without an ALSA sequencer only JACK can be chosen here; with the
        // override it is chosen whatever exists.
        const QString wanted = qEnvironmentVariable("VELKORA_MIDI_API");
        if (wanted == QLatin1String("jack"))
            QCOMPARE(MidiPlatform::api(), RtMidi::UNIX_JACK);
        else if (!QFileInfo(QStringLiteral("/dev/snd/seq")).isReadable())
            QCOMPARE(MidiPlatform::api(), RtMidi::UNIX_JACK);
        else
            QCOMPARE(MidiPlatform::api(), RtMidi::LINUX_ALSA);
    }
};

VELKORA_TEST_CORE_MAIN(MidiPlatformTest)
#include "tst_midiplatform.moc"
