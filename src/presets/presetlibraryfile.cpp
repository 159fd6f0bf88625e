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
#include <QSaveFile>

#include <algorithm>

namespace {

// Keys in the order of the positions they name: keys the editor wrote first,
// by number (text order breaks past "Preset_999"), anything else after them.
QStringList keysInOrder(const QStringList &keys, const QString &skipKey = QString())
{
    QVector<QPair<int, QString>> numbered;
    QStringList others;
    for (const QString &key : keys) {
        if (key == skipKey)
            continue;
        const int i = PresetManager::libraryIndex(key);
        if (i >= 0)
            numbered.append({i, key});
        else
            others.append(key);
    }
    std::sort(numbered.begin(), numbered.end());
    QStringList ordered;
    ordered.reserve(keys.size());
    for (const auto &entry : qAsConst(numbered))
        ordered.append(entry.second);
    return ordered + others;
}

QVariantList presetsInOrder(const QVariantMap &library, const QString &skipKey = QString())
{
    QVariantList presets;
    for (const QString &key : keysInOrder(library.keys(), skipKey))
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
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString candidate = path + QLatin1String(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QLatin1String(".unreadable-") + stamp + QLatin1Char('-')
            + QString::number(n);
    return candidate;
}

} // namespace

void PresetManager::slotLoadJSON()
{
    const QString path = libraryFilePath();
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
    if (libraryWritable && libraryFile->exists()) {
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
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
            if (bytes.trimmed().isEmpty()) {
                // An empty file holds nothing to keep.
            } else if (error.error == QJsonParseError::NoError && document.isObject()) {
                content = document.object();
            } else {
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

    if (!libraryWritable) {
        jsonMasterMap.clear();
        jsonMasterMapEDITABLE.clear();
        return;
    }

    qDebug().noquote() << "curdir: " << QDir::currentPath() << "\njsonPath: " << path
                       << "\nappDir: " << QCoreApplication::applicationDirPath();

    // Members that hold no preset (a preset file put in the library's place,
    // a hand-made note) would be lost to the rewrite: keep the file beside it.
    QStringList strays;
    for (auto it = content.constBegin(); it != content.constEnd(); ++it) {
        if (libraryIndex(it.key()) < 0 && !it.value().isObject())
            strays << it.key();
    }
    if (!strays.isEmpty()) {
        const QString aside = asideName(path);
        if (!QFile::copy(path, aside)) {
            libraryWritable = false;
            jsonMasterMap.clear();
            jsonMasterMapEDITABLE.clear();
            reportError(tr("The preset library \"%1\" holds %2 members that are not presets and "
                           "could not be copied aside. It is left untouched; changes to the "
                           "library will not be saved.")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(strays.size()));
            return;
        }
        for (const QString &key : qAsConst(strays))
            content.remove(key);
        reportError(tr("The preset library holds %1 members that are not presets. The file was "
                       "kept as \"%2\"; the editor goes on with the presets it holds.")
                        .arg(strays.size())
                        .arg(QDir::toNativeSeparators(aside)));
    }

    // Positions run from 0 without gaps: a gap would let the next new preset
    // take the key of one that is already there.
    QVariantList presets;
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
        changed = changed || added > 0 || !entry.isObject() || key != libraryKey(i);
    }
    if (presets.isEmpty())
        presets.append(defaultParamMap);

    jsonMasterMapEDITABLE = keyedByPosition(presets);
    jsonMasterMap = jsonMasterMapEDITABLE;
    if (changed)
        writeLibraryFile(jsonMasterMap);
}

bool PresetManager::writeLibraryFile(const QVariantMap &library)
{
    const QString path = libraryFile ? libraryFile->fileName() : libraryFilePath();
    if (!libraryWritable) {
        qWarning() << "File could not be saved!";
        reportError(tr("The preset library was not saved: \"%1\" could not be read or created "
                       "at start-up and is left as it is.")
                        .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const QByteArray json = PresetJson::indented(library);
    QSaveFile file(path);
    QString reason;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        reason = tr("its folder could not be created");
    else if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        reason = file.errorString();
    else if (file.write(json) != json.size() || !file.commit())
        reason = file.errorString();
    if (reason.isEmpty())
        return true;
    file.cancelWriting();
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
    if (!writeLibraryFile(saved))
        return false;
    jsonMasterMap = saved;
    dirty = false;
    return true;
}

QVariantMap PresetManager::withoutPreset(const QVariantMap &library, int index)
{
    return keyedByPosition(presetsInOrder(library, libraryKey(index)));
}

bool PresetManager::slotRemovePresetFromJSON(int presetIndex)
{
    const QVariantMap saved = withoutPreset(jsonMasterMap, presetIndex);
    if (!writeLibraryFile(saved))
        return false;
    jsonMasterMap = saved;
    return true;
}
