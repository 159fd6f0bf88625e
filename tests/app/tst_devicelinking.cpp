// The editor and the device together, end to end: the real main window, offscreen, against
// the device emulator over the test suite's JACK server. The device is found on its own,
// linked, synchronised by each road, kept in step with every edit, read slot by slot, sent
// Active Sensing, passed through to a chosen output, and noticed when it goes and comes back.
#include "devicetestsupport.h"
#include "mididevicemanager.h"
#include "presetnamedialog.h"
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
    void velkoraToEditorNew_data();
    void velkoraToEditorNew();
    void escapeSendsNothingUntilARoadIsChosen();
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
    // Shown, not stored: the library and its working copy stay as they were, nothing is edited
    // and nothing is sent back.
    QTest::qWait(300);
    QVERIFY(!editor->presets()->presetReceivedFlag);
    QVERIFY(!editor->presets()->dirty);
    QCOMPARE(editor->workingCopy(0), workingBefore);
    QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
    QVERIFY(!editor->listTexts().at(0).contains('*'));
    QCOMPARE(presetMessages().size(), 0);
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
        QTest::qWait(500);
        QCOMPARE(requests().size(), 0);
        QCOMPARE(editor->presets()->jsonMasterMapEDITABLE.size(), countBefore);
        QCOMPARE(fileBytes(home->libraryPath()), libraryBefore);
        QVERIFY(!editor->presets()->syncFlag);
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
    // The preset before it is as it was.
    QCOMPARE(editor->workingCopy(0).value("Preset_Name").toString(), QStringLiteral("Preset 0"));
}

void TestDeviceLinking::escapeSendsNothingUntilARoadIsChosen()
{
    QVERIFY(waitUntil([&] { return linkedAndOffered(); }, 15000));
    QTest::keyClick(dialog(), Qt::Key_Escape);
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(dialog()->result(), 0);
    editor->widget<QComboBox>("Keyboard_Velocity_Curve")->setCurrentIndex(3);
    type(editor->widget<QSpinBox>("Keyboard_Velocity_Max"), "88");
    QTest::qWait(500);
    QCOMPARE(presetMessages().size(), 0);
    QCOMPARE(presets->stored(99), 0);
    // A slot read still finds its answer decoded: the hook is made before the request.
    QVariantMap slotB = devicePreset(editor->presets()->defaultParamMap);
    slotB.insert(QStringLiteral("Keyboard_Velocity_Max"), 44);
    presets->setPreset(1, slotB);
    (*editor)->loadPresetSlotB->trigger();
    QVERIFY(waitUntil([&] { return editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value() == 44; }, 5000));
    QCOMPARE(requests(), QList<QByteArray>{EmulatorPresets::presetRequest(1)});
    QVERIFY(!editor->presets()->presetReceivedFlag);
    // Still nothing is sent: no road was chosen.
    type(editor->widget<QSpinBox>("Keyboard_Velocity_Max"), "55");
    QTest::qWait(300);
    QCOMPARE(presetMessages().size(), 0);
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
    QVERIFY(!editor->presets()->dirty);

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
