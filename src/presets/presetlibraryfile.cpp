/*
 * Loads the preset library file at start-up and writes it back after each change, holding presets
 * in maps keyed by position. slotLoadJSON sets libraryWritable, moves an unparsable file aside,
 * and, when a rewrite would lose members, holds the original bytes in unkeptOriginal until
 * keepOriginalAside copies them beside the library. It then completes each preset from the
 * defaults, renumbers them from 0 and fills jsonMasterMap and jsonMasterMapEDITABLE. Every later
 * write goes through writeLibraryFile, which refuses while the library is not writable and first
 * keeps any waiting original aside; the callers replace jsonMasterMap only after a write succeeds,
 * so slotLoadJSON has to run first.
 */
#include "presetmanager.h"
#include "presetjson.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Keys in the order of the positions they name: keys the editor wrote first,
// by number (text order breaks past "Preset_999"), anything else after them.
QStringList keysInOrder(const QStringList &keys, int skipIndex = -1)
{
    QVector<QPair<int, QString>> numbered;
    QStringList others;
    for (const QString &key : keys) {
        // A key for which libraryIndex gives a negative number goes to the others, which keep
        // their input order; the key at skipIndex is left out.
        const int i = PresetManager::libraryIndex(key);
        if (i >= 0 && i == skipIndex)
            continue;
        if (i >= 0)
            numbered.append({i, key});
        else
            others.append(key);
    }
    // Pairs sort by index first, then by key text.
    std::sort(numbered.begin(), numbered.end());
    QStringList ordered;
    ordered.reserve(keys.size());
    for (const auto &entry : qAsConst(numbered))
        ordered.append(entry.second);
    return ordered + others;
}

QVariantList presetsInOrder(const QVariantMap &library, int skipIndex = -1)
{
    QVariantList presets;
    for (const QString &key : keysInOrder(library.keys(), skipIndex))
        presets.append(library.value(key));
    return presets;
}

QVariantMap keyedByPosition(const QVariantList &presets)
{
    QVariantMap library;
    for (int i = 0; i < presets.size(); ++i)
        library.insert(PresetManager::libraryKey(i), presets.at(i));
    return library;
}

QString asideName(const QString &path)
{
    // The stamp has one-second resolution, so another aside name made within the same second gets
    // -2, then -3, and so on.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString candidate = path + QLatin1String(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QLatin1String(".unreadable-") + stamp + QLatin1Char('-')
            + QString::number(n);
    return candidate;
}

// Member names as a message shows them: quoted, at most ten.
QString memberList(const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names.mid(0, 10))
        shown << QLatin1Char('"') + name + QLatin1Char('"');
    QString list = shown.join(QLatin1String(", "));
    // Past ten, the rest are only counted: 13 names show ten, then " and 3 more".
    if (names.size() > 10)
        list += PresetManager::tr(" and %n more", nullptr, names.size() - 10);
    return list;
}

} // namespace

void PresetManager::slotLoadJSON()
{
    const QString path = libraryFilePath();
    // The file object keeps this path for every later write; writability starts true, and each
    // failure below turns it off for the rest of the run.
    libraryFile = std::make_unique<QFile>(path);
    libraryWritable = true;

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning() << "Velkora Preset File Not Found!";
        libraryWritable = false;
        reportError(tr("The folder of the preset library \"%1\" could not be created. Changes "
                       "to the library will not be saved.")
                        .arg(QDir::toNativeSeparators(folder)));
    }

    QJsonObject content;
    QByteArray readBytes;
    QStringList repeated;
    unkeptOriginal = QByteArray();
    if (libraryWritable && libraryFile->exists()) {
        // A file that exists but cannot be opened makes the library read-only, so it is never
        // overwritten.
        if (!libraryFile->open(QIODevice::ReadOnly)) {
            // What cannot be read must not be overwritten.
            libraryWritable = false;
            reportError(tr("The preset library \"%1\" could not be read (%2). Changes to the "
                           "library will not be saved.")
                            .arg(QDir::toNativeSeparators(path), libraryFile->errorString()));
        } else {
            const QByteArray bytes = libraryFile->readAll();
            libraryFile->close();
            QJsonParseError error;
            // Repeats are found on the raw bytes; when there are any, the parser gets the text
            // with only the last of each name, the members a parsed document keeps.
            repeated = PresetJson::repeatedMembers(bytes);
            const QJsonDocument document = QJsonDocument::fromJson(
                repeated.isEmpty() ? bytes : PresetJson::lastOfEachMember(bytes), &error);
            // A blank file counts as an empty library: nothing is moved aside or reported.
            if (bytes.trimmed().isEmpty()) {
                // An empty file holds nothing to keep.
            } else if (error.error == QJsonParseError::NoError && document.isObject()) {
                content = document.object();
                readBytes = bytes;
            } else {
                // The whole file goes aside, so its repeats are not reported; if the rename fails,
                // the file stays and saving is turned off.
                repeated.clear();
                const QString reason = error.error != QJsonParseError::NoError
                    ? error.errorString()
                    : tr("it does not hold a JSON object");
                const QString aside = asideName(path);
                if (QFile::rename(path, aside)) {
                    reportError(tr("The preset library could not be read (%1). It was kept as "
                                   "\"%2\"; the editor starts with a fresh library.")
                                    .arg(reason, QDir::toNativeSeparators(aside)));
                } else {
                    libraryWritable = false;
                    reportError(tr("The preset library \"%1\" could not be read (%2) and could "
                                   "not be moved aside. It is left untouched; changes to the "
                                   "library will not be saved.")
                                    .arg(QDir::toNativeSeparators(path), reason));
                }
            }
        }
    }

    // A library that cannot be written is left with both maps empty.
    if (!libraryWritable) {
        jsonMasterMap.clear();
        jsonMasterMapEDITABLE.clear();
        return;
    }

    qDebug().noquote() << "curdir: " << QDir::currentPath() << "\njsonPath: " << path
                       << "\nappDir: " << QCoreApplication::applicationDirPath();

    // What the rewrite would lose (members that hold no preset, the earlier of two members of
    // one name) is first kept beside the library, and the user told which members.
    QStringList strays;
    // Members whose value is not an object hold no preset; they are removed from content after the
    // original has been dealt with.
    for (auto it = content.constBegin(); it != content.constEnd(); ++it) {
        if (!it.value().isObject())
            strays << it.key();
    }
    if (!strays.isEmpty() || !repeated.isEmpty()) {
        QStringList found;
        if (!strays.isEmpty())
            found << tr("holds members that are not presets: %1").arg(memberList(strays));
        if (!repeated.isEmpty())
            found << tr("names %1 more than once (only the last of each was read)")
                         .arg(memberList(repeated));
        const QString what = tr("The preset library %1.").arg(found.join(tr("; it ")));
        // readBytes is non-empty here, because strays and repeats come only from a parsed object;
        // if copying it fails, unkeptOriginal stays set and writeLibraryFile tries again before
        // every save.
        unkeptOriginal = readBytes;
        QString aside;
        QString reason;
        if (keepOriginalAside(&aside, &reason)) {
            reportError(what + QLatin1Char(' ')
                        + tr("The file was kept as \"%1\"; the editor goes on with the presets "
                             "it could read.")
                              .arg(QDir::toNativeSeparators(aside)));
        } else {
            reportError(what + QLatin1Char(' ')
                        + tr("The file could not be copied aside (%1). The editor shows the "
                             "presets it could read but will not save the library until the "
                             "file can be kept: free some space, then save again.")
                              .arg(reason));
        }
        for (const QString &key : qAsConst(strays))
            content.remove(key);
    }

    // Positions run from 0 without gaps: a gap would let the next new preset
    // take the key of one that is already there.
    QVariantList presets;
    // Keys come in index order; a key at index 2 that follows index 0 gets libraryKey(1), which
    // marks the library changed.
    const QStringList keys = keysInOrder(content.keys());
    presets.reserve(keys.size() + 1);
    // A library that needs nothing is left as it is on disk.
    bool changed = keys.isEmpty();
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        int added = 0;
        const QJsonValue entry = content.value(key);
        presets.append(PresetJson::completedPreset(entry.toObject(), defaultParamMap, false, &added));
        if (added > 0)
            qDebug().noquote() << "**** NOT FOUND in JSON ****" << key << added
                               << "keys completed from the defaults";
        changed = changed || added > 0 || key != libraryKey(i);
    }
    // An empty library gets one default preset; because changed starts true for it, that preset is
    // written at once.
    if (presets.isEmpty())
        presets.append(defaultParamMap);

    jsonMasterMapEDITABLE = keyedByPosition(presets);
    // The master map is replaced later only by a successful write.
    jsonMasterMap = jsonMasterMapEDITABLE;
    // While the original waits to be kept, the first save writes the library.
    if (unkeptOriginal.isNull() && (changed || !strays.isEmpty() || !repeated.isEmpty()))
        writeLibraryFile(jsonMasterMap);
}

bool PresetManager::keepOriginalAside(QString *aside, QString *reason)
{
    // unkeptOriginal is cleared only after its copy is written, so a failed attempt can be
    // repeated by the next save.
    const QString path = libraryFile ? libraryFile->fileName() : libraryFilePath();
    *aside = asideName(path);
    if (!PresetJson::saveWhole(*aside, unkeptOriginal, reason))
        return false;
    unkeptOriginal = QByteArray();
    return true;
}

bool PresetManager::writeLibraryFile(const QVariantMap &library)
{
    const QString path = libraryFile ? libraryFile->fileName() : libraryFilePath();
    // libraryWritable is false only when slotLoadJSON could not create the folder, open the file,
    // or move an unparsable file aside.
    if (!libraryWritable) {
        qWarning() << "File could not be saved!";
        reportError(tr("The preset library was not saved: \"%1\" could not be read or created "
                       "at start-up and is left as it is.")
                        .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    QString reason;
    // An original still waiting is kept before the library is overwritten, and its new name is
    // passed to reportError as well.
    if (!unkeptOriginal.isNull()) {
        QString aside;
        if (!keepOriginalAside(&aside, &reason)) {
            qWarning() << "File could not be saved!";
            reportError(tr("The preset library was not saved: its original file, which holds "
                           "members the editor could not read, could not be copied aside (%1). "
                           "Free some space, then save again.")
                            .arg(reason));
            return false;
        }
        reportError(tr("The original preset library was kept as \"%1\".")
                        .arg(QDir::toNativeSeparators(aside)));
    }
    // The folder is made again before each save, so a folder removed since start-up does not stop
    // the save.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        reason = tr("its folder could not be created");
    else if (PresetJson::saveWhole(path, PresetJson::indented(library), &reason))
        return true;
    qWarning() << "File could not be saved!";
    reportError(tr("The preset library could not be saved to \"%1\" (%2). The file keeps its "
                   "previous content; your edits are still unsaved.")
                    .arg(QDir::toNativeSeparators(path), reason));
    return false;
}

bool PresetManager::slotWriteJSON(QVariantMap library)
{
    if (!writeLibraryFile(library))
        return false;
    jsonMasterMap = library;
    return true;
}

bool PresetManager::slotWritePresetToJSON(QVariantMap preset, int newOrOld)
{
    QVariantMap saved = jsonMasterMap;
    // 0 appends at libraryKey(size), a free key only because positions run from 0 without gaps; 1
    // replaces the selected preset; any other value writes nothing and just clears dirty.
    if (newOrOld == 0) {
        qDebug() << "-------- slotWritePresetToJSON:pre open NEW_PRESET ------";
        const QString key = libraryKey(saved.size());
        qDebug() << "preset to be inserted" << key;
        saved.insert(key, preset);
    } else if (newOrOld == 1) {
        qDebug() << "-------- slotWritePresetToJSON:open EXISTING_PRESET ------";
        if (selectedPresetIndex < 0 || selectedPresetIndex >= saved.size()) {
            qWarning() << "File could not be saved! No library preset is selected.";
            return false;
        }
        saved.insert(libraryKey(selectedPresetIndex), preset);
    } else {
        dirty = false;
        return true;
    }
    // On failure neither jsonMasterMap nor dirty changes.
    if (!writeLibraryFile(saved))
        return false;
    jsonMasterMap = saved;
    dirty = false;
    return true;
}

QVariantMap PresetManager::withoutPreset(const QVariantMap &library, int index)
{
    // Removal renumbers the rest: taking out index 1 of four presets moves keys 2 and 3 to 1 and
    // 2; an index that matches no key removes nothing, and the library is still renumbered.
    return keyedByPosition(presetsInOrder(library, index));
}

bool PresetManager::slotRemovePresetFromJSON(int presetIndex)
{
    const QVariantMap saved = withoutPreset(jsonMasterMap, presetIndex);
    if (!writeLibraryFile(saved))
        return false;
    jsonMasterMap = saved;
    return true;
}
