// Without a MIDI system the link and the port watcher still work: nothing
// is reported, no port opens, and the reason is in the log.

#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "testsupport.h"
#include "zem_ports.h"

using namespace MidiTest;

class NoMidiSystemTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Chosen once per process: point it at a server that does not exist first.
        qputenv("VELKORA_MIDI_API", "jack");
        qputenv("JACK_DEFAULT_SERVER", "velkora-no-such-server");
    }

    void linkAndWatcherRunWithoutAServer()
    {
        LogCapture capture;
        QString why;
        QVERIFY(!MidiPlatform::systemReachable(&why));
        QCOMPARE(why, QStringLiteral("no JACK server is running"));

        ZEM_Ports watcher;
        int reports = 0;
        QVERIFY(connect(&watcher, &ZEM_Ports::signalPortUpdated, [&] { ++reports; }));
        for (int tick = 0; tick < 5; ++tick)
            watcher.slotPollDevices();
        QCOMPARE(reports, 0);
        // The same complaint, tick after tick, is logged once.
        const int complaints = capture.count(QStringLiteral("JACK server not running"));
        QVERIFY(complaints > 0);
        for (int tick = 0; tick < 20; ++tick)
            watcher.slotPollDevices();
        QCOMPARE(capture.count(QStringLiteral("JACK server not running")), complaints);
        QCOMPARE(watcher.getOutPortNumber(QStringLiteral("Velkora Port 1")), -1);

        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        link.updatePortIn(0);
        link.updatePortOut(0);
        QVERIFY(!link.in_open && !link.out_open && !link.connected);
        QVERIFY(capture.contains(QStringLiteral("Velkora: OPEN MIDI IN ERR: ")));
        QVERIFY(capture.contains(QStringLiteral("Velkora: OPEN MIDI OUT ERR: ")));
        link.slotSendMIDI(0xFE);
        link.slotSendSysExBA(QByteArray("\xF0\x7E\x7F\x06\x01\xF7", 6));
        QVERIFY(link.ioGate);
    }

    void reasonShowsWhereDebugOutputDoesNot()
    {
        // Many systems filter debug output away; the one line that says why no device shows up
        // is still printed, once.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        LogCapture capture;
        {
            ZEM_Ports watcher;
            for (int tick = 0; tick < 5; ++tick)
                watcher.slotPollDevices();
        }
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(capture.count(QStringLiteral("MIDI: no MIDI system can be reached")), 1);
        QVERIFY(capture.contains(QStringLiteral("(no JACK server is running)")));
    }
};

VELKORA_TEST_MAIN(NoMidiSystemTest)
#include "tst_nomidisystem.moc"
