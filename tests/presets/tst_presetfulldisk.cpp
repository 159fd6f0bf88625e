// The preset library on a disk that fills up: a small file system of the test's own.
#include "presetjson.h"
#include "presetmanager.h"
#include "presettestsupport.h"
#include "smalldisk.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

QString name(const QVariantMap &preset) { return preset.value(QStringLiteral("Preset_Name")).toString(); }

QStringList namesInOrder(const QVariantMap &library)
{
    QStringList names;
    for (int i = 0; i < library.size(); ++i)
        names << name(library.value(PresetManager::libraryKey(i)).toMap());
    return names;
}

const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

} // namespace

class TestPresetFullDisk : public PresetStoreTestCase
{
    Q_OBJECT

private:
    QString disk;   // the per-user data folder, on a small disk of its own
    QString filler; // what fills that disk

    // A library of two whole presets, large enough that a disk with room for half of it
    // takes part of a write before it fails.
    QVariantMap twoPresets()
    {
        PresetManager first;
        QVariantMap library;
        for (int i = 0; i < 2; ++i) {
            QVariantMap preset = first.defaultParamMap;
            preset.insert(QStringLiteral("Preset_Name"), QStringLiteral("P%1").arg(i));
            library.insert(PresetManager::libraryKey(i), preset);
        }
        return library;
    }
    // Leaves about `room` bytes free on the disk.
    void fillLeaving(qint64 room)
    {
        const qint64 size = SmallDisk::freeBytes(disk) - room;
        QVERIFY(size > 0);
        writeFile(filler, QByteArray(int(size), 'x'));
        QVERIFY(SmallDisk::freeBytes(disk) < room + 8192);
    }
    QStringList folderEntries() const
    {
        return QFileInfo(store->libraryPath()).dir().entryList(QDir::Files | QDir::Hidden);
    }

private slots:
    void init()
    {
        QString why;
        if (!SmallDisk::available(&why))
            QSKIP(qPrintable(QLatin1String("no file system of the test's own can be mounted here: ") + why));
        startStore();
        disk = store->path() + QLatin1String("/data");
        filler = disk + QLatin1String("/filler");
        QVERIFY2(SmallDisk::mount(disk, 1 << 20, &why), qPrintable(why));
    }
    void cleanup()
    {
        if (!disk.isEmpty())
            SmallDisk::unmount(disk);
        disk.clear();
        store.reset();
    }

    void failedSaveSaysWhy()
    {
        writeFile(store->libraryPath(), PresetJson::indented(twoPresets()));
        const QByteArray before = readFile(store->libraryPath());
        PresetManager presets;
        QCOMPARE(namesInOrder(presets.jsonMasterMap), (QStringList{"P0", "P1"}));
        fillLeaving(before.size() / 2);

        presets.selectedPresetIndex = 1;
        QVariantMap edited = presets.jsonMasterMapEDITABLE.value("Preset_001").toMap();
        edited.insert("SEQ_tempo", 99);
        presets.jsonMasterMapEDITABLE.insert("Preset_001", edited);
        presets.dirty = true;
        ModalAnswerer answerer;
        presets.slotSaveSelectedPreset();

        QCOMPARE(answerer.messages.size(), 1);
        // The reason is the system's, not "Unknown error".
        QVERIFY2(answerer.messages.first().contains('(' + noSpace + ')'), qPrintable(answerer.messages.first()));
        QVERIFY(presets.dirty);
        QCOMPARE(readFile(store->libraryPath()), before);
        QCOMPARE(folderEntries(), QStringList{"Velkora.json"});
    }

    void libraryKeptAsideOnceThereIsRoom()
    {
        QVariantMap library = twoPresets();
        library.insert("version", 2);
        const QByteArray original = PresetJson::indented(library);
        writeFile(store->libraryPath(), original);
        fillLeaving(original.size() / 2);

        ModalAnswerer answerer;
        PresetManager presets;
        // The presets that could be read are shown, and the user is told why nothing will be saved.
        QCOMPARE(namesInOrder(presets.jsonMasterMapEDITABLE), (QStringList{"P0", "P1"}));
        QCOMPARE(presets.jsonMasterMap, presets.jsonMasterMapEDITABLE);
        QCOMPARE(answerer.messages.size(), 1);
        for (const QString &part : {QStringLiteral("\"version\""), QStringLiteral("could not be copied aside"),
                                    noSpace, QStringLiteral("will not save")})
            QVERIFY2(answerer.messages.first().contains(part), qPrintable(answerer.messages.first()));
        QCOMPARE(readFile(store->libraryPath()), original);
        QCOMPARE(folderEntries(), QStringList{"Velkora.json"});

        // Saves are refused while the file cannot be kept.
        presets.selectedPresetIndex = 0;
        presets.editBuffer = presets.jsonMasterMapEDITABLE.value("Preset_000").toMap();
        presets.dirty = true;
        QVERIFY(!presets.slotSaveEditBufferToLibrary("Fresh"));
        QCOMPARE(answerer.messages.size(), 2);
        QVERIFY2(answerer.messages.last().contains(noSpace), qPrintable(answerer.messages.last()));
        QCOMPARE(readFile(store->libraryPath()), original);
        QCOMPARE(folderEntries(), QStringList{"Velkora.json"});
        QVERIFY(presets.dirty);

        // With room again, the next save keeps the original first.
        QVERIFY(QFile::remove(filler));
        QVERIFY(presets.slotSaveEditBufferToLibrary("Fresh"));
        QCOMPARE(answerer.messages.size(), 3);
        const QStringList aside = QFileInfo(store->libraryPath()).dir().entryList({"Velkora.json.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QVERIFY2(answerer.messages.last().contains(aside.first()), qPrintable(answerer.messages.last()));
        QCOMPARE(readFile(QFileInfo(store->libraryPath()).dir().filePath(aside.first())), original);
        const QVariantMap onDisk = QJsonDocument::fromJson(readFile(store->libraryPath())).object().toVariantMap();
        QCOMPARE(namesInOrder(onDisk), (QStringList{"P0", "P1", "Fresh"}));
        QVERIFY(!onDisk.contains("version"));

        // Kept once is enough.
        QVERIFY(presets.slotSaveEditBufferToLibrary("Again"));
        QCOMPARE(answerer.messages.size(), 3);
    }
};

int main(int argc, char **argv)
{
    // A mount namespace is only given to a process that runs no thread yet.
    QString why;
    SmallDisk::enterPrivateMounts(&why);
    TestSupport::installMessageHandler();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPresetFullDisk tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_presetfulldisk.moc"
