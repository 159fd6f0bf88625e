#include "presetmanager.h"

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

// Presets in the order of their positions: keys the editor wrote first, by
// number (text order breaks past "Preset_999"), anything else after them.
QVariantList presetsInOrder(const QVariantMap &library, const QString &skipKey = QString())
{
    QVector<QPair<int, QString>> numbered;
    QStringList others;
    for (auto it = library.cbegin(); it != library.cend(); ++it) {
        if (it.key() == skipKey)
            continue;
        const int i = PresetManager::libraryIndex(it.key());
        if (i >= 0)
            numbered.append({i, it.key()});
        else
            others.append(it.key());
    }
    std::sort(numbered.begin(), numbered.end());
    QVariantList presets;
    presets.reserve(library.size());
    for (const auto &entry : qAsConst(numbered))
        presets.append(library.value(entry.second));
    for (const QString &key : qAsConst(others))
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
        if (!libraryFile->open(QIODevice::ReadOnly | QIODevice::Text)) {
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

    // Positions run from 0 without gaps: a gap would let the next new preset
    // take the key of one that is already there.
    QVariantList presets = presetsInOrder(content.toVariantMap());
    if (presets.isEmpty())
        presets.append(QVariantMap());
    for (QVariant &entry : presets) {
        ParamMap preset = entry.toMap();
        int added = 0;
        for (auto it = defaultParamMap.cbegin(); it != defaultParamMap.cend(); ++it) {
            if (!preset.contains(it.key())) {
                preset.insert(it.key(), it.value());
                ++added;
            }
        }
        if (added > 0)
            qDebug() << "**** NOT FOUND in JSON ****" << added << "keys completed from the defaults";
        entry = preset;
    }

    jsonMasterMapEDITABLE = keyedByPosition(presets);
    jsonMasterMap = jsonMasterMapEDITABLE;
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
    const QByteArray json =
        QJsonDocument(QJsonObject::fromVariantMap(library)).toJson(QJsonDocument::Indented);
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
