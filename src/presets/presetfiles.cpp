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
#include <QMessageBox>
#include <QSettings>

namespace {

const char presetFilter[] = "Velkora Preset Files (*.velkorapreset)";
const char presetExtension[] = ".velkorapreset";

// A preset's name as a file name in the chosen folder: no separator may lead elsewhere, and
// a leading dot would hide the file. The file dialog reads double quotes in its name field as
// quoting the names of several files, so they become single ones.
QString fileNameFor(const QString &presetName)
{
    QString name;
    for (const QChar c : presetName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            name += QLatin1Char('-');
        else if (c == QLatin1Char('"'))
            name += QLatin1Char('\'');
        else
            name += c;
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Preset");
    return name + QLatin1String(presetExtension);
}

// Both file dialogs start in the folder used last; the Desktop when it is gone.
QString startFolder(const QSettings &settings)
{
    const QString folder = PresetManager::storedPresetFolder(settings.value(QStringLiteral("default_dir")).toString());
    return folder.isEmpty() ? PresetManager::defaultPresetDirectory() : folder;
}

// The folder is kept, not the file: start-up keeps only a folder that exists.
void rememberFolder(QSettings &settings, const QString &chosenFile)
{
    QString folder = QFileInfo(chosenFile).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    settings.setValue(QStringLiteral("default_dir"), folder);
}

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

// An import replaces the edit buffer: unsaved edits are asked about as a switch asks, and with
// the warnings off they are dropped, as a switch drops them.
void PresetManager::importIntoLibrary(const ParamMap &preset)
{
    pendingImport = preset;
    if (dirty && presetSettings->value(QStringLiteral("unsavedWarningsEnabled"), false).toBool())
        emit signalCallUnsavedChangesBeforeImport();
    else
        slotDiscardThenImport();
    // Cancel leaves it waiting for nothing.
    pendingImport.clear();
}

void PresetManager::slotSaveThenImport()
{
    // Unsaved, the edits stay, and nothing replaces them.
    if (pendingImport.isEmpty() || !saveEdits())
        return;
    addPresetToLibrary(pendingImport);
}

void PresetManager::slotDiscardThenImport()
{
    if (pendingImport.isEmpty())
        return;
    if (dirty)
        discardEdits();
    addPresetToLibrary(pendingImport);
}

void PresetManager::slotImportPreset()
{
    qDebug().noquote() << "IMPORT SENDER" << (sender() ? sender()->objectName() : QString());
    QSettings settings;
    const QString start = startFolder(settings);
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
    rememberFolder(settings, path);

    importIntoLibrary(preset);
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
        importIntoLibrary(preset);
}

void PresetManager::slotRevertToFactory()
{
    ParamMap preset;
    if (!readFactoryPreset(sender() ? sender()->objectName() : QString(), &preset))
        return;
    editBuffer = preset;
    refreshEditorFromEditBuffer(LibraryListAction::PresetEdited);
    emit signalPresetsChangedByUser();
    emit signalUpdateLibraryPresetsUi(QVariantMap(), int(LibraryListAction::SlotAssigned), 0);
}

void PresetManager::slotExportPreset()
{
    QSettings settings;
    const QString folder = startFolder(settings);
    const QString presetName = editBuffer.value(QStringLiteral("Preset_Name")).toString();
    const QString suggested = fileNameFor(presetName);

    QFileDialog dialog(this, tr("Save Preset"), folder, QLatin1String(presetFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QLatin1String(presetExtension).mid(1));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty())
        return;
    QString path = dialog.selectedFiles().value(0);
    // The dialog adds the extension only to a name without a dot of its own.
    if (!path.endsWith(QLatin1String(presetExtension), Qt::CaseInsensitive)) {
        path += QLatin1String(presetExtension);
        if (QFileInfo::exists(path)) {
            QMessageBox ask(QMessageBox::Question, tr("Save Preset"),
                            tr("\"%1\" already exists. Replace it?").arg(QDir::toNativeSeparators(path)),
                            QMessageBox::Yes | QMessageBox::No, this);
            ask.setTextFormat(Qt::PlainText);
            if (ask.exec() != QMessageBox::Yes)
                return;
        }
    }
    const QFileInfo target(path);
    rememberFolder(settings, path);

    // A name kept as suggested keeps the preset's own name, separators and all.
    QString baseName = target.fileName();
    if (baseName == suggested && !presetName.trimmed().isEmpty())
        baseName = presetName;
    else
        baseName.remove(QLatin1String(presetExtension));
    qDebug().noquote() << "filename:" << baseName;
    ParamMap preset = editBuffer;
    preset.insert(QStringLiteral("Preset_Name"), baseName);

    QString reason;
    if (!PresetJson::saveWhole(path, PresetJson::indented(preset), &reason))
        reportError(tr("The preset could not be exported to \"%1\" (%2).")
                        .arg(QDir::toNativeSeparators(path), reason));
}
