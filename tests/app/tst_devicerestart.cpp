// The JACK server itself stops and starts again (from its control panel, say) while the editor
// runs: the real main window shows the device gone, then finds and links it again, without a
// restart. Runs a JACK server of its own, so the suite's server is never touched.
#include "apptestsupport.h"
#include "deviceemulator.h"
#include "midisystemwatch.h"
#include "miditestsupport.h"
#include "syncvelkoradialog.h"

#include <QLabel>
#include <QProcess>

#include <csignal>

using namespace MidiTest;

class TestDeviceRestart : public QObject
{
    Q_OBJECT

private:
    QString serverName;
    qint64 serverPid = 0;

    // Detached: a server that is a child of its own client does not come back well.
    bool startServer()
    {
        QProcess server;
        server.setProgram(QStringLiteral("jackd"));
        server.setArguments({QStringLiteral("--no-realtime"), QStringLiteral("-n"), serverName, QStringLiteral("-d"),
                             QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                             QStringLiteral("-p"), QStringLiteral("1024")});
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        if (!server.startDetached(&serverPid))
            return false;
        return QProcess::execute(QStringLiteral("jack_wait"), {QStringLiteral("-s"), serverName, QStringLiteral("-w"),
                                                              QStringLiteral("-t"), QStringLiteral("10")}) == 0;
    }
    void stopServer()
    {
        if (serverPid <= 0)
            return;
        ::kill(pid_t(serverPid), SIGTERM);
        QVERIFY(waitUntil([this] { return ::kill(pid_t(serverPid), 0) != 0; }, 10000));
        serverPid = 0;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty())
            QSKIP("needs jackd to run a JACK server of its own");
        serverName = QStringLiteral("velkora-restart-%1").arg(QCoreApplication::applicationPid());
        qputenv("JACK_DEFAULT_SERVER", serverName.toUtf8());
        qputenv("JACK_NO_START_SERVER", "1");
        qputenv("VELKORA_MIDI_API", "jack");
        if (!startServer())
            QSKIP("could not start a JACK server of its own (JACK allows only a few per machine)");
    }
    void cleanupTestCase() { stopServer(); }

    void deviceIsLinkedAgainAfterTheServerRestarts()
    {
        EditorHome home;
        DeviceEmulator emulator(QStringLiteral("Velkora Restart Test"));
        // The emulator lives in this process: its clients die with the server and must go
        // before anything speaks to a new one, as the editor's do.
        QVERIFY(connect(MidiSystemWatch::instance(), &MidiSystemWatch::signalSystemLost, &emulator, [&] { emulator.unplug(); }));
        QString why;
        QVERIFY2(emulator.plug(&why), qPrintable(why));
        EditorWindow editor;
        editor->show();
        auto *label = editor.widget<QLabel>("Velkora_Connected_Label");
        const auto linked = [&] { return label->text() == QLatin1String("Connected") && editor->syncDialog->isVisible(); };
        QVERIFY(waitUntil(linked, 15000));
        editor->syncDialog->done(0);

        stopServer();
        QVERIFY(waitUntil([&] { return label->text() == QLatin1String("Not Connected"); }, 5000));
        QVERIFY(!editor->deviceLinked && !editor->loadPresetMenu->isEnabled());
        QVERIFY(!emulator.isPlugged());

        QVERIFY(startServer());
        QVERIFY2(emulator.plug(&why), qPrintable(why));
        QVERIFY(waitUntil(linked, 15000));
        QVERIFY(editor->deviceManager->in_open && editor->deviceManager->out_open);
        QVERIFY(emulator.identityRequests() >= 1);
        emulator.unplug();
    }
};

VELKORA_TEST_MAIN(TestDeviceRestart)
#include "tst_devicerestart.moc"
