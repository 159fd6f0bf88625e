// The main window's globals exchange without a device: which sections it takes, and what a
// send during a firmware update carries.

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
// The settings of the globals message the window sends now, read as the device reads them.
Settings sendNow(MainWindow &mw, bool duringUpdate)
{
    QSignalSpy messages(mw.sysExCodec, SIGNAL(signalEncodedGlobal(QByteArray)));
    mw.deviceManager->fwUpdateRequested = duringUpdate;
    mw.slotEncodeGlobals();
    mw.deviceManager->fwUpdateRequested = false;
    Settings sent{}; // all zero unless one message came: no trim of the tests is 0
    QString why;
    if (messages.size() != 1 || !EmulatorGlobals::parseMessage(messages.at(0).at(0).toByteArray(), &sent, &why))
        qWarning().noquote() << "no single well-formed globals message:" << messages.size() << why;
    return sent;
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

    // During a firmware update the trims and offsets go at their defaults, and say so.
    void firmwareUpdateSendsDefaultTrims()
    {
        EditorHome home;
        EditorWindow editor;
        MainWindow &mw = *editor.window;
        QSignalSpy console(mw.deviceManager, SIGNAL(signalFwConsoleMessage(QString)));
        mw.cvTrimsInterface->voTrim = 1.05;
        mw.cvTrimsInterface->hzVoltOffset = -5;
        mw.perKeyWindow->slider(3)->setValue(70);
        Settings sent = sendNow(mw, true);
        QCOMPARE(sent.trims, (std::array<uchar, 3>{100, 100, 100}));
        QCOMPARE(sent.offsets, (std::array<qint16, 3>{0, 0, 0}));
        QCOMPARE(int(sent.perKey[2]), 70);
        QCOMPARE(int(sent.dimKeys), 4);
        QCOMPARE(int(sent.brightKeys), 20);
        QCOMPARE(console.size(), 1);
        QCOMPARE(console.at(0).at(0).toString(), QStringLiteral("Setting CV Trims to default settings...\n"));

        // After the reply to a linked device's request an ordinary send carries the trims as they
        // are: 1.05 as 105, -5 as FF FB.
        mw.deviceLinked = true;
        mw.slotSendGlobalsRequest();
        mw.slotEnableGlobalsWindows();
        sent = sendNow(mw, false);
        QCOMPARE(int(sent.trims[0]), 105);
        QCOMPARE(int(sent.offsets[2]), -5);
        QCOMPARE(console.size(), 1);
    }

    // The restore after an update carries the backed-up keys, tables and key brightness when the
    // windows never showed them, not the windows' initial values.
    void restoreSendsTheBackedUpSettings()
    {
        EditorHome home;
        EditorWindow editor;
        MainWindow &mw = *editor.window;
        mw.sysExCodec->keptGlobalsReply = EmulatorGlobals::reply(Settings::distinctive());
        const Settings sent = sendNow(mw, true);
        Settings expected = Settings::distinctive();
        expected.trims.fill(100);
        expected.offsets.fill(0);
        QVERIFY(sent == expected);
    }
};

VELKORA_TEST_MAIN(TestGlobalsExchange)
#include "tst_globalsexchange.moc"
