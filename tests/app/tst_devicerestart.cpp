// The JACK server itself stops and starts again (from its control panel, say) while the editor
// runs: the real main window shows the device gone, then finds and links it again, without a
// restart. Runs a JACK server of its own, so the suite's server is never touched.
#include "apptestsupport.h"
#include "deviceemulator.h"
#include "midisystemwatch.h"
#include "miditestsupport.h"
#include "syncvelkoradialog.h"

#include <QLabel>

using namespace MidiTest;

class TestDeviceRestart : public QObject
{
    Q_OBJECT

private:
    PrivateJackServer server;

private slots:
    void initTestCase() { VELKORA_START_PRIVATE_JACK(server); }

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

        QVERIFY(server.stop());
        QVERIFY(waitUntil([&] { return label->text() == QLatin1String("Not Connected"); }, 5000));
        QVERIFY(!editor->deviceLinked && !editor->loadPresetMenu->isEnabled());
        QVERIFY(!emulator.isPlugged());

        QVERIFY(server.restart());
        QVERIFY2(emulator.plug(&why), qPrintable(why));
        QVERIFY(waitUntil(linked, 15000));
        QVERIFY(editor->deviceManager->in_open && editor->deviceManager->out_open);
        QVERIFY(emulator.identityRequests() >= 1);
        emulator.unplug();
    }
};

VELKORA_TEST_MAIN(TestDeviceRestart)
#include "tst_devicerestart.moc"
