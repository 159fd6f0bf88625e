/*
 * Sets up the preset manager's starting state and holds the helpers it shares: where the library
 * file and preset folders lie, and how a list position maps to its "Preset_NNN" key. The
 * constructor builds the default parameters and loads the library. It then restores the selected
 * preset from the settings, or falls back to the first one, and fills the edit buffer to match.
 */
#include "presetmanager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>

void initPresetResources()
{
    static std::once_flag once;
    // call_once runs the resource registration once, however many managers are built, and makes
    // concurrent first calls wait for it.
    std::call_once(once, [] { Q_INIT_RESOURCE(presets); });
}

PresetManager::PresetManager(QWidget *parent) : QWidget(parent)
{
    // A widget only to be owned by the main window: never shown, never in the way of a click.
    setVisible(false);
    initPresetResources();
    presetSettings = std::make_unique<QSettings>();

    // The defaults are built first because, with no valid stored selection, the edit buffer
    // becomes a copy of them.
    slotCreateDefaultParamMap();
    slotLoadJSON();

    const int count = jsonMasterMapEDITABLE.size();
    bool ok = false;
    // The stored index counts only when it is present, numeric and inside the library just loaded:
    // with 5 presets, 4 is kept, while 5 or -1 falls back.
    const int stored = presetSettings->value(QStringLiteral("selectedPreset")).toInt(&ok);
    if (presetSettings->contains(QStringLiteral("selectedPreset")) && ok && stored >= 0
        && stored < count) {
        selectedPresetIndex = stored;
        highlightedPresetIndex = stored;
        qDebug() << "Load preset into edit buffer";
        editBuffer = jsonMasterMapEDITABLE.value(libraryKey(stored)).toMap();
    } else {
        // On the fallback nothing is highlighted, and the index written back replaces the rejected
        // one: 0, or -1 for an empty library.
        selectedPresetIndex = count == 0 ? -1 : 0;
        highlightedPresetIndex = -1;
        presetSettings->setValue(QStringLiteral("selectedPreset"), selectedPresetIndex);
        editBuffer = defaultParamMap;
    }

    controllerPaneLoading = false;
    multiSelect = false;
    presetReceivedFlag = false;
    JSONLoading = false;
    syncFlag = false;
    dirty = false;
    selections << QStringLiteral("Key_Highlight_0");
}

PresetManager::~PresetManager() = default;

QString PresetManager::libraryFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QLatin1String("/presets/Velkora.json");
}

QString PresetManager::defaultPresetDirectory()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString PresetManager::storedPresetFolder(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    const QFileInfo info(stored);
    if (info.isDir())
        return stored.endsWith(QLatin1Char('/')) ? stored : stored + QLatin1Char('/');
    // A preset file, whether or not it is still there, stands for the folder it lies in.
    if (!info.isFile() && !stored.endsWith(QLatin1String(".velkorapreset"), Qt::CaseInsensitive))
        return QString();
    // Example: a stored "/x/a.velkorapreset" that no longer exists gives "/x/" as long as /x is
    // still a folder.
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QString();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString PresetManager::libraryKey(int i)
{
    // Pads to three digits: 7 gives "Preset_007", 42 gives "Preset_042", and 123 and 1000 stay as
    // they are; -1 gives "Preset_00-1", which libraryIndex never accepts.
    if (i <= 9)
        return QStringLiteral("Preset_00%1").arg(i);
    if (i <= 99)
        return QStringLiteral("Preset_0%1").arg(i);
    return QStringLiteral("Preset_%1").arg(i);
}

int PresetManager::libraryIndex(const QString &key)
{
    // Nine digits at most, so the captured number always fits in an int.
    static const QRegularExpression form(QStringLiteral("^Preset_(\\d{3,9})$"));
    const QRegularExpressionMatch match = form.match(key);
    if (!match.hasMatch())
        return -1;
    const int i = match.captured(1).toInt();
    // "Preset_0100" is not a key the editor writes.
    return libraryKey(i) == key ? i : -1;
}

QString PresetManager::slotGetPresetNameFromIndex(int i)
{
    return libraryKey(i);
}

void PresetManager::reportError(const QString &text) const
{
    qWarning().noquote() << "PresetManager:" << text;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velkora Editor"), text, QMessageBox::Ok,
                    parentWidget());
    // File names and preset names come from outside: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    // The box is modal: the caller waits here until it is dismissed.
    box.exec();
}
