#pragma once

// Support of the receiving tests: a codec wired as the main window wires it, with the
// preset library's data kept in a temporary folder, and an answerer for the modal
// corrupt-preset dialog.

#include "mididevicemanager.h"
#include "presetmanager.h"
#include "sysexencdecode.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// The preset library reads and writes its file and settings under these folders.
class IsolatedData
{
public:
    IsolatedData()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Zembra Instruments"));
        QCoreApplication::setApplicationName(QStringLiteral("Velkora Editor"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QLatin1String("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QLatin1String("/config")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QLatin1String("/config"));
    }

private:
    QTemporaryDir dir;
};

// Puts the link where an update stands, as its own steps would.
class MidiLinkTestAccess
{
public:
    static void standAt(MidiDeviceManager &link, MidiDeviceManager::FwUpdateState state)
    {
        link.fwUpdateRequested = true;
        link.fwState = state;
    }
};

struct CodecFixture
{
    MidiDeviceManager link;
    PresetManager library;
    SysExEncDecode codec;
    QSignalSpy processed{&codec, SIGNAL(signalPresetProcessed(uchar))};

    CodecFixture()
    {
        codec.deviceManager = &link;
        codec.presetManager = &library;
        codec.editBuffer = &library.editBuffer;
    }
};

// Answers the corrupt-preset dialog whenever one opens, noting what it showed.
class DialogAnswerer
{
public:
    explicit DialogAnswerer(std::function<void()> onOpen = {}) : onOpen(std::move(onOpen))
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }

    int shown = 0;
    QString keys;
    QString message;
    QSize size;
    Qt::WindowFlags flags;
    QRect buttonGeometry;

private:
    void answer()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ++shown;
        size = dialog->size();
        flags = dialog->windowFlags();
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        if (labels.size() == 2) {
            message = labels.at(0)->text();
            keys = labels.at(1)->text();
        }
        if (onOpen)
            onOpen();
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Continue")) {
                buttonGeometry = button->geometry();
                button->click();
                return;
            }
        }
        dialog->reject(); // never hang, even if the button went missing
    }

    QTimer timer;
    std::function<void()> onOpen;
};
