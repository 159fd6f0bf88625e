#pragma once

// Support of the main window tests: the real window in a home of its own, with a real library
// file, and the preset messages it makes, decoded by the real decoder.

#include "formresources.h"
#include "mainwindow.h"
#include "presetmanager.h"
#include "sysexdumps.h"
#include "sysexencdecode.h"
#include "testsupport.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The per-user data and settings of one test, in a fresh temporary folder.
class EditorHome
{
public:
    EditorHome()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Zembra Instruments"));
        QCoreApplication::setApplicationName(QStringLiteral("Velkora Editor"));
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QLatin1String("/.local/share")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QLatin1String("/.config")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QLatin1String("/.config"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path() + QLatin1String("/.config"));
        QSettings().clear();
    }
    QString path() const { return dir.path(); }
    QString libraryPath() const
    {
        return dir.path() + QLatin1String("/.local/share/Zembra Instruments/Velkora Editor/presets/Velkora.json");
    }

    // A library of presets that hold only their names: the editor completes them.
    void writeLibrary(const QStringList &names) const
    {
        QJsonObject library;
        for (int i = 0; i < names.size(); ++i)
            library.insert(PresetManager::libraryKey(i), QJsonObject{{"Preset_Name", names.at(i)}});
        writeLibrary(library);
    }
    void writeLibrary(const QJsonObject &library) const
    {
        QDir().mkpath(QFileInfo(libraryPath()).absolutePath());
        QFile file(libraryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(library).toJson());
    }
    static QStringList numberedNames(int count, const QString &stem = QStringLiteral("Preset %1"))
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << stem.arg(i);
        return names;
    }

private:
    QTemporaryDir dir;
};

// The real main window, offscreen, counting the preset messages its codec makes.
struct EditorWindow
{
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSignalSpy> messages;

    EditorWindow()
    {
        VelkoraForms::initResources();
        window = std::make_unique<MainWindow>();
        messages = std::make_unique<QSignalSpy>(window->sysExCodec, SIGNAL(signalEncodedPreset(QByteArray)));
    }
    MainWindow *operator->() const { return window.get(); }
    Ui_MainWindow *ui() const { return window->form(); }
    PresetManager *presets() const { return window->presetManager; }
    QListWidget *list() const { return window->presetLibraryList; }
    template <typename T> T *widget(const QString &name) const { return window->findChild<T *>(name); }
    // An entry of the window's menu bar, found as the user finds it: menu title, then entry text.
    QAction *menuEntry(const QString &menu, const QString &text) const
    {
        for (QAction *title : window->mainMenuBar->actions()) {
            if (title->text() != menu || !title->menu())
                continue;
            for (QAction *entry : title->menu()->actions()) {
                if (entry->text() == text)
                    return entry;
            }
        }
        return nullptr;
    }
    // A menu entry chosen as the user chooses it: the title clicked on the menu bar, then the
    // entry in the menu that opens.
    void chooseFromMenu(const QString &menu, const QString &text) const
    {
        QAction *entry = menuEntry(menu, text);
        QVERIFY2(entry && entry->isEnabled(), qPrintable(menu + QLatin1String(" > ") + text));
        QMenuBar *bar = window->mainMenuBar;
        QAction *title = nullptr;
        for (QAction *candidate : bar->actions())
            if (candidate->menu() && candidate->menu()->actions().contains(entry))
                title = candidate;
        QVERIFY(title);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
        QMenu *popup = title->menu();
        QTRY_VERIFY(popup->isVisible());
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(entry).center());
        QTRY_VERIFY(!popup->isVisible());
    }
    enum class MenuWay { Click, Keys };
    // An entry of a submenu chosen as the user chooses it: the title clicked on the menu bar,
    // then the submenu and its entry clicked, or reached with the arrow keys and taken with Return.
    void chooseFromSubmenu(const QString &menu, const QString &submenu, const QString &text, MenuWay way) const
    {
        QAction *sub = menuEntry(menu, submenu);
        QVERIFY2(sub && sub->menu(), qPrintable(menu + QLatin1String(" > ") + submenu));
        QMenu *inner = sub->menu();
        QAction *entry = nullptr;
        for (QAction *candidate : inner->actions())
            if (candidate->text() == text)
                entry = candidate;
        QVERIFY2(entry && entry->isEnabled(), qPrintable(submenu + QLatin1String(" > ") + text));
        QMenuBar *bar = window->mainMenuBar;
        QAction *title = nullptr;
        for (QAction *candidate : bar->actions())
            if (candidate->text() == menu)
                title = candidate;
        QMenu *top = title->menu();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
        QTRY_VERIFY(top->isVisible());
        if (way == MenuWay::Click) {
            QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, top->actionGeometry(sub).center());
            QTRY_VERIFY(inner->isVisible());
            QTest::mouseClick(inner, Qt::LeftButton, Qt::NoModifier, inner->actionGeometry(entry).center());
        } else {
            for (int n = 0; n < 20 && top->activeAction() != sub; ++n)
                QTest::keyClick(top, Qt::Key_Down);
            QCOMPARE(top->activeAction(), sub);
            QTest::keyClick(top, Qt::Key_Right);
            QTRY_VERIFY(inner->isVisible());
            for (int n = 0; n < 20 && inner->activeAction() != entry; ++n)
                QTest::keyClick(inner, Qt::Key_Down);
            QCOMPARE(inner->activeAction(), entry);
            QTest::keyClick(inner, Qt::Key_Return);
        }
        QTRY_VERIFY(!top->isVisible());
    }
    QStringList listTexts() const
    {
        QStringList texts;
        for (int row = 0; row < list()->count(); ++row)
            texts << list()->item(row)->text();
        return texts;
    }
    // The preset of the n-th message, read back by the real decoder.
    ParamMap decoded(int n) const { return decodedMessage(messages->at(n).at(0).toByteArray()); }
    // A preset message, as the editor's, read back by the real decoder.
    ParamMap decodedMessage(const QByteArray &message) const
    {
        ParamMap preset = window->presetManager->defaultParamMap;
        SysExEncDecode decoder;
        decoder.editBuffer = &preset;
        decoder.slotProcessSysEx(SysExDumps::dumpFromPresetMessage(message));
        return preset;
    }
    // A user's double-click on a row of the library list.
    void doubleClickRow(int row) const
    {
        const QRect rect = list()->visualItemRect(list()->item(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    ParamMap workingCopy(int index) const
    {
        return window->presetManager->jsonMasterMapEDITABLE.value(PresetManager::libraryKey(index)).toMap();
    }
};

// The fixture of the window tests: a fresh home with a library of these names, and the window.
class EditorTestCase : public QObject
{
protected:
    std::unique_ptr<EditorHome> home;
    std::unique_ptr<EditorWindow> editor;

    // With selectedPreset 0 or more, the editor starts with that preset selected last time.
    void startEditor(const QStringList &names, int selectedPreset = -1)
    {
        home = std::make_unique<EditorHome>();
        home->writeLibrary(names);
        if (selectedPreset >= 0)
            QSettings().setValue(QStringLiteral("selectedPreset"), selectedPreset);
        editor = std::make_unique<EditorWindow>();
    }
    void stopEditor()
    {
        editor.reset();
        home.reset();
    }
};

// The parameter bytes of a preset message, as the device reads them.
inline QByteArray presetParameterBytes(const QByteArray &message)
{
    return SysExDumps::unpackChunks(message, 16, 73).mid(4, 506);
}

// The parameter bytes the editor's codec makes of a preset.
inline QByteArray presetParameterBytes(const QVariantMap &preset)
{
    SysExEncDecode codec;
    codec.slotSysExEncodePreset(preset, 99);
    return presetParameterBytes(codec.txBuffer);
}

// The library file as it stands on disk.
inline QVariantMap libraryOnDisk(const EditorHome &home)
{
    QFile file(home.libraryPath());
    if (!file.open(QIODevice::ReadOnly))
        return QVariantMap();
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

// Stored values compare as numbers when they are numbers: an edit may store 150.0 for 150.
inline bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.type() == QVariant::String || b.type() == QVariant::String)
        return a.toString() == b.toString();
    return qFuzzyCompare(1.0 + a.toDouble(), 1.0 + b.toDouble());
}
