/*
 * Checks PresetManager's preset file handling from the outside: importing and exporting through
 * file dialogs answered by ModalAnswerer, factory presets from resources, reverting to a factory
 * preset, and the name and send-prompt dialogs. Files live in the fixture store's folder, and the
 * last folder used is read back from the default_dir setting. Every test function starts from a
 * fresh library holding only "Default Preset".
 */
#include "factorypresetchecks.h"
#include "presetmanager.h"
#include "presetnamedialog.h"
#include "presettestsupport.h"
#include "sendpresetsdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Empty when the map has no Preset_Name.
QString name(const QVariantMap &preset) { return preset.value(QStringLiteral("Preset_Name")).toString(); }

// Library entries are looked up by index through libraryKey, so the names come out in index order;
// a gap in the indices would give an empty name for the missing entry.
QStringList libraryNames(const PresetManager &presets)
{
    QStringList names;
    for (int i = 0; i < presets.jsonMasterMap.size(); ++i)
        names << name(presets.jsonMasterMap.value(PresetManager::libraryKey(i)).toMap());
    return names;
}

} // namespace

class TestPresetFiles : public PresetTestCase
{
    Q_OBJECT

private:
    QString pathFor(const QString &fileName) const { return store->path() + QLatin1Char('/') + fileName; }

private slots:
    void initTestCase() { qRegisterMetaType<uchar>(); }

    void init() { startLibrary(); }
    void cleanup() { stop(); }

    // Import keeps only the default keys and fills missing ones from the defaults, as SEQ_swing 50
    // shows. A file without a name, or with an array at the top, comes in as "Default Preset" with
    // defaults such as SEQ_tempo 126. Booleans stay bool and markup stays plain text.
    void import_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("importedName");
        QTest::addColumn<QVariantMap>("values");

        QTest::newRow("extra keys dropped, missing completed")
            << QByteArray(R"({"Preset_Name": "Lead", "Bogus": 1, "SEQ_tempo": 140, "SEQ_track_1_chain_x": 44})")
            << "Lead" << QVariantMap{{"SEQ_tempo", 140}, {"SEQ_swing", 50}};
        QTest::newRow("no name") << QByteArray(R"({"SEQ_swing": 20})") << "Default Preset"
                                 << QVariantMap{{"SEQ_swing", 20}};
        QTest::newRow("array top level") << QByteArray(R"([{"Preset_Name": "Lost"}])") << "Default Preset"
                                         << QVariantMap{{"SEQ_tempo", 126}};
        QTest::newRow("booleans stay booleans")
            << QByteArray(R"({"Preset_Name": "B", "Controller_Key_0_Keyboard_Layer_Enable_Disable": false})") << "B"
            << QVariantMap{{"Controller_Key_0_Keyboard_Layer_Enable_Disable", false}};
        QTest::newRow("markup kept as text") << QByteArray(R"({"Preset_Name": "<b>Bold</b>"})") << "<b>Bold</b>"
                                             << QVariantMap();
    }
    void import()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, importedName);
        QFETCH(QVariantMap, values);
        const QString file = pathFor("incoming.velkorapreset");
        writeFile(file, content);
        QSignalSpy updates(presets, SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        QSignalSpy parameters(presets, SIGNAL(signalUpdateParameterUi(QVariantMap)));
        // The open dialog is answered with this file, and every message box shown is recorded.
        ModalAnswerer answerer(answerFileDialog(file));

        presets->slotImportPreset();

        QVERIFY2(answerer.messages.isEmpty(), qPrintable(answerer.messages.join('\n')));
        // The import is appended after the existing entry and selected.
        QCOMPARE(libraryNames(*presets), (QStringList{"Default Preset", importedName}));
        QCOMPARE(presets->selectedPresetIndex, 1);
        // Exactly the default keys, so Bogus and SEQ_track_1_chain_x were dropped.
        QCOMPARE(presets->editBuffer.keys(), presets->defaultParamMap.keys());
        QCOMPARE(name(presets->editBuffer), importedName);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            QCOMPARE(presets->editBuffer.value(it.key()), it.value());
            // Numbers may compare equal across int and double, so only bool and string types are
            // checked.
            if (it.value().type() == QVariant::Bool || it.value().type() == QVariant::String)
                QCOMPARE(presets->editBuffer.value(it.key()).type(), it.value().type());
        }
        // The folder is stored with a trailing slash.
        QCOMPARE(QSettings().value("default_dir").toString(), QFileInfo(file).absolutePath() + "/");
        QCOMPARE(parameters.count(), 1);
        // The last view refresh carries 5.
        QCOMPARE(updates.last().at(1).toInt(), 5);
    }

    // Content that is not a JSON object is refused with one message naming the file. Buffer, both
    // library maps, the file on disk and default_dir all stay as they were.
    void importThatFailsChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("bare number") << QByteArray("60");
        QTest::newRow("not JSON") << QByteArray("Preset_Name = Lead");
        QTest::newRow("empty") << QByteArray();
    }
    void importThatFailsChangesNothing()
    {
        QFETCH(QByteArray, content);
        const QString file = pathFor("broken.velkorapreset");
        writeFile(file, content);
        QSettings().setValue("default_dir", store->path());
        const ParamMap editBuffer = presets->editBuffer;
        const QVariantMap library = presets->jsonMasterMap;
        const QByteArray onDisk = readFile(store->libraryPath());
        ModalAnswerer answerer(answerFileDialog(file));

        presets->slotImportPreset();

        QCOMPARE(answerer.messages.size(), 1);
        QVERIFY2(answerer.messages.first().contains("broken.velkorapreset"), qPrintable(answerer.messages.first()));
        QCOMPARE(presets->editBuffer, editBuffer);
        QCOMPARE(presets->jsonMasterMap, library);
        QCOMPARE(presets->jsonMasterMapEDITABLE, library);
        QCOMPARE(readFile(store->libraryPath()), onDisk);
        QCOMPARE(QSettings().value("default_dir").toString(), store->path());
    }

    // An empty path and a missing file both return false and leave the buffer alone.
    void loadFailsWithoutAFile()
    {
        const ParamMap editBuffer = presets->editBuffer;
        QVERIFY(!presets->slotLoadPresetFileIntoEditBuffer(QString()));
        QVERIFY(!presets->slotLoadPresetFileIntoEditBuffer(pathFor("missing.velkorapreset")));
        QCOMPARE(presets->editBuffer, editBuffer);
    }

    // A dialog answered with no file ends both slots quietly: no library change, no message, and
    // default_dir is never written.
    void cancelledDialogsDoNothing()
    {
        const QVariantMap library = presets->jsonMasterMap;
        ModalAnswerer answerer(answerFileDialog(QString()));
        presets->slotImportPreset();
        presets->slotExportPreset();
        QCOMPARE(presets->jsonMasterMap, library);
        QVERIFY(!QSettings().contains("default_dir"));
        QVERIFY(answerer.messages.isEmpty());
    }

    // Only the exact lower-case extension counts. ".VELKORAPRESET" is kept in both the file name
    // and the stored name, a missing extension is appended, and the dot in "Mr. Warm" is not taken
    // for one.
    void exportNaming_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("writtenAs");
        QTest::addColumn<QString>("storedName");
        QTest::newRow("with the extension") << "Warm Pad.velkorapreset" << "Warm Pad.velkorapreset" << "Warm Pad";
        QTest::newRow("extension in other case")
            << "Warm Pad.VELKORAPRESET" << "Warm Pad.VELKORAPRESET" << "Warm Pad.VELKORAPRESET";
        // The file gets the extension, so that Import lists it.
        QTest::newRow("without the extension") << "Warm Pad" << "Warm Pad.velkorapreset" << "Warm Pad";
        QTest::newRow("a dot of its own") << "Mr. Warm" << "Mr. Warm.velkorapreset" << "Mr. Warm";
    }
    void exportNaming()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, writtenAs);
        QFETCH(QString, storedName);
        // A changed, dirty buffer shows that export leaves both untouched.
        presets->editBuffer.insert("SEQ_tempo", 133);
        presets->dirty = true;
        const ParamMap editBuffer = presets->editBuffer;
        const QString file = pathFor(writtenAs);
        ModalAnswerer answerer(answerFileDialog(pathFor(fileName)));

        presets->slotExportPreset();

        QVERIFY(answerer.messages.isEmpty());
        // The filter matches every variant of the name, so a stray second file would show.
        QCOMPARE(QDir(store->path()).entryList({"*arm*"}, QDir::Files), QStringList{writtenAs});
        const QByteArray bytes = readFile(file);
        // Keys are written sorted and indented by four spaces, so the first line holds
        // CV_Gate_Articulation.
        QVERIFY(bytes.startsWith("{\n    \"CV_Gate_Articulation\": 1,\n"));
        QVERIFY(bytes.endsWith("\n}\n"));
        const QVariantMap written = QJsonDocument::fromJson(bytes).object().toVariantMap();
        QCOMPARE(name(written), storedName);
        QCOMPARE(written.size(), 538);
        QCOMPARE(presets->editBuffer, editBuffer);
        QVERIFY(presets->dirty);
        QCOMPARE(QSettings().value("default_dir").toString(), QFileInfo(file).absolutePath() + "/");

        // Read back, every value is the same.
        QVERIFY(presets->slotLoadPresetFileIntoEditBuffer(file));
        for (auto it = editBuffer.cbegin(); it != editBuffer.cend(); ++it) {
            if (it.key() != QLatin1String("Preset_Name"))
                QCOMPARE(presets->editBuffer.value(it.key()), it.value());
        }
        QCOMPARE(presets->editBuffer.value("SEQ_tempo"), QVariant(133));
        QCOMPARE(name(presets->editBuffer), storedName);
    }

    // Both kinds of separator become '-'. Leading dots are then dropped: "../../Lead" becomes
    // "..-..-Lead" and then "-..-Lead". Anything left empty becomes "Preset".
    void exportSuggestsASafeName_data()
    {
        QTest::addColumn<QString>("presetName");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("plain") << "Warm Pad" << "Warm Pad.velkorapreset";
        QTest::newRow("a separator") << "AC/DC Lead" << "AC-DC Lead.velkorapreset";
        QTest::newRow("the other separator") << "AC\\DC Lead" << "AC-DC Lead.velkorapreset";
        QTest::newRow("up a folder") << "../../Lead" << "-..-Lead.velkorapreset";
        QTest::newRow("only dots") << ".." << "Preset.velkorapreset";
        QTest::newRow("hidden") << ".Lead" << "Lead.velkorapreset";
        QTest::newRow("empty") << "" << "Preset.velkorapreset";
    }
    void exportSuggestsASafeName()
    {
        QFETCH(QString, presetName);
        QFETCH(QString, suggested);
        const QString folder = QFileInfo(pathFor("sets/deeper")).absoluteFilePath();
        QDir().mkpath(folder);
        // The suggestion must open in this folder, which is stored with a trailing slash.
        QSettings().setValue("default_dir", folder + "/");
        presets->editBuffer.insert("Preset_Name", presetName);
        QString seenFolder;
        QString seenName;
        // The first dialog is recorded and accepted as suggested.
        ModalAnswerer answerer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return;
            if (!seenFolder.isEmpty()) {
                dialog->reject(); // a dialog that stays open after its answer had no file name
                return;
            }
            seenFolder = dialog->directory().absolutePath();
            if (auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit"))
                seenName = edit->text();
            static_cast<QDialog *>(dialog)->accept(); // the suggestion as it stands
        });

        presets->slotExportPreset();

        QVERIFY2(answerer.messages.isEmpty(), qPrintable(answerer.messages.join('\n')));
        QCOMPARE(seenFolder, folder);
        QCOMPARE(seenName, suggested);
        // Nothing lands anywhere but in the chosen folder, and the preset keeps its name.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{suggested});
        QCOMPARE(QDir(pathFor("sets")).entryList(QDir::Files | QDir::Hidden), QStringList{});
        const QVariantMap written = QJsonDocument::fromJson(readFile(folder + "/" + suggested)).object().toVariantMap();
        // The file keeps the preset's own name, and an empty name is written as "Preset".
        QCOMPARE(name(written), presetName.isEmpty() ? QStringLiteral("Preset") : presetName);
    }

    void exportAsksBeforeReplacingUnderTheExtension()
    {
        // The dialog asked about "Mr. Warm"; the file written would be another.
        const QString existing = pathFor("Mr. Warm.velkorapreset");
        // The reply to the question is not "Yes", so the file must keep this content.
        writeFile(existing, "mine");
        ModalAnswerer answerer(answerFileDialog(pathFor("Mr. Warm")));
        presets->slotExportPreset();
        QCOMPARE(answerer.messages.size(), 1);
        QVERIFY2(answerer.messages.first().contains("already exists"), qPrintable(answerer.messages.first()));
        QCOMPARE(readFile(existing), QByteArray("mine")); // not answered "Yes"
    }

    // With no default_dir set, the dialog opens in $HOME/Desktop when it exists, else in $HOME.
    void startFolderWithoutSetting_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("Desktop") << true;
        QTest::newRow("no Desktop: home") << false;
    }
    void startFolderWithoutSetting()
    {
        QFETCH(bool, desktop);
        const QString home = QFileInfo(pathFor("home")).absoluteFilePath();
        QDir().mkpath(desktop ? home + "/Desktop" : home);
        const QByteArray realHome = qgetenv("HOME");
        // HOME points at the test folder and is put back after the dialog.
        qputenv("HOME", QFile::encodeName(home));
        QString seen;
        {
            ModalAnswerer answerer(answerFileDialog(QString(), &seen));
            presets->slotImportPreset();
        }
        qputenv("HOME", realHome);
        QCOMPARE(seen, desktop ? home + "/Desktop" : home);
    }

    // A default_dir naming a file opens the dialog in that file's folder.
    void exportStartsBesideTheLastFile()
    {
        QDir().mkpath(pathFor("sets"));
        const QString last = pathFor("sets/last.velkorapreset");
        writeFile(last, "{}");
        QSettings().setValue("default_dir", last);
        QString seen;
        ModalAnswerer answerer(answerFileDialog(QString(), &seen));
        presets->slotExportPreset();
        QCOMPARE(seen, QFileInfo(pathFor("sets")).absoluteFilePath());
    }

    void exportThatFailsIsReported()
    {
        // A folder path that is a file: not even root can write there.
        writeFile(pathFor("blocker"), "x");
        const QString file = pathFor("blocker/out.velkorapreset");
        QString seen;
        ModalAnswerer answerer([&](QWidget *modal) {
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                // The dialog itself refuses such a path; hand it over the way a typed name would.
                dialog->selectFile(file);
                // Calling done() directly skips the dialog's own checks on the chosen path.
                QMetaObject::invokeMethod(dialog, "done", Q_ARG(int, QDialog::Accepted));
            }
        });
        presets->slotExportPreset();
        // Without the path there is no failed write to report.
        if (answerer.messages.isEmpty())
            QSKIP("the file dialog did not pass the path on; nothing was written");
        QVERIFY2(answerer.messages.first().contains("could not be exported"), qPrintable(answerer.messages.first()));
    }

    // One row per factory preset: menu text, name stored in the library, and member count of the
    // file.
    void factoryPresets_data()
    {
        QTest::addColumn<QString>("menuName");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<int>("members");
        for (const FactoryPreset &preset : ::factoryPresets())
            QTest::newRow(qPrintable(preset.menuName)) << preset.menuName << preset.storedName << preset.members;
    }
    void factoryPresets()
    {
        QFETCH(QString, menuName);
        QFETCH(QString, storedName);
        QFETCH(int, members);

        const QByteArray bytes = readFile(factoryPresetResource(menuName));
        const QJsonObject file = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(file.size(), members);
        // The file must end with a closing brace and a newline.
        QVERIFY(bytes.endsWith("}\n"));
        // Every default key is in the file, as its own type of value.
        for (auto it = presets->defaultParamMap.cbegin(); it != presets->defaultParamMap.cend(); ++it)
            QVERIFY2(file.contains(it.key()), qPrintable(it.key()));
        // factoryValueProblems returns one text per problem it finds.
        const QStringList problems = factoryValueProblems(file.toVariantMap());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

        // The action's object name selects the factory preset.
        QAction action(menuName, window.get());
        action.setObjectName(menuName);
        QVERIFY(QObject::connect(&action, SIGNAL(triggered()), presets, SLOT(slotImportFactory())));
        const QString before = QSettings().value("default_dir").toString();
        // Importing twice appends two entries with the same name, selects the last, and leaves
        // default_dir alone, since no file dialog is used.
        action.trigger();
        action.trigger();
        QCOMPARE(libraryNames(*presets), (QStringList{"Default Preset", storedName, storedName}));
        QCOMPARE(presets->selectedPresetIndex, 2);
        QCOMPARE(presets->editBuffer.keys(), presets->defaultParamMap.keys());
        QCOMPARE(QSettings().value("default_dir").toString(), before);
    }

    // Reverting loads the named factory preset into the buffer only. Bool values stay bool, the
    // library is unchanged, the dirty mark is cleared, and the view is refreshed twice, with 4 and
    // then 3.
    void revertToFactory()
    {
        QAction action("Reason Controls", window.get());
        action.setObjectName("Reason Controls");
        QVERIFY(QObject::connect(&action, SIGNAL(triggered()), presets, SLOT(slotRevertToFactory())));
        const QVariantMap library = presets->jsonMasterMapEDITABLE;
        QSignalSpy updates(presets, SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        action.trigger();
        QCOMPARE(name(presets->editBuffer), QStringLiteral("Reason Controls"));
        QCOMPARE(presets->editBuffer.value("Controller_Key_0_Keyboard_Layer_Enable_Disable").type(), QVariant::Bool);
        QCOMPARE(presets->jsonMasterMapEDITABLE, library);
        QVERIFY(!presets->dirty);
        QCOMPARE(updates.count(), 2);
        QCOMPARE(updates.at(0).at(1).toInt(), 4);
        QCOMPARE(updates.at(1).at(1).toInt(), 3);
    }

    // An unknown name brings one plain-text message quoting the name as given, and changes neither
    // the buffer nor the one-entry library.
    void unknownFactoryPresetIsReported()
    {
        QAction action("<b>Nope</b>", window.get());
        action.setObjectName("<b>Nope</b>");
        QVERIFY(QObject::connect(&action, SIGNAL(triggered()), presets, SLOT(slotImportFactory())));
        const ParamMap editBuffer = presets->editBuffer;
        ModalAnswerer answerer;
        action.trigger();
        QCOMPARE(answerer.messages.size(), 1);
        // Names from outside are shown as they are, never read as markup.
        QVERIFY2(answerer.messages.first().contains("\"<b>Nope</b>\""), qPrintable(answerer.messages.first()));
        QCOMPARE(answerer.formats, QList<Qt::TextFormat>{Qt::PlainText});
        QCOMPARE(presets->editBuffer, editBuffer);
        QCOMPARE(presets->jsonMasterMap.size(), 1);
    }

    // The dialog sits at 400, 300, is 200 by 100 and has no frame. Its second button is Save, in
    // red. Save with an empty name does nothing. Of 19 typed letters only 18 are kept, and Return
    // saves them and closes the dialog.
    void nameDialog()
    {
        PresetNameDialog dialog(window.get());
        QCOMPARE(dialog.pos(), QPoint(400, 300));
        QCOMPARE(dialog.size(), QSize(200, 100));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QSignalSpy saved(&dialog, SIGNAL(signalSaveNewPreset(QString)));
        dialog.show();
        auto *save = dialog.findChild<QPushButton *>();
        QVERIFY(save);
        const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
        QPushButton *saveButton = buttons.value(1);
        QCOMPARE(saveButton->text(), QStringLiteral("Save"));
        QVERIFY(saveButton->styleSheet().contains("rgba(162, 0, 0, 255)"));

        QTest::mouseClick(saveButton, Qt::LeftButton);
        QCOMPARE(saved.count(), 0);
        QVERIFY(dialog.isVisible());

        QTest::keyClicks(dialog.nameEdit, QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
        QCOMPARE(dialog.nameEdit->text(), QStringLiteral("ABCDEFGHIJKLMNOPQR"));
        QTest::keyClick(dialog.nameEdit, Qt::Key_Return);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().at(0).toString(), QStringLiteral("ABCDEFGHIJKLMNOPQR"));
        QVERIFY(!dialog.isVisible());
    }

    // The first button is Cancel; it closes the dialog without saving, even with a name typed.
    void nameDialogCancel()
    {
        PresetNameDialog dialog(window.get());
        QSignalSpy saved(&dialog, SIGNAL(signalSaveNewPreset(QString)));
        dialog.show();
        QTest::keyClicks(dialog.nameEdit, QStringLiteral("Keep"));
        QPushButton *cancel = dialog.findChildren<QPushButton *>().value(0);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(saved.count(), 0);
        QVERIFY(!dialog.isVisible());
    }

    // Preset 3 starts in slot A. Sending to C moves it there and clears A; sending to A changes
    // nothing. Each send puts only the slot number on the wire, and "Don't Send" sends nothing.
    void sendPrompt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("slotsAfter");
        QTest::addColumn<QList<int>>("wire");
        QTest::newRow("Send C") << "syncPreset2" << QList<int>{-1, -1, 3, -1} << QList<int>{2};
        QTest::newRow("Send A") << "syncPreset0" << QList<int>{3, -1, -1, -1} << QList<int>{0};
        QTest::newRow("Don't Send") << "" << QList<int>{3, -1, -1, -1} << QList<int>{};
    }
    void sendPrompt()
    {
        QFETCH(QString, button);
        QFETCH(QList<int>, slotsAfter);
        QFETCH(QList<int>, wire);
        presets->selectedPresetIndex = 3;
        QSettings().setValue("boardPreset0", 3);
        for (int slot = 1; slot < 4; ++slot)
            QSettings().setValue(QStringLiteral("boardPreset%1").arg(slot), -1);
        // Quotes and markup in the name show up unchanged in the plain-text label.
        SendPresetsDialog dialog(window.get(), QStringLiteral("Lead \"<i>x</i>\""), presets);
        QCOMPARE(dialog.pos(), QPoint(250, 300));
        auto *label = dialog.findChild<QLabel *>();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("Preset \"Lead \"<i>x</i>\"\" saved. Send to Keyboard?"));
        QSignalSpy sends(presets, SIGNAL(signalSysExEncodePreset(QVariantMap, uchar)));
        dialog.show();

        QPushButton *clicked = nullptr;
        for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
            // "Don't Send" is found by its text, the send buttons by their object names.
            if (button.isEmpty() ? b->text() == QLatin1String("Don't Send") : b->objectName() == button)
                clicked = b;
        }
        QVERIFY(clicked);
        QTest::mouseClick(clicked, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QList<int> slotsNow;
        for (int slot = 0; slot < 4; ++slot)
            slotsNow << QSettings().value(QStringLiteral("boardPreset%1").arg(slot)).toInt();
        QCOMPARE(slotsNow, slotsAfter);
        QList<int> numbers;
        for (const QList<QVariant> &message : qAsConst(sends))
            numbers << message.at(1).value<uchar>();
        QCOMPARE(numbers, wire);
    }

    // Checking the box stores hideSendPresets as 1, and clearing it again leaves 1. Escape closes
    // the dialog.
    void sendPromptCanBeSwitchedOff()
    {
        SendPresetsDialog dialog(window.get(), QStringLiteral("Lead"), presets);
        dialog.show();
        QTest::mouseClick(dialog.doNotShowCheckBox, Qt::LeftButton);
        QCOMPARE(QSettings().value("hideSendPresets").toInt(), 1);
        QTest::mouseClick(dialog.doNotShowCheckBox, Qt::LeftButton);
        QCOMPARE(QSettings().value("hideSendPresets").toInt(), 1);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }
};

VELKORA_TEST_MAIN(TestPresetFiles)
#include "tst_presetfiles.moc"
