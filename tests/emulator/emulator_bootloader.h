#pragma once

#include <QByteArray>
#include <QObject>

#include <mutex>

class DeviceEmulator;

// The device's update path: the enter-bootloader message makes it drop its
// ports and come back answering from its bootloader; the bootloader takes one
// image (from any number of MIDI events), then the device drops its ports
// again and comes back with the new firmware. Its global settings stay as
// they were throughout. Switches make each step fail.
//
// handle() runs on the emulator's receive thread; the port drops and returns
// run on the emulator's own thread, from its event loop.
class EmulatorBootloader : public QObject
{
    Q_OBJECT
public:
    struct Switches
    {
        bool entersBootloader = true;   // false: the command is ignored
        bool bootloaderAnswers = true;  // false: back in the bootloader, but silent
        bool takesImage = true;         // false: the bootloader keeps answering after an image
        bool answersAfterImage = true;  // false: after an image it keeps its ports but falls silent
        int awayMs = 300;               // ports gone at each restart
        QByteArray newFirmware = QByteArray("\x02\x00\x03", 3);
    };

    static const QByteArray enterBootloaderMessage; // the 17 bytes of product 25

    explicit EmulatorBootloader(DeviceEmulator *device);

    void setSwitches(const Switches &switches);
    Switches switches() const;

    // Takes what belongs to the update path: the enter-bootloader message,
    // and in the bootloader an image's bytes. True when `received` was one.
    bool handle(const QByteArray &received, bool inBootloader);

    int enterCommands() const;
    int images() const;
    int lastImageEvents() const;   // MIDI events the last image came in
    int lastImageLength() const;
    QByteArray lastImageSha256() const;
    int restarts() const;          // port drops so far

private slots:
    void restart(bool intoBootloader);
    void fallSilent();

private:
    DeviceEmulator *const device;
    mutable std::mutex lock;
    Switches sw;
    QByteArray image;              // the image being received
    int imageEvents = 0;
    int enterCount = 0;
    int imageCount = 0;
    int lastEvents = 0;
    int lastLength = 0;
    QByteArray lastSha;
    int restartCount = 0;
};
