/*
 * Tests the preset library that PresetManager keeps in a per-user JSON file: how keys map to
 * positions, what defaults a preset gets, how a library file is read, completed and rewritten, and
 * what happens to a file that cannot be read whole. init starts a fresh store and cleanup drops
 * it. Most tests write a library file first and then construct a PresetManager, because the
 * constructor is where the file is read. startWith builds a manager in the state the main window
 * leaves it in, and ModalAnswerer records the messages shown while it lives. The later tests drive
 * the save, revert, load and delete slots, then check the in-memory maps, the file on disk, the
 * stored settings and the emitted signals.
 */
#include "presetjson.h"
#include "presetmanager.h"
#include "presettestsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// QSignalSpy stores signal arguments as QVariants, so it can record
// signalCallUnsavedChangesDialog's item pointer only if that pointer type is a known metatype;
// initTestCase also registers it at run time.
Q_DECLARE_METATYPE(QListWidgetItem *)

namespace {

// A preset that holds only its name. The tests rely on the manager to fill every other parameter
// from its defaults when it reads the file.
QVariantMap named(const QString &name) { return {{QStringLiteral("Preset_Name"), name}}; }

// Position i holds a preset named "P<i>" under libraryKey(i). With count 0 the result is an empty
// map.
QVariantMap libraryOf(int count)
{
    QVariantMap library;
    for (int i = 0; i < count; ++i)
        library.insert(PresetManager::libraryKey(i), named(QStringLiteral("P%1").arg(i)));
    return library;
}

// Uses Qt's default indented form. The tests compare the maps the manager reads rather than these
// bytes, except where the raw bytes are expected to be kept aside unchanged.
QByteArray json(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson();
}

// A missing or unparsable file gives an empty map, because fromJson then returns a null document
// whose object is empty.
QVariantMap fileLibrary(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object().toVariantMap();
}

// Walks positions 0 to size-1 through libraryKey instead of the map's own key order. QVariantMap
// sorts keys as text, so "Preset_1000" would come before "Preset_101". Every member counts towards
// size, so a member that sits at no position leaves an empty name at the end.
QStringList namesInOrder(const QVariantMap &library)
{
    QStringList names;
    for (int i = 0; i < library.size(); ++i)
        names << library.value(PresetManager::libraryKey(i)).toMap().value(QStringLiteral("Preset_Name")).toString();
    return names;
}

// Gives an empty string when the preset has no name.
QString name(const QVariantMap &preset) { return preset.value(QStringLiteral("Preset_Name")).toString(); }

// Reads the stored boardPreset<slot> setting. An unset slot reads as 0.
int boardPreset(int slot) { return QSettings().value(QStringLiteral("boardPreset%1").arg(slot)).toInt(); }

} // namespace

// Test cases for the preset library. store, the temporary per-user folder with its library path,
// comes from PresetStoreTestCase and is replaced for each test.
class TestPresetLibrary : public PresetStoreTestCase
{
    Q_OBJECT

private:
    // The original lies beside the library, unchanged, and the one message names it.
    void keptAsideAndNamed(const QByteArray &content, const ModalAnswerer &answerer)
    {
        // The folder of the library file is where a copy kept aside must appear.
        const QDir folder = QFileInfo(store->libraryPath()).dir();
        // The wildcard accepts any suffix after "unreadable-", so the count of one also proves
        // that no second copy was made.
        const QStringList aside = folder.entryList({"Velkora.json.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The kept copy must match the original byte for byte, not merely parse to the same map.
        QCOMPARE(readFile(folder.filePath(aside.first())), content);
        // One message only: keeping the file aside and explaining it must not show a second modal.
        QCOMPARE(answerer.messages.size(), 1);
        // The message must name the copy's actual file name, so the user can find it.
        QVERIFY2(answerer.messages.first().contains(aside.first()), qPrintable(answerer.messages.first()));
    }
    // A preset library on a library file of these presets, as the main
    // window leaves it after start-up: one preset selected and highlighted.
    std::unique_ptr<PresetManager> startWith(const QVariantMap &library, int selected = 0)
    {
        // The file is written before the manager exists, because construction is when it is read.
        writeFile(store->libraryPath(), json(library));
        auto presets = std::make_unique<PresetManager>();
        // Selection and highlight are set by hand, as the main window would leave them. The
        // constructor's own choice is covered in restoredSelection.
        presets->selectedPresetIndex = selected;
        presets->highlightedPresetIndex = selected;
        // The edit buffer starts as the working copy's version of the selected preset, so a later
        // edit and the library agree until one of them changes.
        presets->editBuffer = presets->jsonMasterMapEDITABLE.value(PresetManager::libraryKey(selected)).toMap();
        return presets;
    }

private slots:
    // Registers the item pointer type at run time as well, which QSignalSpy needs before it can
    // record that argument.
    void initTestCase() { qRegisterMetaType<QListWidgetItem *>(); }
    // Each test gets a store of its own, so a library file or setting left by one test cannot
    // reach the next.
    void init() { startStore(); }
    void cleanup() { store.reset(); }

    // Keys pad the position to three digits and simply grow past 999. libraryKeys checks both
    // directions, so libraryIndex must invert libraryKey on every row.
    void libraryKeys_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("key");
        QTest::newRow("0") << 0 << "Preset_000";
        QTest::newRow("9") << 9 << "Preset_009";
        QTest::newRow("10") << 10 << "Preset_010";
        QTest::newRow("99") << 99 << "Preset_099";
        QTest::newRow("100") << 100 << "Preset_100";
        QTest::newRow("999") << 999 << "Preset_999";
        QTest::newRow("1000") << 1000 << "Preset_1000";
    }
    void libraryKeys()
    {
        QFETCH(int, position);
        QFETCH(QString, key);
        QCOMPARE(PresetManager::libraryKey(position), key);
        QCOMPARE(PresetManager::libraryIndex(key), position);
    }

    // Only the exact form libraryKey produces maps back to a position. Over-padding
    // ("Preset_0100"), missing padding ("Preset_1", "Preset_01"), lower case, a trailing space and
    // an unrelated name all give -1.
    void foreignKeysHaveNoPosition()
    {
        for (const char *key : {"Preset_0100", "Preset_1", "Preset_01", "preset_000", "Preset_000 ", "Foo"})
            QCOMPARE(PresetManager::libraryIndex(QLatin1String(key)), -1);
    }

    // Each row pins one entry of defaultParamMap, with its value type: text values such as the
    // track channels and the clock settings must stay text.
    void defaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("name") << "Preset_Name" << QVariant("Default Preset");
        QTest::newRow("record length") << "Preset_Struct_is_V2" << QVariant(36);
        QTest::newRow("key 0 note") << "Controller_Key_0_Note_Number" << QVariant(60);
        QTest::newRow("key 24 note") << "Controller_Key_24_Note_Number" << QVariant(84);
        QTest::newRow("key 24 pressure cc") << "Controller_Key_24_Pressure_Control_Number" << QVariant(108);
        QTest::newRow("key 24 tilt cc") << "Controller_Key_24_Tilt_Control_Number" << QVariant(109);
        QTest::newRow("program change D") << "Keyboard_Global_Program_Change_D" << QVariant(-1);
        QTest::newRow("key velocity") << "Controller_Key_7_Note_Velocity" << QVariant(-1);
        QTest::newRow("bend pad velocity") << "Controller_Bend_Pad_00_Note_Velocity" << QVariant(-1);
        // The track channels are the texts their combos hold.
        QTest::newRow("track 1 channel") << "SEQ_track_1_midi_ch" << QVariant("ch. 1");
        QTest::newRow("track 2 channel") << "SEQ_track_2_midi_ch" << QVariant("ch. 2");
        QTest::newRow("track 3 channel") << "SEQ_track_3_midi_ch" << QVariant("ch. 3");
        // 1.0 on the widgets, inside their ranges.
        QTest::newRow("pressure sensitivity") << "Keyboard_Global_Pressure_Sensitivity" << QVariant(100);
        QTest::newRow("bend pad sensitivity") << "Keyboard_Global_Bend_Pad_Sensitivity" << QVariant(100);
        QTest::newRow("clock 3 mode") << "Keyboard_Global_CV_Clock_3_Mode" << QVariant("AND");
        QTest::newRow("clock divide") << "SEQ_CV_Clock_Divide" << QVariant("1");
        QTest::newRow("gate source") << "CV_Out_Gate_MIDI_Input_Device" << QVariant("Off");
        QTest::newRow("cv in 2 cc") << "CV_In_CV_2_CC_Number" << QVariant(127);
    }
    // Constructing a manager on an empty store also writes a first library file. Only the defaults
    // are looked at here.
    void defaults()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        PresetManager presets;
        QCOMPARE(presets.defaultParamMap.value(key), value);
    }

    // The totals catch any default that is added, removed, or switched between a number and a
    // text, even where no single row in defaults would notice.
    void defaultMapShape()
    {
        PresetManager presets;
        QCOMPARE(presets.defaultParamMap.size(), 538);
        int texts = 0;
        // qAsConst keeps the range loop from detaching the map.
        for (const QVariant &value : qAsConst(presets.defaultParamMap))
            texts += value.type() == QVariant::String ? 1 : 0;
        QCOMPARE(texts, 100);
        QCOMPARE(presets.specialParamNames.size(), 63);
        QCOMPARE(presets.specialParamNames.first(), QStringLiteral("Globals_Gain"));
        QCOMPARE(presets.specialParamNames.last(), QStringLiteral("Globals_Tilt_Sensitivity"));
        // None of these names is a default parameter, yet one of them is checked next as a special
        // parameter name, so specialParamNames is not a subset of defaultParamMap.
        for (const char *absent : {"Controller_Key_25_Channel", "CV_Out_Gate_Gain", "Keyboard_Velocity_Source",
                                   "Controller_Bend_Pad_00_Toggle_On_Off"})
            QVERIFY2(!presets.defaultParamMap.contains(QLatin1String(absent)), absent);
        QVERIFY(presets.specialParamNames.contains(QStringLiteral("Controller_Key_25_Channel")));
    }

    // With neither the library file nor its folder present, construction creates both and writes a
    // library with one default preset under Preset_000. The saved map and the working copy both
    // equal the file. Position 0 is selected but nothing is highlighted, and every flag starts
    // cleared.
    void firstStart()
    {
        // The per-user data folder, here inside the test's own temporary folder.
        QCOMPARE(PresetManager::libraryFilePath(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/presets/Velkora.json");
        QVERIFY2(PresetManager::libraryFilePath().startsWith(store->path() + "/"),
                 qPrintable(PresetManager::libraryFilePath()));
        // Both the file and its folder must be absent, so the test proves that the manager creates
        // the folder itself.
        QVERIFY(!QFile::exists(store->libraryPath()));
        QVERIFY(!QFileInfo::exists(QFileInfo(store->libraryPath()).absolutePath()));
        PresetManager presets;
        const QVariantMap onDisk = fileLibrary(store->libraryPath());
        QCOMPARE(onDisk.keys(), QStringList{QStringLiteral("Preset_000")});
        QCOMPARE(onDisk.value(QStringLiteral("Preset_000")).toMap(), presets.defaultParamMap);
        QCOMPARE(presets.jsonMasterMap, onDisk);
        QCOMPARE(presets.jsonMasterMapEDITABLE, onDisk);
        QCOMPARE(presets.selectedPresetIndex, 0);
        QCOMPARE(presets.highlightedPresetIndex, -1);
        QCOMPARE(presets.editBuffer, presets.defaultParamMap);
        QCOMPARE(presets.selections, QStringList{QStringLiteral("Key_Highlight_0")});
        QVERIFY(!presets.dirty && !presets.JSONLoading && !presets.syncFlag && !presets.presetReceivedFlag
                && !presets.multiSelect && !presets.controllerPaneLoading);
        // Written as the editor writes JSON: indented, keys in order, a final line feed.
        const QByteArray bytes = readFile(store->libraryPath());
        // QJsonDocument's indented form uses four spaces per level, and the prefix fixes that
        // together with the first key of the default preset.
        QVERIFY(bytes.startsWith("{\n    \"Preset_000\": {\n        \"CV_Gate_Articulation\": 1,\n"));
        QVERIFY(bytes.endsWith("}\n"));
    }

    // Each row is a file the manager reads without losing anything, and names lists the presets
    // expected at positions 0, 1, ... afterwards. Gaps are closed in numeric key order
    // ("Preset_100" before "Preset_1000"). A member that is not a preset key, even an empty key,
    // becomes a preset after the others. An empty object or an empty file gives one default
    // preset.
    void completion_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("missing keys") << json({{"Preset_000", named("A")}, {"Preset_001", named("B")}})
                                      << QStringList{"A", "B"};
        QTest::newRow("gap closed in order") << json({{"Preset_000", named("A")}, {"Preset_002", named("C")}})
                                             << QStringList{"A", "C"};
        QTest::newRow("no first preset") << json({{"Preset_001", named("B")}}) << QStringList{"B"};
        QTest::newRow("past 999 by number")
            << json({{"Preset_1000", named("thousand")}, {"Preset_100", named("hundred")}, {"Preset_000", named("zero")}})
            << QStringList{"zero", "hundred", "thousand"};
        QTest::newRow("other members after") << json({{"Zed", named("Z")}, {"Preset_000", named("A")}})
                                             << QStringList{"A", "Z"};
        QTest::newRow("empty key") << json({{"", named("E")}, {"Preset_000", named("A")}}) << QStringList{"A", "E"};
        QTest::newRow("empty object") << QByteArray("{}") << QStringList{"Default Preset"};
        QTest::newRow("empty file") << QByteArray() << QStringList{"Default Preset"};
    }
    // A row here must load silently, fill every preset with the defaults, and write the completed
    // library back to the file.
    void completion()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        writeFile(store->libraryPath(), content);
        ModalAnswerer answerer;
        PresetManager presets;
        // The joined messages are printed on failure, so any unexpected modal shows its text.
        QVERIFY2(answerer.messages.isEmpty(), qPrintable(answerer.messages.join('\n')));
        QCOMPARE(namesInOrder(presets.jsonMasterMapEDITABLE), names);
        QCOMPARE(presets.jsonMasterMapEDITABLE.size(), names.size());
        // Every preset must carry every default value except its name; a preset named only "A"
        // ends up with the full default set.
        for (const QVariant &entry : qAsConst(presets.jsonMasterMapEDITABLE)) {
            const QVariantMap preset = entry.toMap();
            for (auto it = presets.defaultParamMap.cbegin(); it != presets.defaultParamMap.cend(); ++it) {
                if (it.key() != QLatin1String("Preset_Name"))
                    QCOMPARE(preset.value(it.key()), it.value());
            }
        }
        QCOMPARE(presets.jsonMasterMap, presets.jsonMasterMapEDITABLE);
        // The completed library is written back, so the file already holds what the manager holds.
        QCOMPARE(fileLibrary(store->libraryPath()), presets.jsonMasterMap);
    }

    // Completion adds the defaults but keeps unknown keys: 538 defaults plus the extra key give
    // 539 entries.
    void keysBeyondTheDefaultsSurvive()
    {
        QVariantMap preset = named("A");
        preset.insert("SEQ_track_1_chain_x", 44);
        writeFile(store->libraryPath(), json({{"Preset_000", preset}}));
        PresetManager presets;
        const QVariantMap onDisk = fileLibrary(store->libraryPath()).value("Preset_000").toMap();
        QCOMPARE(onDisk.size(), 539);
        QCOMPARE(onDisk.value("SEQ_track_1_chain_x"), QVariant(44));
    }

    // A library that already needs no completion is written in compact form. Its bytes must
    // survive unchanged, which shows the manager does not rewrite a complete file even though it
    // writes indented JSON itself.
    void completeLibraryIsLeftAsItIs()
    {
        PresetManager first;
        // first.jsonMasterMap is the one-default-preset library that its construction wrote. A
        // second default preset is added to it.
        QVariantMap library = first.jsonMasterMap;
        library.insert("Preset_001", first.defaultParamMap);
        const QByteArray compact = QJsonDocument(QJsonObject::fromVariantMap(library)).toJson(QJsonDocument::Compact);
        writeFile(store->libraryPath(), compact);
        PresetManager presets;
        QCOMPARE(presets.jsonMasterMap.size(), 2);
        QCOMPARE(readFile(store->libraryPath()), compact);
    }

    // PresetJson::indented must give exactly the bytes of QJsonDocument's indented output. The
    // sample covers quotes, backslashes, markup, tabs, a control character, UTF-8 text, whole and
    // fractional doubles, a 64-bit integer, booleans and an empty string, both as one preset and
    // nested inside a library.
    void writtenAsTheFrameworkWritesJson()
    {
        const QVariantMap preset{{"Preset_Name", QString::fromUtf8("Qu\"ote\\ <b>\t\x01 Gr\xc3\xbc\xc3\x9f" "e")},
                                 {"Globals_Gain", 125.0},
                                 {"Keyboard_Velocity_Gain", -254.0},
                                 {"Keyboard_CC_00_Offset", 1.5},
                                 {"SEQ_tempo", 126},
                                 {"Program", qlonglong(-1)},
                                 {"Controller_Key_0_Keyboard_Layer_Enable_Disable", false},
                                 {"Controller_Key_1_Keyboard_Layer_Enable_Disable", true},
                                 {"Empty", QString()}};
        const QVariantMap library{{"Preset_000", preset}, {"Preset_001", QVariantMap{{"Preset_Name", "B"}}}};
        for (const QVariantMap &map : {preset, library}) {
            const QByteArray expected = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented);
            QCOMPARE(PresetJson::indented(map), expected);
        }
    }

    // Rows that a JSON parser rejects, or reads as something other than an object: plain text, a
    // library cut off at 60 bytes, an object cut off after a repeated key, a top-level array and a
    // bare number.
    void unreadableFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("Velkora presets, hand-made");
        QTest::newRow("cut short") << json(libraryOf(2)).left(60);
        QTest::newRow("cut short after a key twice") << QByteArray("{\"Preset_000\": {}, \"Preset_000\": {\"Pre");
        QTest::newRow("array") << QByteArray("[{\"Preset_Name\": \"A\"}]");
        QTest::newRow("bare number") << QByteArray("42");
    }
    // The unreadable bytes must be kept aside unchanged before a fresh one-preset library is
    // written under the library's own name.
    void unreadableFileIsKept()
    {
        QFETCH(QByteArray, content);
        writeFile(store->libraryPath(), content);
        ModalAnswerer answerer;
        PresetManager presets;

        keptAsideAndNamed(content, answerer);
        // A failed QCOMPARE inside keptAsideAndNamed only returns from the helper, so the test
        // stops here by hand.
        if (QTest::currentTestFailed())
            return;
        // A fresh library goes on beside it.
        QCOMPARE(namesInOrder(fileLibrary(store->libraryPath())), QStringList{"Default Preset"});
        QCOMPARE(presets.jsonMasterMapEDITABLE.size(), 1);
    }

    // Files that parse, but whose members the library cannot keep as presets: a single preset's
    // parameters at the top level, a note beside the presets, a number, a text, an array or null
    // under a preset key, and repeated keys. members lists the names the message must quote. With
    // repeats the last value wins (B2), and the escaped key reads as Preset_000 once unescaped, so
    // A2 replaces A.
    void membersThatWouldBeLostAreKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("members"); // named in the message
        QTest::newRow("a preset file in the library's place")
            << json({{"Preset_Name", "Lead"}, {"SEQ_tempo", 140}, {"Controller_Key_0_Note_Number", 48}})
            << QStringList{"Default Preset"} << QStringList{"Preset_Name", "SEQ_tempo"};
        QTest::newRow("a note beside the presets")
            << json({{"Preset_000", named("A")}, {"Preset_001", named("B")}, {"version", 2}})
            << QStringList{"A", "B"} << QStringList{"version"};
        const QByteArray a = R"("Preset_000": {"Preset_Name": "A"})";
        const QByteArray c = R"("Preset_002": {"Preset_Name": "C"})";
        QTest::newRow("a number under a preset key")
            << "{" + a + R"(, "Preset_020": 5, )" + c + "}" << QStringList{"A", "C"} << QStringList{"Preset_020"};
        QTest::newRow("a text under a preset key")
            << "{" + a + R"(, "Preset_001": "Lead", )" + c + "}" << QStringList{"A", "C"} << QStringList{"Preset_001"};
        QTest::newRow("an array holding a preset")
            << "{" + a + R"(, "Preset_001": [{"Preset_Name": "B"}], )" + c + "}" << QStringList{"A", "C"}
            << QStringList{"Preset_001"};
        QTest::newRow("null under a preset key")
            << "{" + a + R"(, "Preset_001": null, )" + c + "}" << QStringList{"A", "C"} << QStringList{"Preset_001"};
        QTest::newRow("a key twice")
            << "{" + a + R"(, "Preset_001": {"Preset_Name": "B"}, "Preset_001": {"Preset_Name": "B2"}, )" + c + "}"
            << QStringList{"A", "B2", "C"} << QStringList{"Preset_001"};
        QTest::newRow("a key twice, once escaped")
            << "{" + a + ", \"Preset\\u005f000\": {\"Preset_Name\": \"A2\"}, " + c + "}" << QStringList{"A2", "C"}
            << QStringList{"Preset_000"};
        QTest::newRow("twice and not a preset")
            << "{" + a + R"(, "Preset_003": [], "Preset_003": {"Preset_Name": "D"}, "Preset_004": true})"
            << QStringList{"A", "D"} << QStringList{"Preset_003", "Preset_004"};
    }
    // The original is kept aside, the presets that could be read stay in key order, and the
    // rewritten file holds exactly what the manager holds.
    void membersThatWouldBeLostAreKept()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QFETCH(QStringList, members);
        writeFile(store->libraryPath(), content);
        ModalAnswerer answerer;
        PresetManager presets;

        keptAsideAndNamed(content, answerer);
        if (QTest::currentTestFailed())
            return;
        // Each member is looked for in quotes, so a name that only occurs inside a longer word
        // does not count.
        for (const QString &member : members)
            QVERIFY2(answerer.messages.first().contains('"' + member + '"'), qPrintable(answerer.messages.first()));
        QCOMPARE(namesInOrder(presets.jsonMasterMapEDITABLE), names);
        QCOMPARE(presets.jsonMasterMapEDITABLE.size(), names.size());
        QCOMPARE(fileLibrary(store->libraryPath()), presets.jsonMasterMap);
    }

    // Only names repeated at the top level of an object count: the nested "a" twice in "none" does
    // not. Braces and escaped quotes inside strings must not mislead the scan. Each repeated name
    // is listed once, in the order its repeat appears ("b" before "a"), and the empty name counts
    // like any other. A top-level array has no members, so it gives nothing.
    void repeatedMembers_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("repeated");
        QTest::newRow("none") << QByteArray(R"({"a": 1, "b": {"a": 2, "a": 3}})") << QStringList{};
        QTest::newRow("values of every kind")
            << QByteArray(" { \"a\" : [1, {\"x\": \"}\"}], \"b\": \"a\\\"}\", \"c\": -1.5e3, \"b\": null, "
                          "\"d\": true, \"a\": {} } ")
            << QStringList{"b", "a"};
        QTest::newRow("thrice, named once") << QByteArray(R"({"k": 1, "k": 2, "k": 3})") << QStringList{"k"};
        QTest::newRow("the empty name") << QByteArray(R"({"": 1, "": 2})") << QStringList{""};
        QTest::newRow("not an object") << QByteArray(R"(["a", "a"])") << QStringList{};
    }
    // lastOfEachMember must leave no repeated name. It must return the bytes unchanged when
    // nothing repeats, and otherwise still be JSON that parses.
    void repeatedMembers()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, repeated);
        QCOMPARE(PresetJson::repeatedMembers(content), repeated);
        // What a parser keeps of it, without a name twice.
        const QByteArray last = PresetJson::lastOfEachMember(content);
        QVERIFY(PresetJson::repeatedMembers(last).isEmpty());
        if (repeated.isEmpty())
            QCOMPARE(last, content);
        else
            QVERIFY(!QJsonDocument::fromJson(last).isNull());
    }

    // With a folder where the file should be, the library cannot be read or replaced. The manager
    // shows one message, holds no presets, selects and highlights nothing, stores -1 as the
    // selection and leaves the defaults in the edit buffer.
    void unreadableLibraryIsNeverOverwritten()
    {
        // A folder where the file should be cannot be read nor replaced.
        QDir().mkpath(store->libraryPath());
        writeFile(store->libraryPath() + "/keep.txt", "mine");
        ModalAnswerer answerer;
        PresetManager presets;
        QCOMPARE(answerer.messages.size(), 1);
        QVERIFY(presets.jsonMasterMap.isEmpty() && presets.jsonMasterMapEDITABLE.isEmpty());
        QCOMPARE(presets.selectedPresetIndex, -1);
        QCOMPARE(presets.highlightedPresetIndex, -1);
        QCOMPARE(QSettings().value("selectedPreset").toInt(), -1);
        QCOMPARE(presets.editBuffer, presets.defaultParamMap);

        presets.dirty = true;
        // A save into that state is refused with a second message. The edits stay marked and the
        // folder's contents are untouched.
        QVERIFY(!presets.slotSaveEditBufferToLibrary("New"));
        QCOMPARE(answerer.messages.size(), 2);
        QVERIFY(presets.dirty);
        QVERIFY(presets.jsonMasterMapEDITABLE.isEmpty());
        QCOMPARE(readFile(store->libraryPath() + "/keep.txt"), QByteArray("mine"));
    }

    // A stored selectedPreset is used only when it names an existing position. Past the end,
    // negative or not a number all fall back to position 0, with nothing highlighted and the
    // defaults in the edit buffer instead of P0.
    void restoredSelection_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("highlighted");
        QTest::addColumn<QString>("editBufferName");
        QTest::newRow("none") << QVariant() << 0 << -1 << "Default Preset";
        QTest::newRow("valid") << QVariant(2) << 2 << 2 << "P2";
        QTest::newRow("past the end") << QVariant(3) << 0 << -1 << "Default Preset";
        QTest::newRow("negative") << QVariant(-1) << 0 << -1 << "Default Preset";
        QTest::newRow("not a number") << QVariant("two") << 0 << -1 << "Default Preset";
    }
    void restoredSelection()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, selected);
        QFETCH(int, highlighted);
        QFETCH(QString, editBufferName);
        writeFile(store->libraryPath(), json(libraryOf(3)));
        if (stored.isValid())
            QSettings().setValue("selectedPreset", stored);
        PresetManager presets;
        QCOMPARE(presets.selectedPresetIndex, selected);
        QCOMPARE(presets.highlightedPresetIndex, highlighted);
        QCOMPARE(name(presets.editBuffer), editBufferName);
        // The setting reads back as the selection, so a stored 3 or -1 is replaced by 0.
        QCOMPARE(QSettings().value("selectedPreset").toInt(), selected);
    }

    // newOrOld 0 appends X after the last preset, and 1 replaces the selected preset at position
    // 1. Any other value leaves the library as it was, yet the write still succeeds and clears
    // dirty.
    void writePreset_data()
    {
        QTest::addColumn<int>("newOrOld");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("new") << 0 << QStringList{"P0", "P1", "P2", "X"};
        QTest::newRow("old") << 1 << QStringList{"P0", "X", "P2"};
        QTest::newRow("other") << 2 << QStringList{"P0", "P1", "P2"};
    }
    void writePreset()
    {
        QFETCH(int, newOrOld);
        QFETCH(QStringList, names);
        auto presets = startWith(libraryOf(3), 1);
        presets->dirty = true;
        QVERIFY(presets->slotWritePresetToJSON(named("X"), newOrOld));
        QVERIFY(!presets->dirty);
        QCOMPARE(namesInOrder(presets->jsonMasterMap), names);
        QCOMPARE(fileLibrary(store->libraryPath()), presets->jsonMasterMap);
    }

    // Removing a position moves every later preset down by one. A position past the end leaves the
    // library unchanged but still succeeds. With 1003 presets, removing position 5 renumbers
    // across the 999/1000 key boundary, so positions 997 on read P998 to P1002.
    void removeAndRenumber_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("from");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("middle of three") << 3 << 1 << 0 << QStringList{"P0", "P2"};
        QTest::newRow("no such preset") << 3 << 7 << 0 << QStringList{"P0", "P1", "P2"};
        QTest::newRow("past 999") << 1003 << 5 << 997 << QStringList{"P998", "P999", "P1000", "P1001", "P1002"};
    }
    void removeAndRenumber()
    {
        QFETCH(int, count);
        QFETCH(int, removed);
        QFETCH(int, from);
        QFETCH(QStringList, names);
        PresetManager presets;
        presets.jsonMasterMap = libraryOf(count);
        // The removal goes straight to the file, which must match the saved map afterwards.
        QVERIFY(presets.slotRemovePresetFromJSON(removed));
        const QStringList all = namesInOrder(presets.jsonMasterMap);
        QCOMPARE(all.mid(from), names);
        QCOMPARE(fileLibrary(store->libraryPath()), presets.jsonMasterMap);
    }

    // Deleting the highlighted position 998 of 1002 presets must renumber the working copy exactly
    // as the saved map, keys past Preset_999 included. Positions 997 on then read P997, P999,
    // P1000, P1001.
    void deleteKeepsWorkingCopyInStepPast999()
    {
        PresetManager presets;
        presets.jsonMasterMap = libraryOf(1002);
        presets.jsonMasterMapEDITABLE = presets.jsonMasterMap;
        presets.selectedPresetIndex = 0;
        presets.highlightedPresetIndex = 998;
        presets.slotDeletePreset();
        QCOMPARE(presets.jsonMasterMapEDITABLE, presets.jsonMasterMap);
        const QStringList names = namesInOrder(presets.jsonMasterMapEDITABLE);
        QCOMPARE(names.mid(997), (QStringList{"P997", "P999", "P1000", "P1001"}));
    }

    // Every operation that writes the library file is run once against a file that cannot be
    // written.
    void failedWriteLeavesLibraryWhole_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("save") << "save";
        QTest::newRow("save as new") << "new";
        QTest::newRow("delete") << "delete";
        QTest::newRow("save then load") << "saveThenLoad";
    }
    // After a failed write, exactly one message saying "could not be saved" is shown. The file,
    // the saved map, the working copy, the edit buffer, the selection and dirty all stay as
    // before, JSONLoading is cleared, and the library list is not updated.
    void failedWriteLeavesLibraryWhole()
    {
        QFETCH(QString, operation);
        auto presets = startWith(libraryOf(3), 1);
        QListWidget list;
        list.addItems({"P0", "P1", "P2"});
        presets->editBuffer.insert("Globals_Gain", 200);
        presets->jsonMasterMapEDITABLE.insert("Preset_001", presets->editBuffer);
        presets->dirty = true;
        const QVariantMap saved = presets->jsonMasterMap;
        const QVariantMap working = presets->jsonMasterMapEDITABLE;
        const QVariantMap editBuffer = presets->editBuffer;
        const QByteArray before = readFile(store->libraryPath());

        // The library's folder is now a file: no write can get through, not even as root.
        presets->libraryFile->setFileName(store->libraryPath() + "/Velkora.json");
        // The spy is created after the setup, so it counts only updates from the failing
        // operation.
        QSignalSpy updates(presets.get(), SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        ModalAnswerer answerer;
        if (operation == "save")
            presets->slotSaveSelectedPreset();
        else if (operation == "new")
            presets->slotSaveEditBufferToLibrary("Fresh");
        else if (operation == "delete")
            presets->slotDeletePreset();
        else
            presets->slotSaveThenLoadPreset(list.item(2));

        QCOMPARE(answerer.messages.size(), 1);
        QVERIFY2(answerer.messages.first().contains("could not be saved"), qPrintable(answerer.messages.first()));
        QCOMPARE(readFile(store->libraryPath()), before);
        QCOMPARE(presets->jsonMasterMap, saved);
        QCOMPARE(presets->jsonMasterMapEDITABLE, working);
        QCOMPARE(presets->editBuffer, editBuffer);
        QCOMPARE(presets->selectedPresetIndex, 1);
        QVERIFY(presets->dirty);
        QVERIFY(!presets->JSONLoading);
        QCOMPARE(updates.count(), 0);
    }

    // Saving the selected preset writes the working copy's version, clears dirty, emits one
    // library list update, and sends one prompt to offer the saved preset to the board, named
    // after it. Afterwards slotCheckPresetEdits reports no preset with unsaved edits.
    void saveSelected()
    {
        auto presets = startWith(libraryOf(3), 2);
        presets->jsonMasterMapEDITABLE.insert("Preset_002", named("P2 edited"));
        presets->dirty = true;
        QSignalSpy updates(presets.get(), SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        QSignalSpy prompt(presets.get(), SIGNAL(signalSendPresetsToBoardDialog(QString)));
        presets->slotSaveSelectedPreset();
        QVERIFY(!presets->dirty);
        QCOMPARE(namesInOrder(fileLibrary(store->libraryPath())), (QStringList{"P0", "P1", "P2 edited"}));
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.first().at(1).toInt(), 5);
        QCOMPARE(prompt.count(), 1);
        QCOMPARE(prompt.first().at(0).toString(), QStringLiteral("P2 edited"));
        QCOMPARE(presets->slotCheckPresetEdits(), QList<int>());
    }

    // With no preset selected, a save must ask for a name. The callback rejects whatever dialog
    // appears, and asked proves exactly one was shown. The inner block ends the answerer before
    // the revert, so only the save's modal meets that callback.
    void saveWithoutSelection()
    {
        auto presets = startWith(libraryOf(2), 0);
        presets->selectedPresetIndex = -1;
        presets->dirty = true;
        const QByteArray before = readFile(store->libraryPath());
        QSignalSpy updates(presets.get(), SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        // Edits of no library preset are saved only as a new, named one: the name cancelled
        // keeps them, marked.
        int asked = 0;
        {
            ModalAnswerer answerer([&asked](QWidget *modal) {
                ++asked;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            });
            presets->slotSaveSelectedPreset();
        }
        QCOMPARE(asked, 1);
        QVERIFY(presets->dirty);
        // Discarded, as a "Don't Save" answer discards them: nothing to go back to.
        presets->slotRevertSelectedPreset();
        QVERIFY(!presets->dirty);
        QCOMPARE(updates.count(), 0);
        QCOMPARE(readFile(store->libraryPath()), before);
    }

    // An edit of preset 1 makes slotCheckPresetEdits report [1]. Reverting copies the saved
    // version back into the edit buffer and the working copy, emits one parameter update and one
    // library update, and clears dirty.
    void revert()
    {
        auto presets = startWith(libraryOf(3), 1);
        presets->editBuffer = named("P1 edited");
        presets->jsonMasterMapEDITABLE.insert("Preset_001", presets->editBuffer);
        presets->dirty = true;
        QCOMPARE(presets->slotCheckPresetEdits(), QList<int>{1});
        QStringList order;
        QSignalSpy parameters(presets.get(), SIGNAL(signalUpdateParameterUi(QVariantMap)));
        QSignalSpy updates(presets.get(), SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        presets->slotRevertSelectedPreset();
        QCOMPARE(name(presets->editBuffer), QStringLiteral("P1"));
        QCOMPARE(presets->jsonMasterMapEDITABLE, presets->jsonMasterMap);
        QCOMPARE(parameters.count(), 1);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.first().at(1).toInt(), 5);
        QVERIFY(!presets->dirty);
        QCOMPARE(presets->slotCheckPresetEdits(), QList<int>());
    }

    // A new preset goes at position count, becomes the selection and fills the edit buffer. Two
    // library updates follow, and the first carries the library with one more preset than before.
    void saveAsNew_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("newName");
        QTest::newRow("after three") << 3 << "Fresh";
        QTest::newRow("same name as another") << 3 << "P1";
        QTest::newRow("into an emptied library") << 0 << "Fresh";
    }
    void saveAsNew()
    {
        QFETCH(int, count);
        QFETCH(QString, newName);
        // A library file with no presets would be completed into one default preset when it is
        // read (see completion's "empty object"), so the empty library is reached by deleting its
        // only preset.
        auto presets = startWith(libraryOf(qMax(count, 1)), 0);
        if (count == 0) {
            presets->highlightedPresetIndex = 0;
            presets->slotDeletePreset();
            QVERIFY(presets->jsonMasterMapEDITABLE.isEmpty());
        }
        QSignalSpy updates(presets.get(), SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        presets->dirty = true;
        QVERIFY(presets->slotSaveEditBufferToLibrary(newName));
        const QString key = PresetManager::libraryKey(count);
        QCOMPARE(name(presets->jsonMasterMap.value(key).toMap()), newName);
        QCOMPARE(presets->jsonMasterMapEDITABLE, presets->jsonMasterMap);
        QCOMPARE(fileLibrary(store->libraryPath()), presets->jsonMasterMap);
        QCOMPARE(presets->selectedPresetIndex, count);
        QCOMPARE(name(presets->editBuffer), newName);
        QVERIFY(!presets->dirty);
        QCOMPARE(updates.count(), 2);
        QCOMPARE(updates.at(0).at(1).toInt(), 1);
        QCOMPARE(updates.at(0).at(0).toMap().size(), count + 1);
        QCOMPARE(updates.at(1).at(1).toInt(), 5);
    }

    // The callback types a name into the dialog's line edit and presses Return. A modal without a
    // line edit is left alone.
    void saveAsNewThroughTheNameDialog()
    {
        auto presets = startWith(libraryOf(2), 0);
        ModalAnswerer answerer([](QWidget *modal) {
            auto *edit = modal->findChild<QLineEdit *>();
            if (!edit)
                return;
            QTest::keyClicks(edit, "Night Bass");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        presets->slotSaveNewPreset();
        QCOMPARE(namesInOrder(presets->jsonMasterMap), (QStringList{"P0", "P1", "Night Bass"}));
        QCOMPARE(presets->selectedPresetIndex, 2);
    }

    // The unsaved-changes question is asked only when the edit buffer is dirty and
    // unsavedWarningsEnabled is on.
    void load_data()
    {
        QTest::addColumn<bool>("warnings");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("asked");
        QTest::newRow("clean") << true << false << false;
        QTest::newRow("edited, warnings on") << true << true << true;
        QTest::newRow("edited, warnings off") << false << true << false;
    }
    void load()
    {
        QFETCH(bool, warnings);
        QFETCH(bool, dirty);
        QFETCH(bool, asked);
        QSettings().setValue("unsavedWarningsEnabled", warnings);
        auto presets = startWith(libraryOf(3), 0);
        presets->syncFlag = true;
        presets->editBuffer = named("P0 edited");
        presets->jsonMasterMapEDITABLE.insert("Preset_000", presets->editBuffer);
        presets->dirty = dirty;
        QListWidget list;
        list.addItems({"P0", "P1", "P2"});
        // The list's own sends after each update are dropped while the load runs.
        LibraryListStub libraryList(presets.get());
        QSignalSpy question(presets.get(), SIGNAL(signalCallUnsavedChangesDialog(QListWidgetItem *)));
        QSignalSpy sends(presets.get(), SIGNAL(signalSysExEncodePreset(QVariantMap, uchar)));
        QSignalSpy updates(presets.get(), SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));

        // Loading position 2 while P0 has edits in the working copy.
        presets->slotLoadLibraryPresetIntoEditBuffer(list.item(2));
        QCOMPARE(question.count(), asked ? 1 : 0);
        // When the question is asked, the dialog decides, so nothing changes and nothing is sent
        // yet.
        if (asked) {
            QCOMPARE(presets->selectedPresetIndex, 0);
            QCOMPARE(name(presets->editBuffer), QStringLiteral("P0 edited"));
            QVERIFY(presets->dirty);
            QCOMPARE(sends.count(), 0);
            return;
        }
        // Otherwise P2 becomes selected, P0's unsaved edits are dropped from the working copy, the
        // list is updated twice and P2 is sent once.
        QCOMPARE(presets->selectedPresetIndex, 2);
        QCOMPARE(name(presets->editBuffer), QStringLiteral("P2"));
        // The preset left behind lost its unsaved edits.
        QCOMPARE(presets->jsonMasterMapEDITABLE, presets->jsonMasterMap);
        QVERIFY(!presets->dirty && !presets->JSONLoading);
        QCOMPARE(updates.count(), 2);
        QCOMPARE(sends.count(), 1);
        QCOMPARE(name(sends.first().at(0).toMap()), QStringLiteral("P2"));
        QCOMPARE(sends.first().at(1).value<uchar>(), uchar(99));
    }

    // A null item and an item in no list both leave the selection and the edit buffer as they
    // were. Both calls still clear JSONLoading.
    void loadWithoutItem()
    {
        auto presets = startWith(libraryOf(2), 1);
        presets->JSONLoading = true;
        QListWidget list;
        QListWidgetItem orphan("orphan");
        presets->slotLoadLibraryPresetIntoEditBuffer(nullptr);
        presets->slotLoadLibraryPresetIntoEditBuffer(&orphan);
        QCOMPARE(presets->selectedPresetIndex, 1);
        QCOMPARE(name(presets->editBuffer), QStringLiteral("P1"));
        QVERIFY(!presets->JSONLoading);
    }

    // The edited P0 is saved to the file before item 1 is loaded. Unlike a plain save, this offers
    // no prompt to send presets to the board, and it clears both dirty and JSONLoading.
    void saveThenLoad()
    {
        auto presets = startWith(libraryOf(3), 0);
        presets->editBuffer = named("P0 edited");
        presets->jsonMasterMapEDITABLE.insert("Preset_000", presets->editBuffer);
        presets->dirty = true;
        presets->JSONLoading = true;
        QListWidget list;
        list.addItems({"P0", "P1", "P2"});
        QSignalSpy prompt(presets.get(), SIGNAL(signalSendPresetsToBoardDialog(QString)));
        presets->slotSaveThenLoadPreset(list.item(1));
        QCOMPARE(namesInOrder(fileLibrary(store->libraryPath())), (QStringList{"P0 edited", "P1", "P2"}));
        QCOMPARE(presets->selectedPresetIndex, 1);
        QCOMPARE(name(presets->editBuffer), QStringLiteral("P1"));
        QCOMPARE(prompt.count(), 0);
        QVERIFY(!presets->dirty && !presets->JSONLoading);
    }

    // slotsBefore holds the boardPreset setting for slots 0 to 3, each a library position or -1.
    // After the highlighted preset is deleted, a slot on it becomes -1, slots above it move down
    // by one, and slots below stay. The selection follows its preset. Deleting the selected one
    // keeps its position, now holding the next preset, or moves to the new last one; deleting the
    // only one leaves no selection.
    void deleteKeepsSelectionSlotsAndEditBufferTogether_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("highlighted");
        QTest::addColumn<QList<int>>("slotsBefore");
        QTest::addColumn<QList<int>>("slotsAfter");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QString>("editBufferAfter");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("selected one") << 4 << 1 << 1 << QList<int>{1, 2, -1, 3} << QList<int>{-1, 1, -1, 2} << 1
                                      << "P2" << QStringList{"P0", "P2", "P3"};
        QTest::newRow("selected last one") << 4 << 3 << 3 << QList<int>{3, 0, -1, -1} << QList<int>{-1, 0, -1, -1}
                                           << 2 << "P2" << QStringList{"P0", "P1", "P2"};
        QTest::newRow("another one, above") << 4 << 2 << 0 << QList<int>{2, 0, 3, 1} << QList<int>{1, -1, 2, 0}
                                            << 1 << "P2" << QStringList{"P1", "P2", "P3"};
        QTest::newRow("another one, below") << 4 << 0 << 3 << QList<int>{0, 3, 1, -1} << QList<int>{0, -1, 1, -1}
                                            << 0 << "P0" << QStringList{"P0", "P1", "P2"};
        QTest::newRow("the only one") << 1 << 0 << 0 << QList<int>{0, -1, -1, -1} << QList<int>{-1, -1, -1, -1}
                                      << -1 << "P0" << QStringList{};
    }
    void deleteKeepsSelectionSlotsAndEditBufferTogether()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(int, highlighted);
        QFETCH(QList<int>, slotsBefore);
        QFETCH(QList<int>, slotsAfter);
        QFETCH(int, selectedAfter);
        QFETCH(QString, editBufferAfter);
        QFETCH(QStringList, names);

        // The library is written before the slots are stored, and both exist before the delete.
        auto presets = startWith(libraryOf(count), selected);
        presets->highlightedPresetIndex = highlighted;
        for (int slot = 0; slot < 4; ++slot)
            QSettings().setValue(QStringLiteral("boardPreset%1").arg(slot), slotsBefore.at(slot));
        LibraryListStub list(presets.get());
        QSpinBox gain;
        gain.setObjectName("Globals_On_Thresh");
        // The spin box's object name is the parameter key that slotValueChanged is expected to
        // record the value under.
        QVERIFY(QObject::connect(&gain, SIGNAL(editingFinished()), presets.get(), SLOT(slotValueChanged())));

        presets->slotDeletePreset();
        QCOMPARE(namesInOrder(presets->jsonMasterMapEDITABLE), names);
        QCOMPARE(presets->jsonMasterMap, presets->jsonMasterMapEDITABLE);
        QCOMPARE(fileLibrary(store->libraryPath()), presets->jsonMasterMap);
        QCOMPARE(presets->selectedPresetIndex, selectedAfter);
        QCOMPARE(name(presets->editBuffer), editBufferAfter);
        QList<int> slotsNow;
        for (int slot = 0; slot < 4; ++slot)
            slotsNow << boardPreset(slot);
        QCOMPARE(slotsNow, slotsAfter);
        // LibraryListStub records the library list updates it receives; the first and last are
        // pinned.
        QCOMPARE(list.actions.first(), 0);
        QCOMPARE(list.actions.last(), 5);

        // An edit now lands in the preset the edit buffer holds, and only there.
        gain.setValue(7);
        // setValue never emits editingFinished, so the signal is emitted by hand, as leaving the
        // field would.
        emit gain.editingFinished();
        QCOMPARE(presets->jsonMasterMapEDITABLE.size(), names.size());
        // With the only preset deleted there is no selection, so only the size check above
        // applies.
        if (selectedAfter >= 0) {
            const QVariantMap edited =
                presets->jsonMasterMapEDITABLE.value(PresetManager::libraryKey(selectedAfter)).toMap();
            QCOMPARE(name(edited), editBufferAfter);
            QCOMPARE(edited.value("Globals_On_Thresh"), QVariant(7));
            // Only the selected preset now differs from the saved map, which proves that the edit
            // landed nowhere else.
            QCOMPARE(presets->slotCheckPresetEdits(), QList<int>{selectedAfter});
        }
    }

    // The highlight follows the item's row in its list, and a null item clears it to -1.
    void highlightFollowsTheList()
    {
        PresetManager presets;
        QListWidget list;
        list.addItems({"A", "B", "C"});
        presets.slotUpdateHighlightedPreset(list.item(2));
        QCOMPARE(presets.highlightedPresetIndex, 2);
        presets.slotUpdateHighlightedPreset(nullptr);
        QCOMPARE(presets.highlightedPresetIndex, -1);
    }
};

VELKORA_TEST_MAIN(TestPresetLibrary)
#include "tst_presetlibrary.moc"
