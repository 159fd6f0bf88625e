#pragma once

#include "presetmanager.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>

// Points the per-user data and settings at a fresh temporary folder, so the
// library file and the settings of a test never touch the real ones.
class IsolatedStore
{
public:
    IsolatedStore()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Zembra Instruments"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("zembra.test"));
        QCoreApplication::setApplicationName(QStringLiteral("Velkora Editor"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QLatin1String("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QLatin1String("/config")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.path() + QLatin1String("/config"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.path() + QLatin1String("/config"));
        QSettings().clear();
    }
    QString path() const { return dir.path(); }
    QString libraryPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            + QLatin1String("/presets/Velkora.json");
    }

private:
    QTemporaryDir dir;
};

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixture of the preset tests: a fresh store for every test function.
class PresetStoreTestCase : public QObject
{
protected:
    std::unique_ptr<IsolatedStore> store;

    void startStore() { store = std::make_unique<IsolatedStore>(); }
};

// The same with a preset library inside a main window of 800 x 600 at
// (100, 50), its first preset selected and in the edit buffer.
class PresetTestCase : public PresetStoreTestCase
{
protected:
    std::unique_ptr<QWidget> window;
    PresetManager *presets = nullptr;

    void startLibrary()
    {
        startStore();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 50, 800, 600);
        presets = new PresetManager(window.get());
        presets->selectedPresetIndex = 0;
        presets->editBuffer = presets->jsonMasterMapEDITABLE.value(PresetManager::libraryKey(0)).toMap();
    }
    void stop()
    {
        window.reset();
        presets = nullptr;
        store.reset();
    }
};

// The main window's library list, as far as the preset library relies on it:
// after a delete it moves the device-slot settings and the selection past the
// row that selectedPresetIndex names; after a slot assignment, an edit or a
// load it sends the edit buffer while a preset is selected.
class LibraryListStub : public QObject
{
    Q_OBJECT
public:
    explicit LibraryListStub(PresetManager *presets) : presets(presets)
    {
        if (!connect(presets, SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)), this,
                     SLOT(slotUpdateLibraryPresetsListUi(QVariantMap, int, int))))
            qFatal("library list not wired");
    }
    QList<int> actions;

public slots:
    void slotUpdateLibraryPresetsListUi(QVariantMap presetMaps, int action, int)
    {
        actions << action;
        if (action >= 3 && presets->selectedPresetIndex != -1)
            presets->slotSyncEditBufferToDevice();
        if (action != 0)
            return;
        QSettings settings;
        for (int slot = 0; slot < 4; ++slot) {
            const QString key = QStringLiteral("boardPreset%1").arg(slot);
            const int held = settings.value(key).toInt();
            if (held == presets->selectedPresetIndex)
                settings.setValue(key, -1);
            else if (held > presets->selectedPresetIndex)
                settings.setValue(key, held - 1);
        }
        if (presets->selectedPresetIndex == presetMaps.size())
            presets->selectedPresetIndex -= 1;
    }

private:
    PresetManager *presets;
};

// Answers every modal dialog that opens while it lives: message boxes are
// acknowledged and their texts kept; anything else goes to the handler.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> handler = nullptr)
        : handler(std::move(handler))
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }
    QStringList messages;
    QList<Qt::TextFormat> formats;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages << box->text();
            formats << box->textFormat();
            box->accept();
        } else if (handler) {
            handler(modal);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
        }
    }
    std::function<void(QWidget *)> handler;
    QTimer timer;
};

// A file dialog answered with one path, or cancelled for an empty one.
inline std::function<void(QWidget *)> answerFileDialog(const QString &path, QString *seenDirectory = nullptr)
{
    return [path, seenDirectory](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        if (seenDirectory)
            *seenDirectory = dialog->directory().absolutePath();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    };
}
