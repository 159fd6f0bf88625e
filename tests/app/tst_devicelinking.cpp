// The editor and the device together, end to end: the real main window, offscreen, against
// the device emulator over the test suite's JACK server. The device is found on its own,
// linked, synchronised by each road, kept in step with every edit, read slot by slot, sent
// Active Sensing, passed through to a chosen output, and noticed when it goes and comes back.
#include "devicetestsupport.h"
#include "dialoganswers.h"
#include "mididevicemanager.h"
#include "presetnamedialog.h"
#include "sendpresetsdialog.h"
#include "syncvelkoradialog.h"
#include "zem_ports.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

using namespace MidiTest;

namespace {

const QString lampLinked =
    QStringLiteral("border: 1px solid rgb(67,67,67); background:rgb(10,255,0); border-radius:6;");
const QString lampUnlinked =
    QStringLiteral("border: 1px solid rgb(67,67,67); background: rgb(100,100,100); border-radius:6;");

// The device's edit buffer holds a preset of its own, unlike anything in the editor's library.
QVariantMap devicePreset(QVariantMap preset)
{
    preset.insert(QStringLiteral("Keyboard_Global_Transpose"), 5);
    preset.insert(QStringLiteral("Keyboard_Velocity_Max"), 77);
    preset.insert(QStringLiteral("Keyboard_Velocity_Curve"), QStringLiteral("Sine"));
    preset.insert(QStringLiteral("Globals_On_Thresh"), 9);
    preset.insert(QStringLiteral("Globals_Off_Thresh"), 4);
    return preset;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The 506 parameter bytes of a preset, as the editor's codec sends it.
QByteArray parametersOf(const QVariantMap &preset)
{
    SysExEncDecode codec;
    codec.slotSysExEncodePreset(preset, 99);
    return SysExDumps::unpackChunks(codec.txBuffer, 16, 73).mid(4, EmulatorPresets::parameterBytes);
}

// Whether a library row shows a slot letter beside its name.
bool showsSlotLetter(const QListWidgetItem *item)
{
    const QImage image = item->icon().pixmap(100, 100).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

class TestDeviceLinking : public DeviceTestCase
{
    Q_OBJECT

private:

    QList<QByteArray> requests() const
    {
        QList<QByteArray> found;
        for (const QByteArray &bytes : emulator->receivedBytes())
            if (bytes.size() == EmulatorPresets::presetRequestSize && bytes.mid(8, 4) == QByteArray::fromHex("00025002"))
                found << bytes;
        return found;
    }
    QList<QByteArray> presetMessages() const
    {
        QList<QByteArray> found;
        for (const QByteArray &bytes : emulator->receivedBytes())
            if (bytes.size() == EmulatorPresets::presetMessageSize)
                found << bytes;
        return found;
    }
    // What the library file holds for one parameter of the preset under key.
    QVariant onDisk(const QString &key, const QString &parameter) const
    {
        return libraryOnDisk(*home).value(key).toMap().value(parameter);
    }
    // An edit of the selected preset through its curve combo, to a curve neither the library's
    // presets nor the device's hold.
    QString editCurve()
    {
        auto *curve = editor->widget<QComboBox>("Keyboard_Velocity_Curve");
        curve->setCurrentIndex(curve->findText(QStringLiteral("Exponential")));
        return curve->currentText();
    }
    QAction *fileAction(const QString &text) const
    {
        for (QAction *action : (*editor)->mainMenuBar->findChildren<QAction *>())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    QString label() const { return editor->widget<QLabel>("Velkora_Connected_Label")->text(); }
    QString lamp() const { return editor->widget<QFrame>("Velkora_Connected_Frame")->styleSheet(); }
    SyncVelkoraDialog *dialog() const { return (*editor)->syncDialog; }
    QPushButton *road(const QString &text) const
    {
        for (QPushButton *button : dialog()->findChildren<QPushButton *>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    // A second port on the MIDI system, listed as a thru output.
    bool offered(DeviceEmulator &catcher)
    {
        QString why;
        if (!catcher.plug(&why)) {
            qWarning().noquote() << why;
            return false;
        }
        return waitUntil([&] { return editor->ui()->midi_outputs->findText(catcher.portName) > 0; }, 5000);
    }
    bool linkedAndOffered() const { return label() == QLatin1String("Connected") && dialog()->isVisible(); }
    void type(QAbstractSpinBox *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Answers the preset-name dialog when it opens: a name and Save, or Cancel.
    void answerNameDialog(const QString &name)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, [timer, name] {
            auto *dialog = qobject_cast<PresetNameDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            if (name.isEmpty()) {
                dialog->slotCancel();
                return;
            }
            dialog->nameEdit->setText(name);
            dialog->slotSave();
        });
        timer->start();
    }

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        plugEmulatorWithPresets(QStringLiteral("Velkora Linking Test"));
    }
    void cleanupTestCase() { unplugEmulator(); }
    void init()
    {
        // A test that failed while the device was away leaves it plugged for the next.
        if (!emulator || !emulator->isPlugged())
            plugEmulatorWithPresets(QStringLiteral("Velkora Linking Test"));
        emulator->setIdentity(DeviceEmulator::Identity());
        emulator->clearReceived();
        presets->clearCounts();
        startEditor(EditorHome::numberedNames(3));
        presets->setPreset(EmulatorPresets::editBufferSlot, devicePreset(editor->presets()->defaultParamMap));
        (*editor)->show();
    }
    void cleanup() { stopEditor(); }

    void deviceAppearsAndLinks();
    void editorToVelkora();
    void velkoraToEditor();
    void devicePresetIsKeptAsAnEdit_data();
    void devicePresetIsKeptAsAnEdit();
    void devicePresetOverUnsavedEditsAsks_data();
    void devicePresetOverUnsavedEditsAsks();
    void velkoraToEditorNew_data();
    void velkoraToEditorNew();
    void closingTheDialogSynchronises_data();
    void closingTheDialogSynchronises();
    void presetRepliesNobodyWaitsFor_data();
    void presetRepliesNobodyWaitsFor();
    void answerAfterTheUserActs_data();
    void answerAfterTheUserActs();
    void devicePresetOverEditsOfNoPreset_data();
    void devicePresetOverEditsOfNoPreset();
    void relinkUnderAQuestionOffersAfterIt();
    void roadEndsWithItsLink_data();
    void roadEndsWithItsLink();
    void sendPromptFollowsTheLink_data();
    void sendPromptFollowsTheLink();
    void widgetEditIsOneMessage();
    void slotIsReadOnlyWhileLinked();
    void activeSensing();
    void midiThru();
    void thruOutputThatCannotOpen();
    void unplugSequencesAreIdempotent();
    void deviceGoesAndComesBack();
};

void TestDeviceLinking::deviceAppearsAndLinks()
{
    // The links and the port watcher are never seen, nor in the way of a click.
    for (QWidget *part : {static_cast<QWidget *>((*editor)->deviceManager), static_cast<QWidget *>((*editor)->thruManager),
                          static_cast<QWidget *>((*editor)->portWatcher), static_cast<QWidget *>(editor->presets())})
        QVERIFY2(!part->isVisible(), qPrintable(part->objectName()));
    QCOMPARE((*editor)->portWatcher->parent(), editor->window.get());
    // Before anything is seen the device's commands wait for it.
    QVERIFY(!(*editor)->loadPresetMenu->isEnabled());
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    QCOMPARE(lamp(), lampLinked);
    QVERIFY((*editor)->deviceManager->in_open && (*editor)->deviceManager->out_open);
    QVERIFY(emulator->identityRequests() >= 1);
    for (int n = 0; n < 4; ++n)
        QVERIFY(editor->widget<QPushButton>(QStringLiteral("syncPreset%1").arg(n))->isVisibleTo(editor->window.get()));
    QVERIFY(!editor->widget<QLabel>("Velkora_Not_Connected")->isVisibleTo(editor->window.get()));
    QVERIFY((*editor)->loadPresetMenu->isEnabled() && (*editor)->updateFirmwareAction->isEnabled());

    // The dialog as it is offered: over the window, without a frame, its three roads.
    QCOMPARE(dialog()->size(), QSize(600, 100));
    QCOMPARE(dialog()->pos(), (*editor)->pos() + QPoint(125, 55));
    QVERIFY(dialog()->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog()->findChild<QLabel *>()->text(), QStringLiteral("Velkora Connected. Choose Sync Method:"));
    QCOMPARE(road("Editor to Velkora")->geometry(), QRect(25, 60, 150, 28));
    QCOMPARE(road("Velkora to Editor")->geometry(), QRect(225, 60, 150, 28));
    QCOMPARE(road("Velkora to Editor (new)")->geometry(), QRect(425, 60, 150, 28));
    QCOMPARE(dialog()->styleSheet(),
             QStringLiteral("QDialog{ background: rgb(100,100,100); border-color:black; border:5px;} QCheckBox{ "
                            "color: white; font: 10pt 'Arial';} QLabel{color: white; font: 12pt 'Arial';}"));
    QCOMPARE(dialog()->findChild<QLabel *>()->styleSheet(), QStringLiteral("background-color: rgba(0,0,0,0);"));
    QCOMPARE(dialog()->findChild<QLabel *>()->geometry(), QRect(0, 15, 600, 25));
    const QString blue = QString::fromLatin1(fileBytes(":stylesheets/resources/stylesheets/BlueButtonStyleSheet.qss"));
    QVERIFY(!blue.isEmpty());
    QCOMPARE(road("Velkora to Editor")->styleSheet(), blue);
    QCOMPARE(road("Velkora to Editor (new)")->styleSheet(), blue);

    // The device answers every poll; once a road is chosen, replies still in flight offer,
    // link and send nothing more.
    road("Velkora to Editor")->click();
    QVERIFY(waitUntil([&] { return editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value() == 77; }, 5000));
    const int identityBefore = emulator->identityRequests();
    (*editor)->deviceManager->slotPollVersion();
    (*editor)->deviceManager->slotPollVersion();
    QVERIFY(waitUntil([&] { return emulator->identityRequests() == identityBefore + 2; }, 5000));
    QTest::qWait(800);
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(requests().size(), 1);
    QCOMPARE(presetMessages().size(), 0);
    QVERIFY(editor->presets()->syncFlag);
}

void TestDeviceLinking::editorToVelkora()
{
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    road("Editor to Velkora")->click();
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(dialog()->result(), 1);
    QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
    QCOMPARE(presets->parameters(99), parametersOf(editor->presets()->editBuffer));
    const QVariantMap atDevice = presets->decoded(99);
    for (const QString key : {"Keyboard_Velocity_Max", "Keyboard_Velocity_Curve", "Globals_On_Thresh"})
        QVERIFY2(sameValue(atDevice.value(key), editor->presets()->editBuffer.value(key)), qPrintable(key));
    QCOMPARE(presets->refused(), 0);
}

void TestDeviceLinking::velkoraToEditor()
{
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    const QByteArray libraryBefore = fileBytes(home->libraryPath());
    const ParamMap workingBefore = editor->workingCopy(0);
    road("Velkora to Editor")->click();
    QVERIFY(waitUntil([&] { return editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value() == 77; }, 5000));
    QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(0x63)});
    QCOMPARE(uchar(requests().at(0).at(16)), uchar(0x63));
    QCOMPARE(editor->widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(), QStringLiteral("Sine"));
    QCOMPARE(editor->widget<QSpinBox>("Globals_On_Thresh")->value(), 9);
    QCOMPARE(editor->presets()->editBuffer.value("Keyboard_Global_Transpose").toInt(), 5);
    // An unsaved edit of the selected preset: its working copy holds it, the list marks it, the
    // file waits for Save, and nothing is sent back to the device that holds it.
    QTest::qWait(300);
    QVERIFY(!editor->presets()->presetReceivedFlag);
    QVERIFY(editor->presets()->dirty);
    QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Max").toInt(), 77);
    QCOMPARE(editor->workingCopy(0).value("Preset_Name").toString(), workingBefore.value("Preset_Name").toString());
    QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
    QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0* ]"));
    QCOMPARE(presetMessages().size(), 0);
}

void TestDeviceLinking::devicePresetIsKeptAsAnEdit_data()
{
    QTest::addColumn<bool>("fromSlot");
    QTest::addColumn<QString>("then");
    for (const bool fromSlot : {false, true})
        for (const QString then : {"Save", "Revert", "switch"})
            QTest::newRow(qPrintable(QString(fromSlot ? "slot B, " : "Velkora to Editor, ") + then)) << fromSlot << then;
}

// The device's preset, read by the sync road or from a slot, is an edit like any other: Save
// writes it, Revert brings back what was saved, a switch asks. A slot's preset goes to the
// device's edit buffer once, so the device plays what the editor shows.
void TestDeviceLinking::devicePresetIsKeptAsAnEdit()
{
    QFETCH(bool, fromSlot);
    QFETCH(QString, then);
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    const QByteArray libraryBefore = fileBytes(home->libraryPath());
    const int savedMax = editor->presets()->jsonMasterMap.value("Preset_000").toMap().value("Keyboard_Velocity_Max").toInt();
    int deviceMax = 77;
    if (fromSlot) {
        road("Editor to Velkora")->click();
        QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
        emulator->clearReceived();
        presets->clearCounts();
        deviceMax = 44;
        QVariantMap slotB = devicePreset(editor->presets()->defaultParamMap);
        slotB.insert(QStringLiteral("Keyboard_Velocity_Max"), deviceMax);
        presets->setPreset(1, slotB);
        (*editor)->loadPresetSlotB->trigger();
    } else {
        road("Velkora to Editor")->click();
    }
    auto *velocityMax = editor->widget<QSpinBox>("Keyboard_Velocity_Max");
    QVERIFY(waitUntil([&] { return velocityMax->value() == deviceMax; }, 5000));
    QTest::qWait(400);
    QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Max").toInt(), deviceMax);
    QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0* ]"));
    QVERIFY(editor->widget<QPushButton>("saveButton")->isEnabled());
    QVERIFY(editor->widget<QPushButton>("revertButton")->isEnabled());
    QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
    if (fromSlot) {
        QCOMPARE(presetMessages().size(), 1);
        QCOMPARE(presets->stored(99), 1);
        QCOMPARE(presets->stored(1), 0);
        QCOMPARE(presets->decoded(99).value("Keyboard_Velocity_Max").toInt(), deviceMax);
    } else {
        QCOMPARE(presetMessages().size(), 0);
    }
    emulator->clearReceived();
    presets->clearCounts();

    DialogAnswers answers;
    if (then == "Save") {
        // Saved while linked: the offer to send it to a slot is declined.
        answers.then(DialogAnswers::click("Don't Send"));
        fileAction("Save Preset")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
        QCOMPARE(onDisk("Preset_000", "Keyboard_Velocity_Max").toInt(), deviceMax);
        QCOMPARE(onDisk("Preset_000", "Preset_Name").toString(), QStringLiteral("Preset 0"));
        QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0 ]"));
        QVERIFY(!editor->presets()->dirty);
    } else if (then == "Revert") {
        QTest::mouseClick(editor->widget<QPushButton>("revertButton"), Qt::LeftButton);
        QCOMPARE(velocityMax->value(), savedMax);
        QCOMPARE(editor->workingCopy(0), editor->presets()->jsonMasterMap.value("Preset_000").toMap());
        QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0 ]"));
        QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
        QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
        QCOMPARE(presets->decoded(99).value("Keyboard_Velocity_Max").toInt(), savedMax);
    } else {
        answers.then(DialogAnswers::click("Cancel"));
        editor->doubleClickRow(1);
        QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
        QCOMPARE(answers.seen, QStringList{"Save Changes to [ Preset 0* ]?"});
        QCOMPARE(editor->presets()->selectedPresetIndex, 0);
        QCOMPARE(velocityMax->value(), deviceMax);
        QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0* ]"));
    }
    QCOMPARE(answers.unexpected, 0);
}

void TestDeviceLinking::devicePresetOverUnsavedEditsAsks_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("answer");
    for (const QString road : {"Velkora to Editor", "Velkora to Editor (new)", "Slot C"})
        for (const QString answer : {"Don't Save", "Save", "Cancel"})
            QTest::newRow(qPrintable(road + ", " + answer)) << road << answer;
}

// The device's preset never replaces unsaved edits of the selected preset without the question
// a switch asks, and each answer does what it does for a switch.
void TestDeviceLinking::devicePresetOverUnsavedEditsAsks()
{
    QFETCH(QString, road);
    QFETCH(QString, answer);
    const bool fromSlot = road == "Slot C";
    const bool asNew = road == "Velkora to Editor (new)";
    // Edited before the device has linked.
    const QString edited = editCurve();
    QVERIFY(edited != "Linear" && edited != "Sine");
    QVERIFY(editor->presets()->dirty);
    const ParamMap saved = editor->presets()->jsonMasterMap.value("Preset_000").toMap();
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    const QByteArray libraryBefore = fileBytes(home->libraryPath());
    const int countBefore = editor->presets()->jsonMasterMapEDITABLE.size();

    DialogAnswers answers;
    int deviceMax = 77;
    if (fromSlot) {
        answers.then(DialogAnswers::click("Editor to Velkora"));
        QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
        QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
        emulator->clearReceived();
        presets->clearCounts();
        deviceMax = 33;
        QVariantMap slotC = devicePreset(editor->presets()->defaultParamMap);
        slotC.insert(QStringLiteral("Keyboard_Velocity_Max"), deviceMax);
        presets->setPreset(2, slotC);
        answers.then(DialogAnswers::click(answer));
        (*editor)->loadPresetSlotC->trigger();
    } else {
        answers.ignoring(dialog()).then(DialogAnswers::click(answer));
        if (asNew && answer != "Cancel")
            answers.then(DialogAnswers::name("Kept"));
        this->road(road)->click();
        QVERIFY(!dialog()->isVisible());
    }
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.value(fromSlot ? 1 : 0), QStringLiteral("Save Changes to [ Preset 0* ]?"));
    auto *velocityMax = editor->widget<QSpinBox>("Keyboard_Velocity_Max");

    if (answer == "Cancel") {
        // The edits stay where they were and nothing is asked of the device.
        QTest::qWait(500);
        QVERIFY(requests().isEmpty());
        QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Curve").toString(), edited);
        QCOMPARE(editor->widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(), edited);
        QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0* ]"));
        QCOMPARE(editor->presets()->jsonMasterMapEDITABLE.size(), countBefore);
        QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
        return;
    }

    QVERIFY(waitUntil([&] { return velocityMax->value() == deviceMax; }, 5000));
    QTest::qWait(400);
    QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(fromSlot ? 2 : 0x63)});
    // Only a slot's preset is sent, to the device's edit buffer.
    QCOMPARE(presetMessages().size(), fromSlot ? 1 : 0);
    QCOMPARE(presets->stored(99), fromSlot ? 1 : 0);
    const QString curveOnDisk = onDisk("Preset_000", "Keyboard_Velocity_Curve").toString();
    QCOMPARE(curveOnDisk, answer == "Save" ? edited : saved.value("Keyboard_Velocity_Curve").toString());
    QCOMPARE(onDisk("Preset_000", "Keyboard_Velocity_Max").toInt(), saved.value("Keyboard_Velocity_Max").toInt());
    if (asNew) {
        // A new preset, selected; the one left holds what is saved.
        QCOMPARE(editor->presets()->jsonMasterMapEDITABLE.size(), countBefore + 1);
        QCOMPARE(editor->presets()->selectedPresetIndex, countBefore);
        QCOMPARE(editor->workingCopy(countBefore).value("Preset_Name").toString(), QStringLiteral("Kept"));
        QCOMPARE(editor->workingCopy(countBefore).value("Keyboard_Velocity_Max").toInt(), deviceMax);
        QCOMPARE(onDisk(PresetManager::libraryKey(countBefore), "Keyboard_Velocity_Max").toInt(), deviceMax);
        QCOMPARE(editor->workingCopy(0), editor->presets()->jsonMasterMap.value("Preset_000").toMap());
        QVERIFY(!editor->presets()->dirty);
        QCOMPARE(editor->listTexts().at(0), QStringLiteral("Preset 0"));
        QCOMPARE(editor->listTexts().at(countBefore), QStringLiteral("[ Kept ]"));
    } else {
        // The device's preset is now the selected preset's unsaved edit.
        QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Max").toInt(), deviceMax);
        QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Curve").toString(), QStringLiteral("Sine"));
        QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0* ]"));
        QCOMPARE(editor->presets()->jsonMasterMapEDITABLE.size(), countBefore);
    }
}

void TestDeviceLinking::velkoraToEditorNew_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("saved") << "From the device";
    QTest::newRow("cancelled") << "";
}

void TestDeviceLinking::velkoraToEditorNew()
{
    QFETCH(QString, name);
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    const QByteArray libraryBefore = fileBytes(home->libraryPath());
    const int countBefore = editor->presets()->jsonMasterMapEDITABLE.size();
    answerNameDialog(name);
    road("Velkora to Editor (new)")->click();
    QVERIFY(!dialog()->isVisible());
    if (name.isEmpty()) {
        // No new preset: the device's edit buffer is read all the same, as by "Velkora to
        // Editor", and the link is in step.
        QVERIFY(waitUntil([&] { return editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value() == 77; }, 5000));
        QTest::qWait(300);
        QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(0x63)});
        QCOMPARE(editor->presets()->jsonMasterMapEDITABLE.size(), countBefore);
        QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
        QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Max").toInt(), 77);
        QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0* ]"));
        QVERIFY(editor->presets()->syncFlag);
        QCOMPARE(presetMessages().size(), 0);
        return;
    }
    QVERIFY(waitUntil([&] { return editor->presets()->jsonMasterMapEDITABLE.size() == countBefore + 1; }, 5000));
    QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(0x63)});
    const ParamMap saved = editor->workingCopy(countBefore);
    QCOMPARE(saved.value("Preset_Name").toString(), name);
    const QVariantMap atDevice = presets->decoded(99);
    for (auto it = atDevice.cbegin(); it != atDevice.cend(); ++it)
        QVERIFY2(sameValue(saved.value(it.key()), it.value()), qPrintable(it.key()));
    QCOMPARE(editor->presets()->selectedPresetIndex, countBefore);
    QVERIFY(fileBytes(home->libraryPath()).contains(name.toUtf8()));
    QCOMPARE(editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value(), 77);
    // The preset before it is as it was, and nothing went back to the device.
    QCOMPARE(editor->workingCopy(0), editor->presets()->jsonMasterMap.value("Preset_000").toMap());
    QCOMPARE(editor->listTexts().at(0), QStringLiteral("Preset 0"));
    QTest::qWait(300);
    QCOMPARE(presetMessages().size(), 0);
}

void TestDeviceLinking::closingTheDialogSynchronises_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("closed") << false;
}

// However the dialog closes, the link is in step from then on: nothing went while it was open,
// and each later edit sends one message.
void TestDeviceLinking::closingTheDialogSynchronises()
{
    QFETCH(bool, escape);
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    QTest::qWait(300);
    QCOMPARE(presetMessages().size(), 0);
    if (escape)
        QTest::keyClick(dialog(), Qt::Key_Escape);
    else
        dialog()->close();
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(dialog()->result(), 0);
    QCOMPARE(label(), QStringLiteral("Connected"));
    QTest::qWait(300);
    QCOMPARE(presetMessages().size(), 0);

    editor->widget<QComboBox>("Keyboard_Velocity_Curve")->setCurrentIndex(3);
    QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
    type(editor->widget<QSpinBox>("Keyboard_Velocity_Max"), "88");
    QVERIFY(waitUntil([&] { return presets->stored(99) == 2; }, 5000));
    QTest::qWait(400);
    QCOMPARE(presetMessages().size(), 2);
    QCOMPARE(presets->decoded(99).value("Keyboard_Velocity_Max").toInt(), 88);

    // A slot read: its preset is shown and sent to the device's edit buffer, once.
    QVariantMap slotB = devicePreset(editor->presets()->defaultParamMap);
    slotB.insert(QStringLiteral("Keyboard_Velocity_Max"), 44);
    presets->setPreset(1, slotB);
    DialogAnswers answers;
    answers.then(DialogAnswers::click("Don't Save"));
    (*editor)->loadPresetSlotB->trigger();
    QVERIFY(waitUntil([&] { return editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value() == 44; }, 5000));
    QVERIFY(answers.allAnswered());
    QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(1)});
    QVERIFY(!editor->presets()->presetReceivedFlag);
    QVERIFY(waitUntil([&] { return presets->stored(99) == 3; }, 5000));
    type(editor->widget<QSpinBox>("Keyboard_Velocity_Max"), "55");
    QVERIFY(waitUntil([&] { return presets->stored(99) == 4; }, 5000));
    QTest::qWait(300);
    QCOMPARE(presetMessages().size(), 4);
    QCOMPARE(presets->decoded(99).value("Keyboard_Velocity_Max").toInt(), 55);
    QCOMPARE(presets->refused(), 0);
}

void TestDeviceLinking::presetRepliesNobodyWaitsFor_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("unasked, after the sync, edited") << "edited";
    QTest::newRow("unasked, under the switch question, Save") << "switch";
    QTest::newRow("unasked, under the delete question") << "delete";
    QTest::newRow("late (new) answer under the switch question, Don't Save") << "late";
}

// A preset from the device is taken only as the answer to what the editor asked and still waits
// for, and only once the question open when it comes is answered: it is judged then, and one the
// user has withdrawn meanwhile is dropped.
void TestDeviceLinking::presetRepliesNobodyWaitsFor()
{
    QFETCH(QString, when);
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    const ParamMap saved = editor->presets()->jsonMasterMap.value("Preset_000").toMap();
    if (when == "late") {
        // The device is slow: "(new)" asks for its edit buffer, the answer comes later.
        presets->holdAnswers(true);
        answerNameDialog(QStringLiteral("Kept"));
        road("Velkora to Editor (new)")->click();
        QVERIFY(waitUntil([&] { return presets->events().size() == 1; }, 5000));
        QCOMPARE(presets->events().at(0).what, QStringLiteral("held"));
        presets->holdAnswers(false);
    } else {
        road("Editor to Velkora")->click();
        QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
    }
    QVERIFY(!dialog()->isVisible());
    const QString edited = editCurve();
    QVERIFY(waitUntil([&] { return presetMessages().size() == (when == "late" ? 1 : 2); }, 5000));
    Arrivals arrivals((*editor)->deviceManager);
    // The device's preset comes now: the late answer, or unasked, after a change on the device
    // (its edit buffer holds what the editor sent it).
    if (when != "late")
        presets->setPreset(EmulatorPresets::editBufferSlot, devicePreset(editor->presets()->defaultParamMap));
    const auto arrive = [&](QWidget *) {
        QVERIFY(when == "late" ? sendHeldAnswers() : sendUnaskedPreset(EmulatorPresets::editBufferSlot));
        QVERIFY(waitUntil([&] { return arrivals.count == 1; }, 5000));
        QTest::qWait(100);
    };
    DialogAnswers answers;
    if (when == "edited") {
        arrive(nullptr);
    } else if (when == "delete") {
        QTest::mouseClick(editor->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          editor->list()->visualItemRect(editor->list()->item(2)).center());
        answers.then(DialogAnswers::click("Delete", arrive));
        QTest::mouseClick(editor->widget<QPushButton>("deletePreset"), Qt::LeftButton);
    } else {
        answers.then(DialogAnswers::click(when == "late" ? "Don't Save" : "Save", arrive));
        editor->doubleClickRow(1);
    }
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
    QTest::qWait(400);
    QCOMPARE(answers.unexpected, 0);
    const QVariantMap disk = libraryOnDisk(*home);
    QStringList namesOnDisk;
    for (int i = 0; i < disk.size(); ++i)
        namesOnDisk << disk.value(PresetManager::libraryKey(i)).toMap().value("Preset_Name").toString();
    auto *velocityMax = editor->widget<QSpinBox>("Keyboard_Velocity_Max");

    if (when == "edited") {
        // The edit stays, shown and unsaved, and nothing went back to the device.
        QCOMPARE(editor->widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(), edited);
        QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Curve").toString(), edited);
        QCOMPARE(velocityMax->value(), saved.value("Keyboard_Velocity_Max").toInt());
        QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0* ]"));
        QCOMPARE(presetMessages().size(), 2);
    } else if (when == "switch") {
        // Saved is the edit the question was about; then Preset 1 is loaded, and sent.
        QCOMPARE(answers.seen, QStringList{"Save Changes to [ Preset 0* ]?"});
        QCOMPARE(disk.value("Preset_000").toMap().value("Keyboard_Velocity_Curve").toString(), edited);
        QCOMPARE(disk.value("Preset_000").toMap().value("Keyboard_Velocity_Max").toInt(),
                 saved.value("Keyboard_Velocity_Max").toInt());
        QCOMPARE(editor->presets()->selectedPresetIndex, 1);
        QCOMPARE(editor->listTexts(), (QStringList{"Preset 0", "[ Preset 1 ]", "Preset 2"}));
        QCOMPARE(velocityMax->value(), editor->workingCopy(1).value("Keyboard_Velocity_Max").toInt());
        QVERIFY(waitUntil([&] { return presetMessages().size() == 3; }, 5000));
        QCOMPARE(presets->decoded(99).value("Keyboard_Velocity_Curve").toString(),
                 editor->workingCopy(1).value("Keyboard_Velocity_Curve").toString());
    } else if (when == "delete") {
        // The preset the question named is the one deleted; the edit stays.
        QCOMPARE(answers.seen, QStringList{"Are you sure you want to delete the preset:\n\"Preset 2\"?"});
        QCOMPARE(namesOnDisk, (QStringList{"Preset 0", "Preset 1"}));
        QCOMPARE(editor->listTexts(), (QStringList{"[ Preset 0* ]", "Preset 1"}));
        QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Curve").toString(), edited);
        QCOMPARE(velocityMax->value(), saved.value("Keyboard_Velocity_Max").toInt());
    } else {
        // The edit withdrew the request: Don't Save dropped the edit and loaded Preset 1, and the
        // answer that came under the question was dropped, no new preset made of it.
        QCOMPARE(answers.seen, QStringList{"Save Changes to [ Preset 0* ]?"});
        QCOMPARE(namesOnDisk, (QStringList{"Preset 0", "Preset 1", "Preset 2"}));
        QCOMPARE(disk.value("Preset_000").toMap().value("Keyboard_Velocity_Curve").toString(),
                 saved.value("Keyboard_Velocity_Curve").toString());
        QCOMPARE(editor->workingCopy(0), editor->presets()->jsonMasterMap.value("Preset_000").toMap());
        QCOMPARE(editor->presets()->selectedPresetIndex, 1);
        QCOMPARE(editor->listTexts(), (QStringList{"Preset 0", "[ Preset 1 ]", "Preset 2"}));
        QCOMPARE(velocityMax->value(), editor->workingCopy(1).value("Keyboard_Velocity_Max").toInt());
        // The edit and the load of Preset 1 went to the device; the answer sent nothing.
        QVERIFY(waitUntil([&] { return presetMessages().size() == 2; }, 5000));
        QTest::qWait(300);
        QCOMPARE(presetMessages().size(), 2);
    }
    QCOMPARE(presets->refused(), 0);
}

void TestDeviceLinking::answerAfterTheUserActs_data()
{
    QTest::addColumn<QString>("act");
    // The preset messages the user's act sends before the answer comes.
    QTest::addColumn<int>("sent");
    // The last question or notice the user answered.
    QTest::addColumn<QString>("asked");
    const QString saveChanges = QStringLiteral("Save Changes to [ Preset 0* ]?");
    QTest::newRow("a: typed, Return") << "Return" << 1 << "";
    QTest::newRow("b: typed, unfinished") << "typing" << 0 << "";
    QTest::newRow("c: switched to Preset 1, edited") << "switch" << 2 << "";
    QTest::newRow("d: edited, Slot D, Cancel") << "Slot D" << 1 << saveChanges;
    QTest::newRow("e: the selected preset deleted")
        << "delete" << 1 << "Are you sure you want to delete the preset:\n\"Preset 0\"?";
    QTest::newRow("(new) named, edited, switch Cancel") << "new" << 1 << saveChanges;
    QTest::newRow("no answer in 3 s") << "timeout" << 0 << "The Velkora did not answer the request for its preset.";
}

// Slot C, or the device's edit buffer by "(new)", is asked for with nothing unsaved, and the
// answer is late. Whatever the user does that it would replace withdraws the request, and after
// 3 s the user is told it went unanswered; the answer is then dropped: nothing the user did is
// replaced, nothing is saved or sent for it, and later edits reach the device as before.
void TestDeviceLinking::answerAfterTheUserActs()
{
    QFETCH(QString, act);
    QFETCH(int, sent);
    QFETCH(QString, asked);
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    const QVariantMap saved = editor->presets()->jsonMasterMap;
    const auto savedMax = [&](int i) {
        return saved.value(PresetManager::libraryKey(i)).toMap().value("Keyboard_Velocity_Max").toInt();
    };
    const QByteArray libraryBefore = fileBytes(home->libraryPath());
    QVariantMap slotC = devicePreset(editor->presets()->defaultParamMap);
    slotC.insert(QStringLiteral("Keyboard_Velocity_Max"), 33);
    presets->setPreset(2, slotC);
    DialogAnswers answers;
    if (act != "new") {
        road("Editor to Velkora")->click();
        QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
    }
    emulator->clearReceived();
    presets->clearCounts();
    presets->holdAnswers(true);
    if (act == "new") {
        answers.ignoring(dialog()).then(DialogAnswers::name("Kept"));
        road("Velkora to Editor (new)")->click();
    } else {
        QVERIFY(loadSlotFromHardwareMenu(2));
    }
    QVERIFY(waitUntil([&] { return presets->events().size() == 1; }, 5000));
    QCOMPARE(presets->events().at(0).what, QStringLiteral("held"));
    presets->holdAnswers(false);

    auto *velocityMax = editor->widget<QSpinBox>("Keyboard_Velocity_Max");
    if (act == "switch")
        editor->doubleClickRow(1);
    if (act == "delete") {
        QTest::mouseClick(editor->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          editor->list()->visualItemRect(editor->list()->item(0)).center());
        answers.then(DialogAnswers::click("Delete"));
        QTest::mouseClick(editor->widget<QPushButton>("deletePreset"), Qt::LeftButton);
    } else if (act == "timeout") {
        answers.then(DialogAnswers::click("OK"));
    } else if (act == "typing") {
        velocityMax->setFocus();
        velocityMax->selectAll();
        QTest::keyClicks(velocityMax, "66");
    } else {
        type(velocityMax, "66");
    }
    if (act == "Slot D" || act == "new") {
        answers.then(DialogAnswers::click("Cancel"));
        if (act == "new")
            editor->doubleClickRow(1);
        else
            QVERIFY(loadSlotFromHardwareMenu(3));
    }
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 10000));
    QVERIFY(waitUntil([&] { return presetMessages().size() == sent; }, 5000));

    // The answer comes now.
    Arrivals arrivals((*editor)->deviceManager);
    QVERIFY(sendHeldAnswers());
    QVERIFY(waitUntil([&] { return arrivals.count == 1; }, 5000));
    QTest::qWait(400);
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.isEmpty() ? QString() : answers.seen.last(), asked);

    const bool typed = act != "delete" && act != "timeout";
    const bool finished = typed && act != "typing";
    // After the delete, Preset 1 has taken row 0.
    const int selected = act == "switch" ? 1 : 0;
    const int shownPreset = act == "switch" || act == "delete" ? 1 : 0;
    QCOMPARE(editor->presets()->selectedPresetIndex, selected);
    QCOMPARE(velocityMax->cleanText(), QString::number(typed ? 66 : savedMax(shownPreset)));
    QCOMPARE(editor->workingCopy(selected).value("Keyboard_Velocity_Max").toInt(),
             finished ? 66 : savedMax(shownPreset));
    QCOMPARE(editor->listTexts().at(selected),
             QString(finished ? "[ Preset %1* ]" : "[ Preset %1 ]").arg(shownPreset));
    QCOMPARE(editor->presets()->jsonMasterMapEDITABLE.size(), act == "delete" ? 2 : 3);
    for (const QVariant &preset : editor->presets()->jsonMasterMapEDITABLE)
        QVERIFY(preset.toMap().value("Keyboard_Velocity_Max").toInt() != 33);
    if (act == "delete") {
        const QVariantMap disk = libraryOnDisk(*home);
        QCOMPARE(disk.size(), 2);
        QCOMPARE(disk.value("Preset_000").toMap(), saved.value("Preset_001").toMap());
        QCOMPARE(disk.value("Preset_001").toMap(), saved.value("Preset_002").toMap());
    } else {
        QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
    }
    QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(act == "new" ? 0x63 : 2)});
    QCOMPARE(presetMessages().size(), sent);
    if (sent > 0)
        QCOMPARE(presets->decoded(99).value("Keyboard_Velocity_Max").toInt(), finished ? 66 : savedMax(shownPreset));

    // Still in step: the next edit, or the typed value finished, goes to the device once.
    if (act == "typing")
        QTest::keyClick(velocityMax, Qt::Key_Return);
    else
        type(velocityMax, "55");
    const int later = act == "typing" ? 66 : 55;
    QVERIFY(waitUntil([&] { return presetMessages().size() == sent + 1; }, 5000));
    QTest::qWait(300);
    QCOMPARE(presetMessages().size(), sent + 1);
    QCOMPARE(presets->decoded(99).value("Keyboard_Velocity_Max").toInt(), later);
    QCOMPARE(editor->workingCopy(selected).value("Keyboard_Velocity_Max").toInt(), later);
    QCOMPARE(presets->refused(), 0);
}

void TestDeviceLinking::devicePresetOverEditsOfNoPreset_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Slot C, Save as Kept") << "Slot C" << "Save";
    QTest::newRow("Slot C, Don't Save") << "Slot C" << "Don't Save";
    QTest::newRow("Velkora to Editor, Save as Kept") << "Velkora to Editor" << "Save";
}

// With no library preset selected, the device's preset over edits in the edit buffer offers them
// as a new preset first, as an import and closing do.
void TestDeviceLinking::devicePresetOverEditsOfNoPreset()
{
    QFETCH(QString, road);
    QFETCH(QString, answer);
    const bool fromSlot = road == "Slot C";
    // The one preset, edited and then deleted: its edits belong to no library preset.
    stopEditor();
    startEditor(QStringList{"Only"});
    presets->setPreset(EmulatorPresets::editBufferSlot, devicePreset(editor->presets()->defaultParamMap));
    QVariantMap slotC = devicePreset(editor->presets()->defaultParamMap);
    slotC.insert(QStringLiteral("Keyboard_Velocity_Max"), 33);
    presets->setPreset(2, slotC);
    (*editor)->show();
    const QString edited = editCurve();
    DialogAnswers answers;
    answers.ignoring(dialog()).then(DialogAnswers::click("Delete"));
    QTest::mouseClick(editor->widget<QPushButton>("deletePreset"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
    QCOMPARE(editor->presets()->selectedPresetIndex, -1);
    QVERIFY(editor->presets()->dirty);
    QCOMPARE(libraryOnDisk(*home).size(), 0);

    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    if (fromSlot) {
        this->road("Editor to Velkora")->click();
        QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
        answers.then(DialogAnswers::click(answer));
        if (answer == "Save")
            answers.then(DialogAnswers::name("Kept"));
        QVERIFY(loadSlotFromHardwareMenu(2));
    } else {
        answers.then(DialogAnswers::click(answer));
        if (answer == "Save")
            answers.then(DialogAnswers::name("Kept"));
        this->road(road)->click();
    }
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.value(1), QStringLiteral("Save Changes as a New Preset?"));
    const int deviceMax = fromSlot ? 33 : 77;
    QVERIFY(waitUntil([&] { return editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value() == deviceMax; }, 5000));
    QTest::qWait(300);
    QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(fromSlot ? 2 : 0x63)});
    const QVariantMap disk = libraryOnDisk(*home);
    if (answer == "Save") {
        // The edits kept as "Kept"; the device's preset is now its unsaved edit.
        QCOMPARE(disk.size(), 1);
        QCOMPARE(disk.value("Preset_000").toMap().value("Preset_Name").toString(), QStringLiteral("Kept"));
        QCOMPARE(disk.value("Preset_000").toMap().value("Keyboard_Velocity_Curve").toString(), edited);
        QVERIFY(disk.value("Preset_000").toMap().value("Keyboard_Velocity_Max").toInt() != deviceMax);
        QCOMPARE(editor->listTexts(), QStringList{"[ Kept* ]"});
    } else {
        QCOMPARE(disk.size(), 0);
    }
    QCOMPARE(editor->widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(), QStringLiteral("Sine"));
}

// The device relinks (its ports go and come back) while "Save Changes to ...?" is open: the sync
// dialog is offered once the question is answered, not on top of it.
void TestDeviceLinking::relinkUnderAQuestionOffersAfterIt()
{
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    road("Editor to Velkora")->click();
    QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
    const QString edited = editCurve();
    bool offeredOnTop = false;
    DialogAnswers answers;
    answers.ignoring(dialog()).then(DialogAnswers::click("Save", [&](QWidget *) {
        emulator->unplug();
        QVERIFY(waitUntil([&] { return label() == QLatin1String("Not Connected"); }, 5000));
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
        QVERIFY(waitUntil([&] { return label() == QLatin1String("Connected"); }, 15000));
        QTest::qWait(300);
        offeredOnTop = dialog()->isVisible();
    }));
    editor->doubleClickRow(1);
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 30000));
    QVERIFY(!offeredOnTop);
    QVERIFY(waitUntil([&] { return dialog()->isVisible(); }, 5000));
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen, QStringList{"Save Changes to [ Preset 0* ]?"});
    QCOMPARE(onDisk("Preset_000", "Keyboard_Velocity_Curve").toString(), edited);
    QCOMPARE(editor->presets()->selectedPresetIndex, 1);
    // Not in step until a road is chosen: the load sent nothing.
    QVERIFY(!editor->presets()->syncFlag);
    QCOMPARE(presets->stored(99), 1);
}

void TestDeviceLinking::roadEndsWithItsLink_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("answer");
    QTest::newRow("(new): a name typed, relink, Save") << "Velkora to Editor (new)" << "Save";
    QTest::newRow("over unsaved edits: relink, Don't Save") << "Velkora to Editor" << "Don't Save";
}

// A road belongs to the link it was chosen on. The device goes and comes back while the road's
// question is open: the answer still counts for the editor's side (the name typed is kept for
// the next road, the edits are dropped), but the road ends there. The device that came back is
// asked nothing and sent nothing, and the editor is not in step with it until the sync dialog,
// offered again once the question is closed, is answered.
void TestDeviceLinking::roadEndsWithItsLink()
{
    QFETCH(QString, road);
    QFETCH(QString, answer);
    const bool asNew = road == "Velkora to Editor (new)";
    // Edited before the device has linked.
    const QString edited = asNew ? QString() : editCurve();
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    const QByteArray libraryBefore = fileBytes(home->libraryPath());
    const ParamMap saved = editor->presets()->jsonMasterMap.value("Preset_000").toMap();
    QVERIFY(saved.value("Keyboard_Velocity_Curve").toString() != edited);
    // The device that comes back holds a preset of its own.
    QVariantMap relinked = devicePreset(editor->presets()->defaultParamMap);
    relinked.insert(QStringLiteral("Keyboard_Velocity_Max"), 66);

    bool offeredOnTop = false;
    DialogAnswers answers;
    answers.ignoring(dialog()).then(DialogAnswers::click(answer, [&](QWidget *question) {
        if (asNew) {
            auto *name = question->findChild<QLineEdit *>();
            QVERIFY(name);
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClicks(name, QStringLiteral("Kept"));
            QCOMPARE(name->text(), QStringLiteral("Kept"));
        }
        unplugEmulator();
        QVERIFY(waitUntil([&] { return label() == QLatin1String("Not Connected"); }, 5000));
        plugEmulatorWithPresets(QStringLiteral("Velkora Linking Test"));
        if (QTest::currentTestFailed())
            return;
        presets->setPreset(EmulatorPresets::editBufferSlot, relinked);
        QVERIFY(waitUntil([&] { return label() == QLatin1String("Connected"); }, 15000));
        QTest::qWait(300);
        offeredOnTop = dialog()->isVisible();
    }));
    this->road(road)->click();
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 30000));
    QVERIFY(!offeredOnTop);
    // The road has ended: the device that came back is offered the dialog, once.
    QVERIFY(waitUntil([&] { return dialog()->isVisible(); }, 5000));
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen, QStringList{asNew ? "Preset Name:" : "Save Changes to [ Preset 0* ]?"});
    // Not in step: edits wait for the road (the window under the dialog takes none meanwhile),
    // and nothing was asked of the device or sent to it.
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(dialog()));
    QVERIFY(!editor->presets()->syncFlag);
    QTest::qWait(400);
    QVERIFY(requests().isEmpty());
    QVERIFY(presetMessages().isEmpty());
    // The answer counted for the editor's side: no preset made yet, the edits dropped.
    QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
    QCOMPARE(editor->presets()->jsonMasterMapEDITABLE.size(), 3);
    QCOMPARE(editor->workingCopy(0), saved);
    QVERIFY(!editor->presets()->dirty);
    QCOMPARE(editor->widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(),
             saved.value("Keyboard_Velocity_Curve").toString());
    QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0 ]"));

    // The road chosen again runs on this link; "(new)" asks the name with the one typed before.
    QString nameShown = QStringLiteral("(not asked)");
    if (asNew)
        answers.then(DialogAnswers::click("Save", [&](QWidget *question) {
            if (auto *name = question->findChild<QLineEdit *>())
                nameShown = name->text();
        }));
    this->road(road)->click();
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
    QCOMPARE(nameShown, asNew ? QStringLiteral("Kept") : QStringLiteral("(not asked)"));
    auto *velocityMax = editor->widget<QSpinBox>("Keyboard_Velocity_Max");
    QVERIFY(waitUntil([&] { return velocityMax->value() == 66; }, 5000));
    if (asNew)
        QVERIFY(waitUntil([&] { return libraryOnDisk(*home).size() == 4; }, 5000));
    QTest::qWait(400);
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(0x63)});
    QVERIFY(editor->presets()->syncFlag);
    QCOMPARE(editor->widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(), QStringLiteral("Sine"));
    if (asNew) {
        // "Kept" is made of the device's edit buffer, and selected; Preset 0 is as saved.
        const QVariantMap disk = libraryOnDisk(*home);
        const QVariantMap kept = disk.value(PresetManager::libraryKey(3)).toMap();
        QCOMPARE(kept.value("Preset_Name").toString(), QStringLiteral("Kept"));
        const QVariantMap atDevice = presets->decoded(EmulatorPresets::editBufferSlot);
        for (auto it = atDevice.cbegin(); it != atDevice.cend(); ++it)
            QVERIFY2(sameValue(kept.value(it.key()), it.value()), qPrintable(it.key()));
        QCOMPARE(disk.value("Preset_000").toMap(), QVariantMap(saved));
        QCOMPARE(editor->presets()->selectedPresetIndex, 3);
        QCOMPARE(editor->listTexts(), (QStringList{"Preset 0", "Preset 1", "Preset 2", "[ Kept ]"}));
    } else {
        // The device's preset is the selected preset's unsaved edit; the file is as it was.
        QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Max").toInt(), 66);
        QCOMPARE(editor->workingCopy(0).value("Keyboard_Velocity_Curve").toString(), QStringLiteral("Sine"));
        QCOMPARE(editor->listTexts().at(0), QStringLiteral("[ Preset 0* ]"));
        QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
    }
    // The device still holds its own preset: the editor's never went over it.
    QCOMPARE(presetMessages().size(), 0);
    QCOMPARE(presets->stored(EmulatorPresets::editBufferSlot), 0);
    QCOMPARE(presets->parameters(EmulatorPresets::editBufferSlot), parametersOf(relinked));
    QCOMPARE(presets->refused(), 0);
}

void TestDeviceLinking::sendPromptFollowsTheLink_data()
{
    QTest::addColumn<bool>("back");
    QTest::newRow("unplugged: Send A off, Don't Send") << false;
    QTest::newRow("unplugged and back: Send A on again, sent") << true;
}

// "Send to Keyboard?" left open while the device goes: its send buttons are off, a click on one
// neither sends nor records a slot, until the device is linked again.
void TestDeviceLinking::sendPromptFollowsTheLink()
{
    QFETCH(bool, back);
    // Preset 2 went to slot A earlier.
    stopEditor();
    home = std::make_unique<EditorHome>();
    home->writeLibrary(EditorHome::numberedNames(3));
    QSettings().setValue(QStringLiteral("boardPreset0"), 2);
    const auto lettersShown = [&] {
        QList<bool> shown;
        for (int row = 0; row < 3; ++row)
            shown << showsSlotLetter(editor->list()->item(row));
        return shown;
    };
    // The answers end with this block, before the restart.
    {
        editor = std::make_unique<EditorWindow>();
        (*editor)->show();
        QCOMPARE(lettersShown(), (QList<bool>{false, false, true}));
        QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
        road("Editor to Velkora")->click();
        QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
        type(editor->widget<QSpinBox>("Keyboard_Velocity_Max"), "66");
        QVERIFY(waitUntil([&] { return presets->stored(99) == 2; }, 5000));
        QTest::qWait(300);
        emulator->clearReceived();
        presets->clearCounts();

        DialogAnswers answers;
        const QString finalAnswer = back ? QStringLiteral("Send A") : QStringLiteral("Don't Send");
        answers.ignoring(dialog()).then(DialogAnswers::click(finalAnswer, [&](QWidget *prompt) {
            auto *sendA = prompt->findChild<QPushButton *>(QStringLiteral("syncPreset0"));
            QVERIFY(sendA && sendA->text() == QLatin1String("Send A") && sendA->isEnabled());
            emulator->unplug();
            QVERIFY(waitUntil([&] { return label() == QLatin1String("Not Connected"); }, 5000));
            for (int n = 0; n < 4; ++n)
                QVERIFY(!prompt->findChild<QPushButton *>(QStringLiteral("syncPreset%1").arg(n))->isEnabled());
            QTest::mouseClick(sendA, Qt::LeftButton);
            QTest::qWait(200);
            QVERIFY(prompt->isVisible());
            QCOMPARE(QSettings().value("boardPreset0").toInt(), 2);
            if (!back)
                return;
            QString why;
            QVERIFY2(emulator->plug(&why), qPrintable(why));
            QVERIFY(waitUntil([&] { return label() == QLatin1String("Connected"); }, 15000));
            for (int n = 0; n < 4; ++n)
                QVERIFY(prompt->findChild<QPushButton *>(QStringLiteral("syncPreset%1").arg(n))->isEnabled());
        }));
        QTest::mouseClick(editor->widget<QPushButton>("saveButton"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 30000));
        // The prompt is gone once its question has returned.
        QVERIFY(waitUntil([&] { return !editor->window->findChild<SendPresetsDialog *>(); }, 5000));
        QCOMPARE(answers.unexpected, 0);
        QCOMPARE(answers.seen, QStringList{"Preset \"Preset 0\" saved. Send to Keyboard?"});
        QCOMPARE(onDisk("Preset_000", "Keyboard_Velocity_Max").toInt(), 66);
        if (!back) {
            QString why;
            QVERIFY2(emulator->plug(&why), qPrintable(why));
        }
        // Linked again, the device is offered the sync dialog and nothing is sent on its own.
        QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
        QTest::qWait(400);
        QCOMPARE(answers.unexpected, 0);
    }
    QCOMPARE(QSettings().value("boardPreset0").toInt(), back ? 0 : 2);
    QCOMPARE(lettersShown(), (QList<bool>{back, false, !back}));
    QCOMPARE(presets->stored(0), back ? 1 : 0);
    QCOMPARE(presetMessages().size(), back ? 1 : 0);
    QCOMPARE(presets->stored(99), 0);
    if (back) {
        // Slot A holds the preset saved, Preset 0 with its edit.
        QCOMPARE(presets->decoded(0).value("Keyboard_Velocity_Max").toInt(), 66);
        const QVariantMap saved = editor->presets()->jsonMasterMap.value("Preset_000").toMap();
        QCOMPARE(presets->parameters(0), parametersOf(saved));
    }
    QCOMPARE(presets->refused(), 0);
    // So it stays after a restart.
    editor.reset();
    editor = std::make_unique<EditorWindow>();
    QCOMPARE(QSettings().value("boardPreset0").toInt(), back ? 0 : 2);
    QCOMPARE(lettersShown(), (QList<bool>{back, false, !back}));
}

void TestDeviceLinking::widgetEditIsOneMessage()
{
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    road("Editor to Velkora")->click();
    QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
    emulator->clearReceived();
    presets->clearCounts();

    type(editor->widget<QSpinBox>("Keyboard_Velocity_Max"), "66");
    QVERIFY(waitUntil([&] { return presets->stored(99) == 1; }, 5000));
    QTest::qWait(400);
    QCOMPARE(presetMessages().size(), 1);
    QCOMPARE(presetMessages().at(0).size(), 601);
    QCOMPARE(presets->decoded(99).value("Keyboard_Velocity_Max").toInt(), 66);
    QCOMPARE(presets->refused(), 0);
}

void TestDeviceLinking::slotIsReadOnlyWhileLinked()
{
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    road("Editor to Velkora")->click();
    QVariantMap slotC = devicePreset(editor->presets()->defaultParamMap);
    slotC.insert(QStringLiteral("Keyboard_Velocity_Max"), 33);
    presets->setPreset(2, slotC);
    (*editor)->loadPresetSlotC->trigger();
    QVERIFY(waitUntil([&] { return editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value() == 33; }, 5000));
    QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(2)});
    QCOMPARE(uchar(requests().at(0).at(16)), uchar(2));
    // The slot is only read; its preset goes to the device's edit buffer.
    QVERIFY(waitUntil([&] { return presets->stored(99) == 2; }, 5000));
    QCOMPARE(presets->stored(2), 0);
    QVERIFY(editor->presets()->dirty);

    // Another name sends nothing.
    QAction stranger(QStringLiteral("Slot E"));
    stranger.setObjectName(QStringLiteral("loadPresetSlotE"));
    (*editor)->slotLoadPresetSlot(&stranger);
    QTest::qWait(300);
    QCOMPARE(requests().size(), 1);
}

void TestDeviceLinking::activeSensing()
{
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    // Not linked until the reply is processed; from then on every 300 ms.
    road("Editor to Velkora")->click();
    QTest::qWait(400);
    presets->clearCounts();
    QTest::qWait(3000);
    const int count = presets->activeSensing();
    QVERIFY2(count >= 8 && count <= 11, qPrintable(QString::number(count)));
    const QList<qint64> times = presets->activeSensingTimes();
    const double mean = double(times.last() - times.first()) / double(times.size() - 1);
    QVERIFY2(mean > 250 && mean < 350, qPrintable(QString::number(mean)));

    // None while the codec is inside a SysEx message.
    (*editor)->sysExCodec->insideSysEx = true;
    QTest::qWait(400);
    presets->clearCounts();
    QTest::qWait(1000);
    (*editor)->sysExCodec->insideSysEx = false;
    QCOMPARE(presets->activeSensing(), 0);
}

void TestDeviceLinking::midiThru()
{
    DeviceEmulator catcher(QStringLiteral("Thru Test"), QStringLiteral("Thru Catcher"));
    QVERIFY(offered(catcher));
    QComboBox *outputs = editor->ui()->midi_outputs;
    // Neither the device nor the editor's own ports are offered.
    for (int i = 0; i < outputs->count(); ++i) {
        QVERIFY(!outputs->itemText(i).contains(QLatin1String("Velkora Port")));
        QVERIFY(!outputs->itemText(i).startsWith(QLatin1String("RtMidi")));
    }
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    road("Editor to Velkora")->click();
    outputs->setCurrentText(QStringLiteral("Thru Catcher"));
    QVERIFY((*editor)->thruManager->out_open);

    const QList<QByteArray> played{QByteArray::fromHex("923c64"), QByteArray::fromHex("b2075a"),
                                   QByteArray::fromHex("e2005a"), QByteArray::fromHex("823c00")};
    for (const QByteArray &message : played)
        QVERIFY(emulator->send(message));
    QVERIFY(waitUntil([&] { return catcher.receivedBytes().size() >= played.size(); }, 5000));
    QCOMPARE(catcher.receivedBytes(), played);

    // A thru output that vanishes falls back to "None".
    catcher.unplug();
    QVERIFY(waitUntil([&] { return outputs->currentIndex() == 0; }, 5000));
    QCOMPARE(outputs->findText(QStringLiteral("Thru Catcher")), -1);
    QVERIFY(!(*editor)->thruManager->out_open);
}

void TestDeviceLinking::thruOutputThatCannotOpen()
{
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    road("Editor to Velkora")->click();
    LogCapture log;
    QComboBox *outputs = editor->ui()->midi_outputs;
    // Listed, then gone from the system before the watcher's next look.
    outputs->addItem(QStringLiteral("Vanished Synth"));
    outputs->setCurrentText(QStringLiteral("Vanished Synth"));
    QCOMPARE(outputs->currentIndex(), 0);
    QVERIFY(!(*editor)->thruManager->out_open);
    QVERIFY(log.contains(QStringLiteral("MIDI Thru: cannot open Vanished Synth - MIDI thru set to None")));
    // Nothing is forwarded to it: what the device plays goes nowhere, and nothing fails.
    QVERIFY(emulator->send(QByteArray::fromHex("903c64")));
    QTest::qWait(300);
    QVERIFY(!log.contains(QStringLiteral("MIDI SEND ERR")));
}

// An unplug reports the input and the output, in either order, perhaps a port that changed to
// no number, perhaps a replug in between: each close is safe to repeat and the device links
// again when its ports return.
void TestDeviceLinking::unplugSequencesAreIdempotent()
{
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    road("Velkora to Editor")->click();
    MainWindow *w = editor->window.get();
    const QString port = QStringLiteral("Velkora Port 1");
    const int in = w->portWatcher->getInPortNumber(port);
    const int out = w->portWatcher->getOutPortNumber(port);

    w->slotMIDIPortChange(port, ZEM_Ports::Out, ZEM_Ports::Disconnect, out);
    w->slotMIDIPortChange(port, ZEM_Ports::In, ZEM_Ports::Disconnect, in);
    w->slotMIDIPortChange(port, ZEM_Ports::In, ZEM_Ports::Changed, -1);
    w->slotMIDIPortChange(port, ZEM_Ports::Out, ZEM_Ports::Disconnect, out);
    QCOMPARE(label(), QStringLiteral("Not Connected"));
    QVERIFY(!w->deviceLinked && !editor->presets()->syncFlag && !dialog()->isVisible());
    QVERIFY(!w->deviceManager->in_open && !w->deviceManager->out_open);
    QVERIFY(!w->deviceManager->pollTimer->isActive());

    // Replugged between the two halves of another unplug: the late output's disconnect closes
    // the new input too, which comes back when the watcher next reports it.
    w->slotMIDIPortChange(port, ZEM_Ports::In, ZEM_Ports::Connect, in);
    w->slotMIDIPortChange(port, ZEM_Ports::Out, ZEM_Ports::Disconnect, out);
    QVERIFY(!w->deviceManager->in_open);
    w->slotMIDIPortChange(port, ZEM_Ports::In, ZEM_Ports::Changed, in);
    w->slotMIDIPortChange(port, ZEM_Ports::Out, ZEM_Ports::Connect, out);
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    QCOMPARE(QApplication::topLevelWidgets().count(dialog()), 1);
    QVERIFY(!editor->presets()->syncFlag);
    QVERIFY(w->deviceManager->in_open && w->deviceManager->out_open);
}

void TestDeviceLinking::deviceGoesAndComesBack()
{
    DeviceEmulator catcher(QStringLiteral("Thru Test"), QStringLiteral("Thru Catcher"));
    QVERIFY(offered(catcher));
    QComboBox *outputs = editor->ui()->midi_outputs;
    QString why;
    outputs->setCurrentText(QStringLiteral("Thru Catcher"));
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));

    // The device vanishes with the dialog still open.
    emulator->unplug();
    QVERIFY(waitUntil([&] { return label() == QLatin1String("Not Connected"); }, 5000));
    QCOMPARE(lamp(), lampUnlinked);
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(dialog()->result(), 1);
    QVERIFY(!(*editor)->deviceLinked && !editor->presets()->syncFlag);
    QVERIFY(!(*editor)->loadPresetMenu->isEnabled() && !(*editor)->updateFirmwareAction->isEnabled());
    QVERIFY(!(*editor)->ledRefreshMenu->isEnabled());
    QVERIFY(editor->widget<QLabel>("Velkora_Not_Connected")->isVisibleTo(editor->window.get()));
    QVERIFY(!(*editor)->deviceManager->in_open && !(*editor)->deviceManager->out_open);

    // It comes back silent: its ports open, but until it answers it is not linked and what it
    // plays is not passed through.
    DeviceEmulator::Identity silent;
    silent.answer = false;
    emulator->setIdentity(silent);
    QVERIFY2(emulator->plug(&why), qPrintable(why));
    QVERIFY(waitUntil([&] { return (*editor)->deviceManager->in_open && (*editor)->deviceManager->out_open; }, 5000));
    QVERIFY(waitUntil([&] { return emulator->identityRequests() >= 2; }, 5000));
    QVERIFY(emulator->send(QByteArray::fromHex("903c64")));
    QTest::qWait(600);
    QVERIFY(catcher.receivedBytes().isEmpty());
    QCOMPARE(label(), QStringLiteral("Not Connected"));

    // It answers: linked again, without a restart, and thru forwards again.
    emulator->setIdentity(DeviceEmulator::Identity());
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    QVERIFY(emulator->send(QByteArray::fromHex("903d64")));
    QVERIFY(waitUntil([&] { return !catcher.receivedBytes().isEmpty(); }, 5000));
    QCOMPARE(catcher.receivedBytes(), QList<QByteArray>{QByteArray::fromHex("903d64")});
}

VELKORA_TEST_MAIN(TestDeviceLinking)
#include "tst_devicelinking.moc"
