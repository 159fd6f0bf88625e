// The main window's globals exchange without a device: which sections it takes, and that a
// send during a firmware update waits for the update's end.

#include "apptestsupport.h"
#include "cvtrimsinterface.h"
#include "emulator_globals.h"
#include "mididevicemanager.h"
#include "perkeysensitivities.h"
#include "tableinterface.h"

#include <QQuickWindow>
#include <QSlider>
#include <QSpinBox>

using Settings = EmulatorGlobals::Settings;

namespace {
// The settings of the one globals message among `messages`, read as the device reads them.
Settings sentSettings(const QSignalSpy &messages)
{
    Settings sent{}; // all zero unless one message came: no trim of the tests is 0
    QString why;
    if (messages.size() != 1 || !EmulatorGlobals::parseMessage(messages.at(0).at(0).toByteArray(), &sent, &why))
        qWarning().noquote() << "no single well-formed globals message:" << messages.size() << why;
    return sent;
}

// The device's settings read on the link, as a reply to a request.
void readTheDevice(MainWindow &mw)
{
    mw.slotSendGlobalsRequest();
    mw.slotEnableGlobalsWindows();
    QCoreApplication::processEvents();
}
} // namespace

class TestGlobalsExchange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    }

    // Only the six names, exactly, and only at their sizes.
    void sectionsTakenOrIgnored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        QTest::newRow("per key") << "Per Key Sensitivities" << QByteArray(25, 50) << true;
        QTest::newRow("other case") << "per key sensitivities" << QByteArray(25, 50) << false;
        QTest::newRow("per key longer") << "Per Key Sensitivities" << QByteArray(26, 50) << false;
        QTest::newRow("table") << "Table 2" << QByteArray(128, 50) << true;
        QTest::newRow("no such table") << "Table 3" << QByteArray(128, 50) << false;
        QTest::newRow("table longer") << "Table 1" << QByteArray(129, 50) << false;
        QTest::newRow("trims short") << "CV Trims" << QByteArray(2, 50) << false;
        QTest::newRow("offsets longer") << "CV Offsets" << QByteArray(8, 50) << false;
        QTest::newRow("trims") << "CV Trims" << QByteArray(3, 50) << true;
        QTest::newRow("key brightness") << "Key Brightness" << QByteArray::fromHex("070f") << true;
        QTest::newRow("key brightness longer") << "Key Brightness" << QByteArray::fromHex("070f00") << false;
    }

    void sectionsTakenOrIgnored()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        EditorHome home;
        EditorWindow editor;
        MainWindow &mw = *editor.window;
        mw.slotSetGlobals(name, bytes);
        const bool changed = mw.perKeyWindow->slider(1)->value() != 64 || mw.perKeyWindow->valueForDevice(25) != 64
                          || mw.tableInterface->userTable1 != CurveTables::linear()
                          || mw.tableInterface->userTable2 != CurveTables::linear() || mw.cvTrimsInterface->voTrim != 1.0
                          || mw.cvTrimsInterface->hzVoltOffset != 0
                          || editor.widget<QSpinBox>(QStringLiteral("SEQ_bright_keys"))->value() != 20;
        QCOMPARE(changed, taken);
    }

    // While a firmware update runs a change sends nothing, not even over a kept backup, and
    // writes nothing to the console; it goes once the device's settings are read after the
    // update, with the trims and offsets as they are: 1.05 as 105, -5 as FF FB.
    void firmwareUpdateKeepsTheSend()
    {
        EditorHome home;
        EditorWindow editor;
        MainWindow &mw = *editor.window;
        mw.deviceLinked = true;
        readTheDevice(mw);
        QSignalSpy messages(mw.sysExCodec, SIGNAL(signalEncodedGlobal(QByteArray)));
        QSignalSpy console(mw.deviceManager, SIGNAL(signalFwConsoleMessage(QString)));
        mw.sysExCodec->keptGlobalsReply = EmulatorGlobals::reply(Settings::distinctive());
        mw.cvTrimsInterface->voTrim = 1.05;
        mw.cvTrimsInterface->hzVoltOffset = -5;
        mw.perKeyWindow->slider(3)->setValue(70);
        mw.deviceManager->fwUpdateRequested = true;
        mw.slotEncodeGlobals();
        QCoreApplication::processEvents();
        QCOMPARE(messages.size(), 0);
        QCOMPARE(console.size(), 0);
        QCOMPARE(mw.perKeyWindow->slider(3)->value(), 70);

        mw.deviceManager->fwUpdateRequested = false;
        readTheDevice(mw);
        QCOMPARE(messages.size(), 1);
        const Settings sent = sentSettings(messages);
        QCOMPARE(int(sent.trims[0]), 105);
        QCOMPARE(int(sent.offsets[2]), -5);
        QCOMPARE(int(sent.perKey[2]), 70);
        QCOMPARE(console.size(), 0);
        readTheDevice(mw);
        QCOMPARE(messages.size(), 1);
    }
};

VELKORA_TEST_MAIN(TestGlobalsExchange)
#include "tst_globalsexchange.moc"
