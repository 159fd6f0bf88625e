#include "presetmanager.h"
#include "presetjson.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>

namespace {

const char presetFilter[] = "Velkora Preset Files (*.velkorapreset)";
const char presetExtension[] = ".velkorapreset";

} // namespace

QString PresetManager::factoryPresetPath(const QString &name) const
{
    return QStringLiteral(":factorypresets/resources/factorypresets/%1.velkorapreset").arg(name);
}

bool PresetManager::readPresetFile(const QString &path, ParamMap *preset, QString *error) const
{
    if (path.isEmpty()) {
        *error = tr("No file was named.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = tr("The file could not be opened: %1.").arg(file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = tr("The file is not a preset: %1 at character %2.")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    if (!document.isObject() && !document.isArray()) {
        *error = tr("The file is not a preset: it holds no JSON object.");
        return false;
    }

    // Keys beyond the defaults are dropped, missing ones completed.
    const ParamMap loaded = PresetJson::completedPreset(
        document.isObject() ? document.object() : QJsonObject(), defaultParamMap, true);
    *preset = loaded;
    return true;
}

bool PresetManager::slotLoadPresetFileIntoEditBuffer(QString filename)
{
    qDebug().noquote() << "slotLoadPresetFileIntoEditBuffer: " << filename;
    ParamMap preset;
    QString error;
    if (!readPresetFile(filename, &preset, &error)) {
        qWarning().noquote() << "Error loading file: " << filename << error;
        return false;
    }
    editBuffer = preset;
    return true;
}

// A preset read from a file becomes a new library preset; a failed write keeps the edit buffer.
void PresetManager::addPresetToLibrary(const ParamMap &preset)
{
    const ParamMap previous = editBuffer;
    editBuffer = preset;
    // The save announces the new preset; it is sent once, when the widgets show it.
    JSONLoading = true;
    const bool saved = slotSaveEditBufferToLibrary(editBuffer.value(QStringLiteral("Preset_Name")).toString());
    JSONLoading = false;
    if (!saved) {
        editBuffer = previous;
        return;
    }
    refreshEditorFromEditBuffer(LibraryListAction::LoadPreset);
}

void PresetManager::slotImportPreset()
{
    qDebug().noquote() << "IMPORT SENDER" << (sender() ? sender()->objectName() : QString());
    QSettings settings;
    QString start = settings.value(QStringLiteral("default_dir")).toString();
    if (start.isEmpty() || !QFileInfo::exists(start))
        start = defaultPresetDirectory();
    const QString path = QFileDialog::getOpenFileName(this, tr("Import Preset"), start,
                                                      QLatin1String(presetFilter));
    if (path.isEmpty())
        return;

    ParamMap preset;
    QString error;
    if (!readPresetFile(path, &preset, &error)) {
        qWarning().noquote() << "Error loading file: " << path;
        reportError(tr("The preset \"%1\" could not be imported. %2")
                        .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    settings.setValue(QStringLiteral("default_dir"), QFileInfo(path).absoluteFilePath());

    addPresetToLibrary(preset);
}

bool PresetManager::readFactoryPreset(const QString &name, ParamMap *preset)
{
    const QString path = factoryPresetPath(name);
    QString error;
    if (name.isEmpty() || !readPresetFile(path, preset, &error)) {
        qWarning().noquote() << "Error loading file: " << path;
        reportError(tr("The factory preset \"%1\" could not be loaded. %2").arg(name, error));
        return false;
    }
    return true;
}

void PresetManager::slotImportFactory()
{
    const QString name = sender() ? sender()->objectName() : QString();
    qDebug().noquote() << "Import factory preset: " << name;
    ParamMap preset;
    if (readFactoryPreset(name, &preset))
        addPresetToLibrary(preset);
}

void PresetManager::slotRevertToFactory()
{
    ParamMap preset;
    if (!readFactoryPreset(sender() ? sender()->objectName() : QString(), &preset))
        return;
    editBuffer = preset;
    refreshEditorFromEditBuffer(LibraryListAction::PresetEdited);
    emit signalUpdateLibraryPresetsUi(QVariantMap(), int(LibraryListAction::SlotAssigned), 0);
}

void PresetManager::slotExportPreset()
{
    QSettings settings;
    const QString stored = settings.value(QStringLiteral("default_dir")).toString();
    // After an import or export the setting names a file: start beside it.
    const QFileInfo storedInfo(stored);
    QString folder = stored;
    if (stored.isEmpty() || !storedInfo.exists())
        folder = defaultPresetDirectory();
    else if (!storedInfo.isDir())
        folder = storedInfo.absolutePath() + QLatin1Char('/');
    else if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString start = folder + editBuffer.value(QStringLiteral("Preset_Name")).toString();

    const QString path = QFileDialog::getSaveFileName(this, tr("Save Preset"), start,
                                                      QLatin1String(presetFilter));
    if (path.isEmpty())
        return;
    const QFileInfo target(path);
    settings.setValue(QStringLiteral("default_dir"), target.absoluteFilePath());

    QString baseName = target.fileName();
    baseName.remove(QLatin1String(presetExtension));
    qDebug().noquote() << "filename:" << baseName;
    ParamMap preset = editBuffer;
    preset.insert(QStringLiteral("Preset_Name"), baseName);

    const QByteArray json = PresetJson::indented(preset);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(json) != json.size()
        || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        reportError(tr("The preset could not be exported to \"%1\" (%2).")
                        .arg(QDir::toNativeSeparators(path), reason));
    }
}
