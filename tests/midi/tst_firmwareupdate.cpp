// The firmware update of the device link over the test JACK server against the
// emulator's bootloader path: the whole sequence, the device already in its
// bootloader, and every way it can fail, each ending with a result and a
// console line within its phase's deadline. The rig plays the main window's
// part: it follows the device's ports, sends the globals request and sends the
// kept backup back.

#include "deviceemulator.h"
#include "emulator_bootloader.h"
#include "emulator_globals.h"
#include "firmwaretestsupport.h"
#include "mididevicemanager.h"
#include "midiplatform.h"
#include "miditestsupport.h"
#include "sysexencdecode.h"
#include "testsupport.h"
#include "zem_ports.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

using namespace MidiTest;

namespace {
const QString devicePort = QStringLiteral("Velkora Port 1");
using namespace FirmwareTest;
const QByteArray carried = carriedVersion();
const QByteArray older("\x02\x00\x02", 3);
// Test runs shorten every timer of the update by this much but one. The test
// server's long period makes a port drop and return take a second or two.
const int divisor = 2;
} // namespace

// The main window's share of an update, reduced to what the link needs.
class UpdateRig : public QObject
{
    Q_OBJECT
public:
    explicit UpdateRig(bool shortTimers)
    {
        if (shortTimers)
            qputenv("VELKORA_FIRMWARE_TIME_DIVISOR", QByteArray::number(divisor));
        else
            qunsetenv("VELKORA_FIRMWARE_TIME_DIVISOR");
        link = std::make_unique<MidiDeviceManager>();
        link->slotOpenFirmwareFile(VelkoraFirmware::imagePath(carried));
        codec.deviceManager = link.get();
        bool wired = connect(&ports, SIGNAL(signalPortUpdated(QString, uchar, uchar, int)), this,
                             SLOT(portUpdated(QString, uchar, uchar, int)));
        wired &= bool(connect(link.get(), SIGNAL(signalRxSysExBA(QByteArray)), &codec, SLOT(slotProcessSysEx(QByteArray))));
        wired &= bool(connect(&codec, SIGNAL(signalGlobalsReceivedDoFwUd()), link.get(), SLOT(slotRequestFirmwareUpdate())));
        wired &= bool(connect(&codec, SIGNAL(signalGlobalsReadBack(bool)), link.get(), SLOT(slotGlobalsReadBack(bool))));
        wired &= bool(connect(&codec, SIGNAL(signalEncodedGlobal(QByteArray)), link.get(), SLOT(slotSendSysExBA(QByteArray))));
        wired &= bool(connect(link.get(), SIGNAL(signalRequestGlobals()), this, SLOT(sendGlobalsRequest())));
        wired &= bool(connect(link.get(), SIGNAL(signalRestoreGlobals()), this, SLOT(restoreGlobals())));
        wired &= bool(connect(link.get(), SIGNAL(signalFwConsoleMessage(QString)), this, SLOT(console(QString))));
        wired &= bool(connect(link.get(), SIGNAL(signalFwProgress(int)), this, SLOT(progress(int))));
        wired &= bool(connect(link.get(), SIGNAL(signalFirmwareUpdateComplete(bool)), this, SLOT(complete(bool))));
        wired &= bool(connect(link.get(), SIGNAL(signalFirmwareDetected(MidiDeviceManager *, bool)), this,
                              SLOT(detected(MidiDeviceManager *, bool))));
        if (!wired)
            qFatal("the update rig is not wired");
        ports.portPollTimer->start(100);
        clock.start();
    }

    std::unique_ptr<MidiDeviceManager> link;
    SysExEncDecode codec;
    ZEM_Ports ports;
    QString consoleText;
    QList<int> progressValues;
    QList<bool> results;
    qint64 resultAtMs = -1;
    int detectedMatches = 0;
    int detectedMismatches = 0;
    QElapsedTimer clock;

    bool linked() const { return link->in_open && link->out_open; }
    void start()
    {
        clock.restart();
        resultAtMs = -1;
        link->slotRequestFirmwareUpdate();
    }

public slots:
    // As the main window follows the device's ports.
    void portUpdated(QString name, uchar direction, uchar event, int index)
    {
        if (name != devicePort)
            return;
        if (event == ZEM_Ports::Connect && direction == ZEM_Ports::In) {
            link->slotSetExpectedFW(carried);
            link->updatePortIn(index);
        } else if (event == ZEM_Ports::Connect && direction == ZEM_Ports::Out) {
            link->updatePortOut(index);
            link->slotStartPolling();
        } else if (event == ZEM_Ports::Disconnect) {
            link->slotCloseMidiIn();
            link->slotCloseMidiOut();
            link->slotStopPolling();
        }
    }
    void sendGlobalsRequest() { link->slotSendSysExBA(globalsRequest()); }
    void restoreGlobals()
    {
        codec.slotSysExEncodeGlobal(QStringLiteral("Encode Globals"),
                                    SysExEncDecode::globalsRestoreValues(codec.keptGlobalsReply));
    }
    void console(QString text) { consoleText += text; }
    void progress(int value) { progressValues << value; }
    void complete(bool success)
    {
        results << success;
        resultAtMs = clock.elapsed();
    }
    void detected(MidiDeviceManager *, bool match) { ++(match ? detectedMatches : detectedMismatches); }
};

// The opening of the image send's JACK clock client, made to be turned away.
class MidiLinkTestAccess
{
public:
    // The next `count` tries are turned away as a busy server would; the count of tries starts anew.
    static void refuseClockOpens(int count)
    {
        MidiPlatform::JackClockOpen::asked = 0;
        MidiPlatform::JackClockOpen::refusals = count;
    }
    static int clockOpensAsked() { return MidiPlatform::JackClockOpen::asked; }
};

class FirmwareUpdateTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DeviceEmulator> emulator;

    void plugEmulator(const QByteArray &firmware, bool bootloader = false)
    {
        emulator = std::make_unique<DeviceEmulator>(QStringLiteral("Velkora Update Test"));
        DeviceEmulator::Identity identity;
        identity.fwVersion = firmware;
        identity.bootloader = bootloader;
        emulator->setIdentity(identity);
        emulator->globals().setSettings(distinctiveGlobals());
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
    }

    // The rig has opened the device's ports and had its first reply.
    static bool waitForLink(UpdateRig &rig, bool bootloader)
    {
        return waitUntil([&] {
            return rig.linked() && (bootloader ? rig.link->bootloaderMode.load() : rig.link->fwVersion().size() == 3);
        }, 10000);
    }

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        VelkoraFirmware::initResources();
    }

    void cleanup()
    {
        MidiLinkTestAccess::refuseClockOpens(0);
        emulator.reset();
        qunsetenv("VELKORA_FIRMWARE_TIME_DIVISOR");
    }

    // The one run at the device's own timings. The device takes longer than the 3 s wait
    // to come back from each restart, so the update pings it for its bootloader.
    void wholeUpdateInRealTime()
    {
        plugEmulator(older);
        EmulatorBootloader::Switches sw;
        sw.awayMs = 4000;
        emulator->bootloader().setSwitches(sw);
        UpdateRig rig(false);
        QCOMPARE(rig.link->fwTimings.firmwareWait, 15000);
        QVERIFY(waitForLink(rig, false));
        // Under load two polls may be in flight and both answered: the link reports each
        // reply; the main window shows one dialog (tests/app).
        QVERIFY(waitUntil([&] { return rig.detectedMismatches >= 1; }, 10000));
        QTest::qWait(1000);
        const int detectedBefore = rig.detectedMatches + rig.detectedMismatches;
        QCOMPARE(rig.detectedMatches, 0);
        emulator->clearReceived();

        rig.start();
        QVERIFY(waitUntil([&] { return !rig.results.isEmpty(); }, 60000));
        qInfo() << "whole update took" << rig.resultAtMs << "ms";

        QCOMPARE(rig.results, QList<bool>{true});
        QCOMPARE(rig.consoleText, QStringLiteral("\nBacking up Velkora global settings...\nGlobals Saved."
                                                 "\nSending Enter bootloader Command, device will reboot.\n"
                                                 "\nPinging Velkora for bootloader status...\n"
                                                 "Device bootloader detected.\n\nUpdating Firmware...\n"
                                                 "\nRestoring Globals..."));
        QCOMPARE(rig.progressValues, (QList<int>{10, 25, 20, 40, 50, 90}));
        // What the device received, in order: the backup's request, the
        // command, one image, the restore and its read-back request.
        EmulatorBootloader &bl = emulator->bootloader();
        QCOMPARE(bl.enterCommands(), 1);
        QCOMPARE(bl.images(), 1);
        QCOMPARE(bl.lastImageLength(), 113211);
        QCOMPARE(bl.lastImageSha256(), QCryptographicHash::hash(carriedImage(), QCryptographicHash::Sha256));
        qInfo() << "the image arrived in" << bl.lastImageEvents() << "MIDI events";
        QCOMPARE(emulator->identity().fwVersion, carried);
        QCOMPARE(emulator->globals().requests(), 2);
        QCOMPARE(emulator->globals().stored(), 1);
        QVERIFY(emulator->globals().settings() == distinctiveGlobals());
        const QList<QByteArray> received = emulator->receivedBytes();
        QCOMPARE(received.count(globalsRequest()), 2);
        QCOMPARE(received.count(EmulatorBootloader::enterBootloaderMessage), 1);
        QVERIFY(received.indexOf(globalsRequest()) < received.indexOf(EmulatorBootloader::enterBootloaderMessage));
        // The update links nothing by itself; and no timer of it is left running.
        QCOMPARE(rig.link->fwUpdateState(), MidiDeviceManager::FwUpdateState::Succeeded);
        QVERIFY(!rig.link->connected);
        QVERIFY(!rig.link->globalsTimer->isActive());
        QTest::qWait(500);
        QCOMPARE(rig.results.size(), 1);
        // The update's own replies are the update's: none is reported as found firmware.
        QCOMPARE(rig.detectedMatches + rig.detectedMismatches, detectedBefore);
    }

    // An image of another size, of the image's form, goes to the device whole.
    void imageOfAnotherSizeGoesOutWhole()
    {
        QByteArray image = QByteArray::fromHex("f0000f3a7a19");
        for (int i = 0; i < 4999; ++i)
            image.append(char((i * 5 + 1) & 0x7F));
        image.append(char(0xF7));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Velkora_Firmware_v2.0.3.syx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
        file.close();

        plugEmulator(older, true);
        UpdateRig rig(true);
        rig.link->slotOpenFirmwareFile(file.fileName());
        QCOMPARE(rig.link->fwImage.size(), 5006);
        QVERIFY(waitForLink(rig, true));
        rig.start();
        QVERIFY(waitUntil([&] { return !rig.results.isEmpty(); }, 20000));
        QVERIFY2(rig.results == QList<bool>{true}, qPrintable(rig.consoleText));
        QCOMPARE(emulator->bootloader().images(), 1);
        QCOMPARE(emulator->bootloader().lastImageLength(), 5006);
        QCOMPARE(emulator->bootloader().lastImageSha256(), QCryptographicHash::hash(image, QCryptographicHash::Sha256));
    }

    void deviceAlreadyInItsBootloader()
    {
        plugEmulator(older, true);
        UpdateRig rig(true);
        QVERIFY(waitForLink(rig, true));
        emulator->clearReceived();

        rig.start();
        QVERIFY(waitUntil([&] { return !rig.results.isEmpty(); }, 20000));
        QCOMPARE(rig.results, QList<bool>{true});
        QCOMPARE(rig.consoleText, QStringLiteral("\nUpdating Firmware...\n"));
        QCOMPARE(rig.progressValues, QList<int>{50});
        QCOMPARE(emulator->bootloader().images(), 1);
        QCOMPARE(emulator->bootloader().enterCommands(), 0);
        QCOMPARE(emulator->globals().requests(), 0);
        QCOMPARE(emulator->globals().stored(), 0);
    }

    // The image's clock client, turned away at first by a busy server, is asked for again and
    // the image goes out whole; a server that takes no client fails the send after the few tries.
    void clockClientRefusedAtFirst_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("sent");
        const int tries = MidiPlatform::JackClockOpen::tries;
        QTest::newRow("first try refused") << 1 << true;
        QTest::newRow("all but the last try refused") << tries - 1 << true;
        QTest::newRow("every try refused") << tries << false;
    }
    void clockClientRefusedAtFirst()
    {
        QFETCH(int, refusals);
        QFETCH(bool, sent);
        plugEmulator(older, true);
        UpdateRig rig(true);
        QVERIFY(waitForLink(rig, true));
        MidiLinkTestAccess::refuseClockOpens(refusals);

        rig.start();
        QVERIFY(waitUntil([&] { return !rig.results.isEmpty(); }, 20000));
        qInfo() << "the update ended after" << rig.resultAtMs << "ms";
        QVERIFY2(rig.results == QList<bool>{sent}, qPrintable(rig.consoleText));
        QCOMPARE(MidiLinkTestAccess::clockOpensAsked(), sent ? refusals + 1 : MidiPlatform::JackClockOpen::tries);
        EmulatorBootloader &bl = emulator->bootloader();
        if (sent) {
            QCOMPARE(rig.consoleText, QStringLiteral("\nUpdating Firmware...\n"));
            QCOMPARE(bl.images(), 1);
            QCOMPARE(bl.lastImageLength(), 113211);
            QCOMPARE(bl.lastImageSha256(), QCryptographicHash::hash(carriedImage(), QCryptographicHash::Sha256));
            return;
        }
        QCOMPARE(rig.consoleText, QStringLiteral("\nUpdating Firmware...\nSYSEX SEND ERR:no JACK server takes the message"
                                                 "\nThe firmware image could not be sent.\n"));
        QCOMPARE(rig.link->fwUpdateState(), MidiDeviceManager::FwUpdateState::Failed);
        QVERIFY(!rig.link->fwUpdateRequested);
        // Nothing of the image reached the device, and nothing more goes out later.
        QTest::qWait(1000);
        QCOMPARE(bl.images(), 0);
        QCOMPARE(rig.results.size(), 1);
    }

    void noGlobalsReplyThenRetry()
    {
        plugEmulator(older);
        emulator->globals().setAnswering(false);
        UpdateRig rig(true);
        QVERIFY(waitForLink(rig, false));
        const int tick = rig.link->fwTimings.globalsTick;

        rig.start();
        QVERIFY(waitUntil([&] { return !rig.results.isEmpty(); }, 20 * tick));
        QCOMPARE(rig.results, QList<bool>{false});
        QVERIFY2(rig.resultAtMs >= 6 * tick - tick / 2, qPrintable(QString::number(rig.resultAtMs)));
        QVERIFY(waitUntil([&] { return emulator->globals().requests() >= 6; }, 2000));
        QTest::qWait(3 * tick);
        QCOMPARE(emulator->globals().requests(), 6);
        QVERIFY(rig.consoleText.endsWith(QLatin1String("\nERROR: No response to Globals request.")));
        QCOMPARE(emulator->bootloader().enterCommands(), 0);
        QVERIFY(!rig.link->fwUpdateRequested);

        // Retry starts a new backup, and this time the device answers.
        emulator->globals().setAnswering(true);
        rig.progressValues.clear();
        rig.start();
        QVERIFY(waitUntil([&] { return rig.results.size() == 2; }, 30000));
        QCOMPARE(rig.results.last(), true);
        QCOMPARE(rig.progressValues.first(), 10);
        QCOMPARE(emulator->bootloader().enterCommands(), 1);
        QCOMPARE(emulator->bootloader().images(), 1);
        QVERIFY(emulator->globals().settings() == distinctiveGlobals());
    }

    // Each way the device can fail ends the update with a result and a line
    // that says what happened, before the deadline of its phase has long passed.
    void failuresEndTheUpdate_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("consoleEnd");
        QTest::addColumn<int>("images");
        QTest::newRow("no bootloader") << 0 << "\nERROR: Velkora did not answer from its bootloader.\n" << 0;
        QTest::newRow("silent bootloader") << 1 << "\nERROR: Velkora did not answer from its bootloader.\n" << 0;
        QTest::newRow("ports away too long") << 2 << "\nERROR: Velkora did not answer from its bootloader.\n" << 0;
        QTest::newRow("other version after the update") << 3 << "\nERROR: The update did not take: device reports 2.0.1\n"
                                                          << 1;
        QTest::newRow("image refused") << 4
                                       << "\nERROR: Velkora still answers from its bootloader: the image was not taken.\n"
                                       << 1;
        QTest::newRow("ports kept, no answer after the image") << 5 << "\nERROR: Velkora did not answer after the update.\n"
                                                               << 1;
    }
    void failuresEndTheUpdate()
    {
        QFETCH(int, failure);
        QFETCH(QString, consoleEnd);
        QFETCH(int, images);
        plugEmulator(older);
        UpdateRig rig(true);
        EmulatorBootloader::Switches sw;
        switch (failure) {
        case 0: sw.entersBootloader = false; break;
        case 1: sw.bootloaderAnswers = false; break;
        case 2: sw.awayMs = 3 * rig.link->fwTimings.bootloaderDeadline; break;
        case 3: sw.newFirmware = QByteArray("\x02\x00\x01", 3); break;
        case 4: sw.takesImage = false; break;
        case 5: sw.answersAfterImage = false; break;
        }
        emulator->bootloader().setSwitches(sw);
        QVERIFY(waitForLink(rig, false));

        rig.start();
        const auto &t = rig.link->fwTimings;
        const int bound = t.bootloaderDeadline + t.restartDeadline + 10000;
        QVERIFY(waitUntil([&] { return !rig.results.isEmpty(); }, bound));
        QCOMPARE(rig.results, QList<bool>{false});
        QVERIFY2(rig.consoleText.endsWith(consoleEnd), qPrintable(rig.consoleText));
        QCOMPARE(emulator->bootloader().images(), images);
        QCOMPARE(emulator->bootloader().enterCommands(), 1);
        QVERIFY(!rig.link->fwUpdateRequested);
        QVERIFY(!rig.link->pollTimer || !rig.link->pollTimer->isActive() || rig.linked());
        // No stale timer carries the update on: no second command, no second image.
        QTest::qWait(t.firmwareWait);
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(emulator->bootloader().images(), images);
        QCOMPARE(emulator->bootloader().enterCommands(), 1);
        if (failure == 4) {
            // Retry sends the image again, and only then.
            emulator->bootloader().setSwitches(EmulatorBootloader::Switches());
            rig.start();
            QVERIFY(waitUntil([&] { return rig.results.size() == 2; }, bound));
            QCOMPARE(rig.results.last(), true);
            QCOMPARE(emulator->bootloader().images(), 2);
            QVERIFY(emulator->globals().settings() == distinctiveGlobals());
        }
    }

    // A device whose globals come back other than sent fails the update and
    // keeps the backup; Retry sends the backup again.
    void restoreMismatchKeepsBackupForRetry()
    {
        plugEmulator(older);
        std::atomic<int> spoil{1};
        DeviceEmulator *device = emulator.get();
        emulator->addResponder([device, &spoil](const QByteArray &received) {
            if (EmulatorGlobals::isGlobalsMessage(received) && spoil.fetch_sub(1) > 0) {
                EmulatorGlobals::Settings s = device->globals().settings();
                s.perKey[3] = 1;
                device->globals().setSettings(s);
            }
            return QList<QByteArray>();
        });
        UpdateRig rig(true);
        QVERIFY(waitForLink(rig, false));

        rig.start();
        QVERIFY(waitUntil([&] { return !rig.results.isEmpty(); }, 30000));
        QCOMPARE(rig.results, QList<bool>{false});
        QVERIFY(rig.consoleText.endsWith(
            QLatin1String("\nERROR: The globals read back from Velkora differ from the backup. Retry sends the backup again.\n")));
        QVERIFY(!(emulator->globals().settings() == distinctiveGlobals()));

        rig.start();
        QVERIFY(waitUntil([&] { return rig.results.size() == 2; }, 10000));
        QCOMPARE(rig.results.last(), true);
        QVERIFY(emulator->globals().settings() == distinctiveGlobals());
        QCOMPARE(emulator->globals().stored(), 2);
        QCOMPARE(emulator->bootloader().images(), 1);
        QCOMPARE(emulator->bootloader().enterCommands(), 1);
    }

    // A second globals reply (the device answering a re-request late) is no
    // second word to go on: one command, one image.
    void secondGlobalsReplyEntersBootloaderOnce()
    {
        plugEmulator(older);
        DeviceEmulator *device = emulator.get();
        emulator->addResponder([device](const QByteArray &received) {
            QList<QByteArray> extra;
            if (EmulatorGlobals::isRequest(received))
                extra << EmulatorGlobals::reply(device->globals().settings());
            return extra;
        });
        UpdateRig rig(true);
        QVERIFY(waitForLink(rig, false));
        rig.start();
        QVERIFY(waitUntil([&] { return !rig.results.isEmpty(); }, 30000));
        QCOMPARE(rig.results, QList<bool>{true});
        QCOMPARE(emulator->bootloader().enterCommands(), 1);
        QCOMPARE(emulator->bootloader().images(), 1);
        QCOMPARE(rig.consoleText.count(QLatin1String("Globals Saved.")), 1);
    }

    // A reset (the dialog closed) in the middle stops every timer of the update.
    void resetStopsEveryTimer()
    {
        plugEmulator(older);
        EmulatorBootloader::Switches sw;
        sw.bootloaderAnswers = false;
        emulator->bootloader().setSwitches(sw);
        UpdateRig rig(true);
        QVERIFY(waitForLink(rig, false));
        const auto &t = rig.link->fwTimings;
        rig.start();
        // Into the bootloader wait, then past it into polling.
        QVERIFY(waitUntil([&] {
            return rig.link->fwUpdateState() == MidiDeviceManager::FwUpdateState::WaitingForBootloader;
        }, 10000));
        rig.link->slotFirmwareUpdateReset();
        QCOMPARE(rig.link->fwUpdateState(), MidiDeviceManager::FwUpdateState::Idle);
        QVERIFY(!rig.link->pollTimer->isActive());
        QVERIFY(!rig.link->globalsTimer->isActive());
        const QString consoleAtReset = rig.consoleText;
        QTest::qWait(t.bootloaderDeadline + t.globalsTick);
        QCOMPARE(rig.consoleText, consoleAtReset);
        QVERIFY(rig.results.isEmpty());
        QCOMPARE(emulator->bootloader().enterCommands(), 1);
        QCOMPARE(emulator->bootloader().images(), 0);
    }

    // Closing the dialog before Ok leaves a linked device linked and polled as it was.
    void resetBeforeStartChangesNothing()
    {
        plugEmulator(carried);
        UpdateRig rig(true);
        QVERIFY(waitUntil([&] { return rig.link->connected.load(); }, 10000));
        rig.link->slotStartPolling();
        rig.link->slotFirmwareUpdateReset();
        QVERIFY(rig.link->connected);
        QVERIFY(rig.link->pollTimer->isActive());
        QCOMPARE(rig.link->fwUpdateState(), MidiDeviceManager::FwUpdateState::Idle);
    }

    // Without a usable image, or without the device's output, an update ends at once.
    void endsAtOnceWithoutImageOrOutput_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("consoleEnd");
        QTest::newRow("no image") << false << "ERROR! Firmware file not found!";
        QTest::newRow("output closed when the image is due") << true << "Velkora not connected!\n";
    }
    void endsAtOnceWithoutImageOrOutput()
    {
        QFETCH(bool, image);
        QFETCH(QString, consoleEnd);
        MidiDeviceManager link;
        if (image)
            link.slotOpenFirmwareFile(VelkoraFirmware::imagePath(carried));
        link.bootloaderMode = true;
        LinkRecorder recorder(&link);
        link.slotRequestFirmwareUpdate();
        QCOMPARE(recorder.events.last(), QStringLiteral("firmwareUpdateComplete(false)"));
        QVERIFY(recorder.events.contains(QStringLiteral("console(%1)").arg(consoleEnd)));
        QCOMPARE(link.fwUpdateState(), MidiDeviceManager::FwUpdateState::Failed);
        QVERIFY(!link.fwUpdateRequested);
    }
};

VELKORA_TEST_MAIN(FirmwareUpdateTest)
#include "tst_firmwareupdate.moc"
