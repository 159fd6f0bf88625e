// The firmware update end to end: the real main window, offscreen, against the device
// emulator's bootloader path over the test suite's JACK server. A device with other firmware
// is offered the update, and every scenario ends with a result the user sees; what the
// device received is checked byte for byte and its global settings after the update.
#include "devicetestsupport.h"
#include "emulator_bootloader.h"
#include "emulator_globals.h"
#include "firmwaretestsupport.h"
#include "fwupdate.h"
#include "mididevicemanager.h"
#include "syncvelkoradialog.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <atomic>

using namespace MidiTest;

namespace {

using namespace FirmwareTest;

// All but the one real-time run shorten the update's timers by this much.
const int divisor = 2;
const QByteArray carried = carriedVersion();

enum class Failure { None, NoGlobals, NoBootloader, SilentBootloader, PortsAwayTooLong, OtherVersion, ImageRefused,
                     SilentAfterImage };

// Where the update stands when the user acts.
enum class Phase { BackupOfALateDevice, BootloaderBeforeTheImage, ImageGoingOut, NewFirmwareBeforeTheRestore };
// How the update came: offered for a device with other firmware, or chosen from the Hardware menu
// with the device linked and synchronised.
enum class Way { Mismatch, HardwareMenu };
// What the user does meanwhile: a global setting typed, a preset field typed, a slot asked for.
enum class Attempt { DimKeys, Tempo, LoadSlotA };

// The commands that talk to the device: the Hardware menu's entries and the four send buttons.
const QStringList deviceCommands{"Update Firmware...", "Load Preset", "LED Refresh Mode", "Per Key Sensitivities...",
                                 "CV Trims...", "Tables...", "syncPreset0", "syncPreset1", "syncPreset2",
                                 "syncPreset3"};

} // namespace

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Attempt)

class TestDeviceFirmware : public DeviceTestCase
{
    Q_OBJECT

private:
    std::unique_ptr<QSignalSpy> progress;

    fwUpdate *dialog() const { return (*editor)->fwUpdateDialog; }
    QString fullConsole() const { return dialog()->findChild<QTextEdit *>(QStringLiteral("console"))->toPlainText(); }
    // The update's own lines: the device's ports going and coming meanwhile are told
    // too, as often as the port watcher happens to see them.
    QString console() const
    {
        QString text = fullConsole();
        text.remove(QStringLiteral("\nVelkora Disconnected\n"));
        text.remove(QStringLiteral("\nVelkora Connected\n"));
        return text;
    }
    QPushButton *button(const char *name) const { return dialog()->findChild<QPushButton *>(QLatin1String(name)); }
    bool failed() const { return !button("butt_retry")->isHidden(); }
    bool succeeded() const { return !button("butt_done")->isHidden() && button("butt_done")->text() == "Done"; }
    QString label() const { return editor->widget<QLabel>("Velkora_Connected_Label")->text(); }
    QList<int> progressValues() const
    {
        QList<int> values;
        for (const QList<QVariant> &call : *progress)
            values << call.at(0).toInt();
        return values;
    }

    void startEditor(const QByteArray &firmware, bool bootloader, bool shortTimers)
    {
        if (shortTimers)
            qputenv("VELKORA_FIRMWARE_TIME_DIVISOR", QByteArray::number(divisor));
        else
            qunsetenv("VELKORA_FIRMWARE_TIME_DIVISOR");
        plugEmulator(QStringLiteral("Velkora Firmware Test"), [&](DeviceEmulator &device) {
            DeviceEmulator::Identity identity;
            identity.fwVersion = firmware;
            identity.blVersion = QByteArray("\x01\x00\x02", 3);
            identity.bootloader = bootloader;
            device.setIdentity(identity);
            device.globals().setSettings(distinctiveGlobals());
            presets = EmulatorPresets::install(&device);
        });
        if (QTest::currentTestFailed())
            return;
        EditorTestCase::startEditor(EditorHome::numberedNames(2));
        progress = std::make_unique<QSignalSpy>((*editor)->deviceManager, SIGNAL(signalFwProgress(int)));
        (*editor)->show();
    }

    // Answers the next modal box with its default button, noting its text.
    void answerNextBox(QString *text)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, [timer, text] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->stop();
            timer->deleteLater();
            *text = box->text();
            box->defaultButton() ? box->defaultButton()->click() : box->accept();
        });
        timer->start();
    }

    // After a successful update: the dialog gone, the device linked and synchronisation offered.
    bool linkedAndOffered() const
    {
        return !dialog()->isVisible() && label() == QStringLiteral("Connected") && (*editor)->deviceLinked
            && (*editor)->syncDialog->isVisible() && (*editor)->updateFirmwareAction->isEnabled()
            && !(*editor)->deviceManager->fwUpdateRequested;
    }

    // Those of the device's commands the user finds enabled.
    QStringList enabledDeviceCommands() const
    {
        QStringList enabled;
        for (const QString &command : deviceCommands) {
            if (command.startsWith(QLatin1String("syncPreset"))) {
                const auto buttons = editor->window->findChildren<QPushButton *>(command);
                if (buttons.isEmpty())
                    enabled << command + QLatin1String(" missing");
                for (const QPushButton *each : buttons)
                    if (each->isEnabled())
                        enabled << command;
                continue;
            }
            const QAction *entry = editor->menuEntry(QStringLiteral("Hardware"), command);
            if (!entry)
                enabled << command + QLatin1String(" missing");
            else if (entry->isEnabled() || (entry->menu() && entry->menu()->isEnabled()))
                enabled << command;
        }
        return enabled;
    }
    // The preset messages the device received, decoded: "<slot>: <tempo>" each, in order.
    QStringList presetMessagesReceived() const
    {
        QStringList messages;
        for (const QByteArray &bytes : emulator->receivedBytes()) {
            if (!EmulatorPresets::presetMessageFault(bytes).isEmpty())
                continue;
            const int slot = uchar(SysExDumps::unpackChunks(bytes, 16, 73).at(3));
            messages << QStringLiteral("%1: %2").arg(slot).arg(editor->decodedMessage(bytes).value("SEQ_tempo").toInt());
        }
        return messages;
    }
    int presetRequestsReceived() const
    {
        int requests = 0;
        for (const QByteArray &bytes : emulator->receivedBytes())
            requests += EmulatorPresets::presetRequestFault(bytes).isEmpty() ? 1 : 0;
        return requests;
    }
    // The tab that holds `field` turned to by a click on its title, the main window in front.
    void turnToTabOf(QWidget *field)
    {
        turnToSettings();
        auto *tabs = editor->window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        int index = -1;
        for (QWidget *w = field; w && index < 0; w = w->parentWidget())
            index = tabs->indexOf(w);
        QVERIFY(index >= 0);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
        QCOMPARE(tabs->currentIndex(), index);
    }

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
    }
    void cleanup()
    {
        progress.reset();
        stopEditor();
        unplugEmulator();
        qunsetenv("VELKORA_FIRMWARE_TIME_DIVISOR");
    }

    void mismatchOffersTheUpdate_data();
    void mismatchOffersTheUpdate();
    void wholeUpdateInRealTime();
    void deviceInItsBootloader();
    void cancelOnTheFirstPageLeavesTheLink();
    void closingDuringTheUpdateTellsTheUser_data();
    void closingDuringTheUpdateTellsTheUser();
    void escapeAfterSuccessLinksAndOffersSync();
    void secondMismatchReplyChangesNothing();
    void noImageNoUpdate();
    void editsAndCommandsWaitForTheUpdate_data();
    void editsAndCommandsWaitForTheUpdate();
};

// Every scenario of a device with other firmware, at shortened timers: the result, the
// console's last words, and what reached the device.
void TestDeviceFirmware::mismatchOffersTheUpdate_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("consoleEnd");
    QTest::addColumn<int>("enterCommands");
    QTest::addColumn<int>("images");
    const QString failedText = QStringLiteral("\nFirmware update failed.\nIf you continue to have issues, copy/paste "
                                              "this log and open a support ticket at:\n\n")
                               + QLatin1String(fwUpdate::supportAddress) + QLatin1Char(' ');
    QTest::newRow("full update") << Failure::None << "\nRestoring Globals...\nFirmware successfully updated to version 2.0.3\n\n\n"
                                 << 1 << 1;
    QTest::newRow("no globals reply") << Failure::NoGlobals << "\nERROR: No response to Globals request." + failedText
                                      << 0 << 0;
    const QString noBootloader = QStringLiteral("\nERROR: Velkora did not answer from its bootloader.\n") + failedText;
    QTest::newRow("no bootloader") << Failure::NoBootloader << noBootloader << 1 << 0;
    QTest::newRow("silent bootloader") << Failure::SilentBootloader << noBootloader << 1 << 0;
    QTest::newRow("ports away too long") << Failure::PortsAwayTooLong << noBootloader << 1 << 0;
    QTest::newRow("other version after the image")
        << Failure::OtherVersion << "\nERROR: The update did not take: device reports 2.0.1\n" + failedText << 1 << 1;
    QTest::newRow("image refused")
        << Failure::ImageRefused
        << "\nERROR: Velkora still answers from its bootloader: the image was not taken.\n" + failedText << 1 << 1;
    QTest::newRow("ports kept, silent after the image")
        << Failure::SilentAfterImage << "\nERROR: Velkora did not answer after the update.\n" + failedText << 1 << 1;
}

void TestDeviceFirmware::mismatchOffersTheUpdate()
{
    QFETCH(Failure, failure);
    QFETCH(QString, consoleEnd);
    QFETCH(int, enterCommands);
    QFETCH(int, images);
    startEditor(QByteArray("\x02\x00\x02", 3), false, true);
    EmulatorBootloader::Switches sw;
    const MidiDeviceManager::FwTimings &t = (*editor)->deviceManager->fwTimings;
    switch (failure) {
    case Failure::NoGlobals: emulator->globals().setAnswering(false); break;
    case Failure::NoBootloader: sw.entersBootloader = false; break;
    case Failure::SilentBootloader: sw.bootloaderAnswers = false; break;
    case Failure::PortsAwayTooLong: sw.awayMs = 2 * t.bootloaderDeadline; break;
    case Failure::OtherVersion: sw.newFirmware = QByteArray("\x02\x00\x01", 3); break;
    case Failure::ImageRefused: sw.takesImage = false; break;
    case Failure::SilentAfterImage: sw.answersAfterImage = false; break;
    case Failure::None: break;
    }
    emulator->bootloader().setSwitches(sw);

    // The mismatch opens the dialog on its first page with the device's versions.
    QVERIFY(waitUntil([&] { return dialog()->isVisible(); }, 15000));
    QCOMPARE(console(), QStringLiteral("Device Bootloader Version: 1.0.2\n\nDevice Firmware Version: 2.0.2"));
    QCOMPARE(label(), QStringLiteral("Not Connected"));
    emulator->clearReceived();

    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    const int bound = t.globalsTick * 8 + t.bootloaderDeadline + t.restartDeadline + 10000;
    QVERIFY(waitUntil([&] { return succeeded() || failed(); }, bound));
    QVERIFY2(console().endsWith(consoleEnd), qPrintable(console()));
    QCOMPARE(emulator->bootloader().enterCommands(), enterCommands);
    QCOMPARE(emulator->bootloader().images(), images);
    if (images)
        QCOMPARE(emulator->bootloader().lastImageSha256(), QCryptographicHash::hash(carriedImage(), QCryptographicHash::Sha256));
    QCOMPARE(succeeded(), failure == Failure::None);
    QVERIFY(!(*editor)->deviceManager->fwUpdateRequested || failure == Failure::None);
    // The device's globals are never left as the update found them changed.
    QVERIFY(emulator->globals().settings() == distinctiveGlobals());
    QCOMPARE(emulator->globals().refused(), 0);

    if (failure == Failure::NoGlobals) {
        // Six requests, the failure at the sixth tick, and Retry starts a new backup.
        QCOMPARE(emulator->globals().requests(), 6);
        QCOMPARE(progressValues(), QList<int>{10});
        emulator->globals().setAnswering(true);
        QTest::mouseClick(button("butt_retry"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return emulator->globals().requests() >= 7; }, 5000));
        QCOMPARE(progressValues().mid(1, 1), QList<int>{10});
        QVERIFY(waitUntil([&] { return succeeded(); }, bound));
        QCOMPARE(emulator->bootloader().images(), 1);
        QVERIFY(emulator->globals().settings() == distinctiveGlobals());
        return;
    }
    if (failure != Failure::None) {
        // Abort: the device shows as not connected, and nothing of the update runs on.
        QTest::mouseClick(button("butt_done"), Qt::LeftButton);
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(label(), QStringLiteral("Not Connected"));
        QCOMPARE((*editor)->deviceManager->fwUpdateState(), MidiDeviceManager::FwUpdateState::Idle);
    }
}

// The one run at the device's own timings, with every step checked.
void TestDeviceFirmware::wholeUpdateInRealTime()
{
    startEditor(QByteArray("\x02\x00\x02", 3), false, false);
    QVERIFY(waitUntil([&] { return dialog()->isVisible(); }, 15000));
    emulator->clearReceived();
    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return succeeded() || failed(); }, 90000));
    QVERIFY2(succeeded(), qPrintable(console()));

    QCOMPARE(console(), QStringLiteral("Device Bootloader Version: 1.0.2\n\nDevice Firmware Version: 2.0.2"
                                       "\nBacking up Velkora global settings...\nGlobals Saved."
                                       "\nSending Enter bootloader Command, device will reboot.\n"
                                       "Device bootloader detected.\n\nUpdating Firmware...\n"
                                       "\nRestoring Globals..."
                                       "\nFirmware successfully updated to version 2.0.3\n\n\n"));
    QVERIFY2(fullConsole().contains(QLatin1String("\nVelkora Disconnected\n")), qPrintable(fullConsole()));
    QCOMPARE(progressValues(), (QList<int>{10, 25, 20, 40, 50, 90}));
    QCOMPARE(dialog()->findChild<QProgressBar *>()->value(), 100);

    // What the device received, in order: one globals request, the 17-byte command, one
    // image byte for byte the carried one, the backup sent back, the read-back request.
    QList<QByteArray> received;
    for (const QByteArray &bytes : emulator->receivedBytes())
        if (bytes != QByteArray::fromHex("f07e7f0601f7") && bytes != QByteArray(1, char(0xFE)))
            received << bytes;
    QCOMPARE(received.value(0), globalsRequest());
    QCOMPARE(received.value(1), EmulatorBootloader::enterBootloaderMessage);
    QCOMPARE(received.value(1).size(), 17);
    QCOMPARE(emulator->bootloader().images(), 1);
    QCOMPARE(emulator->bootloader().lastImageLength(), 113211);
    QCOMPARE(emulator->bootloader().lastImageSha256(), QCryptographicHash::hash(carriedImage(), QCryptographicHash::Sha256));
    QCOMPARE(received.count(globalsRequest()), 2);
    QCOMPARE(received.value(received.size() - 1), globalsRequest());
    const QByteArray restore = received.value(received.size() - 2);
    EmulatorGlobals::Settings restored;
    QString why;
    QVERIFY2(EmulatorGlobals::parseMessage(restore, &restored, &why), qPrintable(why));
    QVERIFY(restored == distinctiveGlobals());
    QCOMPARE(emulator->identity().fwVersion, carried);
    QVERIFY(emulator->globals().settings() == distinctiveGlobals());

    // Done links the device and offers synchronisation.
    QTest::mouseClick(button("butt_done"), Qt::LeftButton);
    QVERIFY(linkedAndOffered());
}

// A device that answers from its bootloader is asked about, and updated without a backup.
void TestDeviceFirmware::deviceInItsBootloader()
{
    QString question;
    answerNextBox(&question);
    startEditor(QByteArray("\x02\x00\x02", 3), true, true);
    QVERIFY(waitUntil([&] { return dialog()->isVisible(); }, 15000));
    QCOMPARE(question, QStringLiteral("Your device is in bootloader mode. Hit OK to attempt a firmware update."));
    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return succeeded() || failed(); }, 40000));
    QVERIFY2(succeeded(), qPrintable(console()));
    QCOMPARE(progressValues(), QList<int>{50});
    QVERIFY(console().contains(QLatin1String("\nUpdating Firmware...\n\nFirmware successfully updated to version 2.0.3")));
    QCOMPARE(emulator->globals().requests(), 0);
    QCOMPARE(emulator->globals().stored(), 0);
    QCOMPARE(emulator->bootloader().images(), 1);
    QCOMPARE(emulator->bootloader().enterCommands(), 0);
}

// "Update Firmware..." on a linked device, then Cancel: still linked, still kept awake, every
// device command offered, and an edit goes to the device as before.
void TestDeviceFirmware::cancelOnTheFirstPageLeavesTheLink()
{
    startEditor(carried, false, true);
    QVERIFY(waitUntil([&] { return label() == QLatin1String("Connected") && (*editor)->syncDialog->isVisible(); }, 15000));
    (*editor)->syncDialog->done(1);
    QVERIFY((*editor)->updateFirmwareAction->isEnabled());
    turnToSettings();
    editor->chooseFromMenu(QStringLiteral("Hardware"), QStringLiteral("Update Firmware..."));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(dialog()->isVisible());
    QTest::mouseClick(button("butt_cancel"), Qt::LeftButton);
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(label(), QStringLiteral("Connected"));
    QVERIFY((*editor)->deviceLinked);
    QVERIFY((*editor)->updateFirmwareAction->isEnabled());
    emulator->clearReceived();
    QVERIFY(waitUntil([&] { return emulator->receivedBytes().contains(QByteArray(1, char(0xFE))); }, 3000));
    QCOMPARE(emulator->globals().requests(), 0);
    QCOMPARE(emulator->bootloader().enterCommands(), 0);

    QCOMPARE(enabledDeviceCommands(), deviceCommands);
    QSpinBox *tempo = editor->widget<QSpinBox>("SEQ_tempo");
    turnToTabOf(tempo);
    emulator->clearReceived();
    presets->clearCounts();
    typeAndLeave(tempo, QStringLiteral("77"), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return presets->stored(EmulatorPresets::editBufferSlot) == 1; }, 5000));
    QCOMPARE(presetMessagesReceived(), QStringList{"99: 77"});
}

// Closing the dialog while the device is between firmware and bootloader ends the update
// and tells the user what may be needed, by its close button and by Escape alike.
void TestDeviceFirmware::closingDuringTheUpdateTellsTheUser_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close button") << false;
    QTest::newRow("Escape") << true;
}

void TestDeviceFirmware::closingDuringTheUpdateTellsTheUser()
{
    QFETCH(bool, escape);
    startEditor(QByteArray("\x02\x00\x02", 3), false, true);
    EmulatorBootloader::Switches sw;
    sw.bootloaderAnswers = false;
    emulator->bootloader().setSwitches(sw);
    QVERIFY(waitUntil([&] { return dialog()->isVisible(); }, 15000));
    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return emulator->bootloader().enterCommands() == 1; }, 10000));
    QString told;
    answerNextBox(&told);
    if (escape)
        QTest::keyClick(dialog(), Qt::Key_Escape);
    else
        dialog()->close();
    QVERIFY(!dialog()->isVisible());
    QVERIFY(told.contains(QLatin1String("unplug it and plug it in again")));
    QCOMPARE((*editor)->deviceManager->fwUpdateState(), MidiDeviceManager::FwUpdateState::Idle);
    QCOMPARE(label(), QStringLiteral("Not Connected"));
    QVERIFY(!(*editor)->updateFirmwareAction->isEnabled());
    // Nothing of the update carries on behind the closed dialog.
    const auto &t = (*editor)->deviceManager->fwTimings;
    QTest::qWait(t.bootloaderDeadline + 500);
    QCOMPARE(console(), QString());
    QCOMPARE(emulator->bootloader().images(), 0);
}

// Escape after a success goes Done's way: the device is linked, kept awake and offered
// synchronisation, and the next showing of the dialog reports no earlier success.
void TestDeviceFirmware::escapeAfterSuccessLinksAndOffersSync()
{
    startEditor(QByteArray("\x02\x00\x02", 3), false, true);
    QVERIFY(waitUntil([&] { return dialog()->isVisible(); }, 15000));
    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    const auto &t = (*editor)->deviceManager->fwTimings;
    QVERIFY(waitUntil([&] { return succeeded() || failed(); },
                      t.globalsTick * 8 + t.bootloaderDeadline + t.restartDeadline + 10000));
    QVERIFY2(succeeded(), qPrintable(console()));

    emulator->clearReceived();
    QTest::keyClick(dialog(), Qt::Key_Escape);
    QVERIFY(linkedAndOffered());
    QVERIFY(waitUntil([&] { return emulator->receivedBytes().contains(QByteArray(1, char(0xFE))); }, 3000));
    QCOMPARE(emulator->bootloader().images(), 1);
    QCOMPARE(emulator->identity().fwVersion, carried);

    // "Update Firmware..." again: a fresh first page, and Cancel reports no success.
    (*editor)->syncDialog->done(1);
    QSignalSpy closed(dialog(), SIGNAL(signalFwUpdateSuccessCloseDialog(bool)));
    (*editor)->updateFirmwareAction->trigger();
    QVERIFY(dialog()->isVisible());
    QVERIFY(button("butt_done")->isHidden());
    QVERIFY(!button("butt_cancel")->isHidden() && button("butt_cancel")->isVisible());
    QTest::mouseClick(button("butt_cancel"), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toBool(), false);
    QVERIFY(!(*editor)->syncDialog->isVisible());
    QCOMPARE(label(), QStringLiteral("Connected"));
}

namespace {

// Counts the showings of a window.
class ShowCounter : public QObject
{
public:
    int shows = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

} // namespace

// A device that answers one identity request twice (two polls in flight under load): the
// user sees one dialog whose console is written once, and the editor sends the unlinked
// device nothing but its polls.
void TestDeviceFirmware::secondMismatchReplyChangesNothing()
{
    const QByteArray identityRequest = QByteArray::fromHex("f07e7f0601f7");
    plugEmulator(QStringLiteral("Velkora Firmware Test"), [&](DeviceEmulator &device) {
        DeviceEmulator::Identity identity;
        identity.fwVersion = QByteArray("\x02\x00\x02", 3);
        identity.blVersion = QByteArray("\x01\x00\x02", 3);
        device.setIdentity(identity);
        const QByteArray reply = DeviceEmulator::identityReply(identity);
        device.addResponder([reply, identityRequest](const QByteArray &received) {
            return received == identityRequest ? QList<QByteArray>{reply} : QList<QByteArray>();
        });
    });
    if (QTest::currentTestFailed())
        return;
    EditorTestCase::startEditor(EditorHome::numberedNames(2));
    ShowCounter showings;
    dialog()->installEventFilter(&showings);
    // Each time the console comes to show the device's versions.
    const QString versions = QStringLiteral("Device Bootloader Version: 1.0.2\n\nDevice Firmware Version: 2.0.2");
    int writes = 0;
    QString last;
    std::atomic<int> reports{0};
    // Goes first, with whatever it still has queued for the lambdas below.
    QObject watch;
    auto *text = dialog()->findChild<QTextEdit *>(QStringLiteral("console"));
    connect(text, &QTextEdit::textChanged, &watch, [&] {
        const QString now = text->toPlainText();
        if (now.endsWith(versions) && !last.endsWith(versions))
            ++writes;
        last = now;
    });
    // Both replies have reached the window once the second report has.
    connect((*editor)->deviceManager, &MidiDeviceManager::signalFirmwareDetected, &watch,
            [&](MidiDeviceManager *, bool) { ++reports; }, Qt::QueuedConnection);
    (*editor)->show();

    QVERIFY(waitUntil([&] { return reports >= 2; }, 15000));
    QTest::qWait(200);
    QVERIFY(dialog()->isVisible());
    QCOMPARE(showings.shows, 1);
    QCOMPARE(writes, 1);
    QCOMPARE(console(), versions);
    QCOMPARE(label(), QStringLiteral("Not Connected"));
    for (const QByteArray &bytes : emulator->receivedBytes())
        QCOMPARE(bytes, identityRequest);
}

// Without a usable image the update is not offered, and Ok cannot start one.
void TestDeviceFirmware::noImageNoUpdate()
{
    startEditor(carried, false, true);
    QVERIFY(waitUntil([&] { return label() == QLatin1String("Connected"); }, 15000));
    (*editor)->syncDialog->done(1);
    (*editor)->deviceManager->fwImage.clear();
    (*editor)->slotEnableDisableMidiFunctions(true);
    QVERIFY(!(*editor)->updateFirmwareAction->isEnabled());
    (*editor)->slotForceFirmwareUpdate();
    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY(failed());
    QVERIFY(console().contains(QLatin1String("ERROR! Firmware file not found!")));
    QCOMPARE(emulator->globals().requests(), 0);
}

// From the Ok that starts an update until its dialog closes, only the update talks to the device,
// however the update came: every device command is off; "Dim Keys" or Tempo typed at any phase
// sends nothing, and Load Preset cannot be chosen. Only the update's own messages reach the
// device, which takes one image, the carried one, and gets back the settings the backup read (the
// first reply, also from a device that answers after the re-request). Tempo is kept in the
// working copy, marked unsaved; after Done the road "Editor to Velkora" sends the edit buffer
// once, with it, and the Dim Keys change goes once the device's settings are read, with "Bright
// Keys" as the device holds it. The library file is not touched.
void TestDeviceFirmware::editsAndCommandsWaitForTheUpdate_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<Attempt>("attempt");
    QTest::addColumn<Phase>("phase");
    const QList<std::pair<const char *, Phase>> phases{
        {"backup, the device answering late", Phase::BackupOfALateDevice},
        {"bootloader, before the image", Phase::BootloaderBeforeTheImage},
        {"image going out", Phase::ImageGoingOut},
        {"new firmware, before the restore", Phase::NewFirmwareBeforeTheRestore}};
    for (const auto &phase : phases)
        QTest::addRow("mismatch, Dim Keys, %s", phase.first) << Way::Mismatch << Attempt::DimKeys << phase.second;
    QTest::newRow("mismatch, Tempo, backup, the device answering late")
        << Way::Mismatch << Attempt::Tempo << Phase::BackupOfALateDevice;
    for (const auto &phase : phases)
        QTest::addRow("menu, Tempo, %s", phase.first) << Way::HardwareMenu << Attempt::Tempo << phase.second;
    QTest::newRow("menu, Dim Keys, backup, the device answering late")
        << Way::HardwareMenu << Attempt::DimKeys << Phase::BackupOfALateDevice;
    QTest::newRow("menu, Load Preset Slot A, backup, the device answering late")
        << Way::HardwareMenu << Attempt::LoadSlotA << Phase::BackupOfALateDevice;
}

void TestDeviceFirmware::editsAndCommandsWaitForTheUpdate()
{
    QFETCH(Way, way);
    QFETCH(Attempt, attempt);
    QFETCH(Phase, phase);
    using State = MidiDeviceManager::FwUpdateState;
    startEditor(way == Way::Mismatch ? QByteArray("\x02\x00\x02", 3) : carried, false, true);
    if (QTest::currentTestFailed())
        return;
    MidiDeviceManager *link = (*editor)->deviceManager;
    const MidiDeviceManager::FwTimings &t = link->fwTimings;
    QSpinBox *dim = editor->widget<QSpinBox>("SEQ_dim_keys");
    QSpinBox *bright = editor->widget<QSpinBox>("SEQ_bright_keys");
    QSpinBox *tempo = editor->widget<QSpinBox>("SEQ_tempo");
    QSpinBox *typedInto = attempt == Attempt::Tempo ? tempo : dim;
    if (way == Way::HardwareMenu) {
        // Linked and synchronised: edits go to the device as they are made.
        QVERIFY(waitUntil([&] { return (*editor)->syncDialog->isVisible(); }, 15000));
        chooseSyncRoad(QStringLiteral("Editor to Velkora"));
        QVERIFY(waitUntil([&] { return presets->stored(EmulatorPresets::editBufferSlot) == 1; }, 5000));
        QCOMPARE(enabledDeviceCommands(), deviceCommands);
    }
    // A slow device answers each request 1.5 s late, after the backup's re-requests have gone,
    // well within its time-out.
    if (phase == Phase::BackupOfALateDevice)
        emulator->globals().setReplyDelay(1500);
    if (way == Way::HardwareMenu) {
        turnToSettings();
        editor->chooseFromMenu(QStringLiteral("Hardware"), QStringLiteral("Update Firmware..."));
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(waitUntil([&] { return dialog()->isVisible(); }, 15000));
    const QVariantMap libraryBefore = libraryOnDisk(*home);
    const QVariantMap workingBefore = (*editor)->presetManager->jsonMasterMapEDITABLE;
    const QString edited = PresetManager::libraryKey((*editor)->presetManager->selectedPresetIndex);
    QCOMPARE(editor->listTexts(), (QStringList{"[ Preset 0 ]", "Preset 1"}));
    const int tempoBefore = tempo->value();
    const int dimBefore = dim->value();
    const int brightBefore = bright->value();
    QVERIFY(tempoBefore != 77);
    turnToTabOf(typedInto);
    emulator->clearReceived();
    presets->clearCounts();

    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    const DeviceEmulator &device = *emulator;
    auto inPhase = [&] {
        const DeviceEmulator::Identity now = device.identity();
        switch (phase) {
        case Phase::BackupOfALateDevice: return link->fwUpdateState() == State::BackingUp;
        case Phase::BootloaderBeforeTheImage:
            return now.bootloader && device.bootloader().images() == 0
                && (link->fwUpdateState() == State::EnteringBootloader
                    || link->fwUpdateState() == State::WaitingForBootloader);
        case Phase::ImageGoingOut: return link->fwUpdateState() == State::SendingImage;
        case Phase::NewFirmwareBeforeTheRestore:
            return !now.bootloader && device.bootloader().images() == 1 && device.globals().stored() == 0
                && (link->fwUpdateState() == State::WaitingForRestart
                    || link->fwUpdateState() == State::PollingForVersion);
        }
        return false;
    };
    const int bound = t.globalsTick * 8 + t.bootloaderDeadline + t.restartDeadline + 10000;
    QVERIFY(waitUntil(inPhase, bound));
    QCOMPARE(enabledDeviceCommands(), QStringList());
    switch (attempt) {
    case Attempt::DimKeys: typeAndLeave(dim, QStringLiteral("9"), Qt::Key_Return); break;
    case Attempt::Tempo:
        typeAndLeave(tempo, QStringLiteral("77"), Qt::Key_Return);
        // Kept as any edit is, marked unsaved.
        QCOMPARE(editor->listTexts(), (QStringList{"[ Preset 0* ]", "Preset 1"}));
        break;
    case Attempt::LoadSlotA:
        // The menu does not open on it: the entry is disabled.
        QVERIFY(!loadSlotFromHardwareMenu(0));
        break;
    }

    QVERIFY(waitUntil([&] { return succeeded() || failed(); }, bound));
    QVERIFY2(succeeded(), qPrintable(console()));
    QCOMPARE(emulator->bootloader().images(), 1);
    QCOMPARE(emulator->bootloader().lastImageSha256(), QCryptographicHash::hash(carriedImage(), QCryptographicHash::Sha256));
    QVERIFY(emulator->globals().settings() == distinctiveGlobals());
    QCOMPARE(dim->value(), attempt == Attempt::DimKeys ? 9 : dimBefore);
    QCOMPARE(tempo->value(), attempt == Attempt::Tempo ? 77 : tempoBefore);
    // Until its dialog closes the device is the update's: no preset went or was asked for.
    QCOMPARE(enabledDeviceCommands(), QStringList());
    QCOMPARE(presetMessagesReceived(), QStringList());
    QCOMPARE(presetRequestsReceived(), 0);

    // Done, and a road: the edit buffer goes once, the device's settings are read and the
    // Dim Keys change goes.
    QTest::mouseClick(button("butt_done"), Qt::LeftButton);
    QVERIFY(linkedAndOffered());
    chooseSyncRoad(QStringLiteral("Editor to Velkora"));
    EmulatorGlobals::Settings expected = distinctiveGlobals();
    if (attempt == Attempt::DimKeys)
        expected.dimKeys = 9;
    QVERIFY(waitUntil([&] {
        return emulator->globals().settings() == expected && presets->stored(EmulatorPresets::editBufferSlot) >= 1;
    }, 10000));
    QTest::qWait(300);
    QVERIFY(emulator->globals().settings() == expected);
    QCOMPARE(emulator->globals().refused(), 0);
    QCOMPARE(emulator->bootloader().images(), 1);
    QCOMPARE(enabledDeviceCommands(), deviceCommands);
    const int tempoAfter = attempt == Attempt::Tempo ? 77 : tempoBefore;
    QCOMPARE(tempo->value(), tempoAfter);
    // The key brightness boxes show the device's values only once the road has read them.
    QCOMPARE(dim->value(), attempt == Attempt::DimKeys ? 9 : dimBefore);
    QCOMPARE(bright->value(), attempt == Attempt::DimKeys ? 15 : brightBefore);

    // What reached the device, decoded: of the globals kind the restore of the backup, then the
    // one change; of the preset kind the edit buffer once, and no request.
    QList<EmulatorGlobals::Settings> sent;
    for (const QByteArray &bytes : emulator->receivedBytes()) {
        if (!EmulatorGlobals::isGlobalsMessage(bytes))
            continue;
        EmulatorGlobals::Settings settings;
        QString why;
        QVERIFY2(EmulatorGlobals::parseMessage(bytes, &settings, &why), qPrintable(why));
        sent << settings;
    }
    QCOMPARE(sent.size(), attempt == Attempt::DimKeys ? 2 : 1);
    QVERIFY(sent.at(0) == distinctiveGlobals());
    QVERIFY(sent.last() == expected);
    QCOMPARE(presetMessagesReceived(), QStringList{QStringLiteral("99: %1").arg(tempoAfter)});
    QCOMPARE(presetRequestsReceived(), 0);
    QCOMPARE(presets->refused(), 0);
    QCOMPARE(presets->decoded(EmulatorPresets::editBufferSlot).value("SEQ_tempo").toInt(), tempoAfter);

    // The library file as it was; the working copy holds the typed Tempo, marked unsaved.
    QCOMPARE(libraryOnDisk(*home), libraryBefore);
    QVariantMap working = (*editor)->presetManager->jsonMasterMapEDITABLE;
    QVariantMap preset = working.value(edited).toMap();
    QVERIFY(sameValue(preset.value("SEQ_tempo"), tempoAfter));
    preset.insert("SEQ_tempo", workingBefore.value(edited).toMap().value("SEQ_tempo"));
    working.insert(edited, preset);
    QCOMPARE(working, workingBefore);
    QCOMPARE(editor->listTexts(), attempt == Attempt::Tempo ? (QStringList{"[ Preset 0* ]", "Preset 1"})
                                                            : (QStringList{"[ Preset 0 ]", "Preset 1"}));
}

VELKORA_TEST_MAIN(TestDeviceFirmware)
#include "tst_devicefirmware.moc"
