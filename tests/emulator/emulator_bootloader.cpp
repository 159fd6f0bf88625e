/*
 * Plays the device's update path. handle runs under `lock` on the emulator's receive thread and
 * only decides what happens. The port drops and returns are queued to this object's thread with
 * invokeMethod, since the receive thread has no event loop. restart drops the emulator's ports
 * after a short delay, waits awayMs, rewrites the emulator's identity for bootloader or firmware
 * and plugs again. Counters under the same lock let tests read what happened.
 */
#include "emulator_bootloader.h"

#include "deviceemulator.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QTimer>

namespace {
// A bootloader message must begin with these bytes to start an image; later pieces are appended
// without a check.
const QByteArray imageHead = QByteArray::fromHex("f0000f3a7a19");
// A device restarts a moment after it has taken a command or an image.
const int restartDelayMs = 20;
}

const QByteArray EmulatorBootloader::enterBootloaderMessage =
    QByteArray::fromHex("f0000f3a7a190001000211005a620030f7");

// The emulator owns this object, so `device` outlives it.
EmulatorBootloader::EmulatorBootloader(DeviceEmulator *device) : device(device) {}

void EmulatorBootloader::setSwitches(const Switches &switches)
{
    std::lock_guard<std::mutex> guard(lock);
    sw = switches;
}

EmulatorBootloader::Switches EmulatorBootloader::switches() const
{
    std::lock_guard<std::mutex> guard(lock);
    return sw;
}

bool EmulatorBootloader::handle(const QByteArray &received, bool inBootloader)
{
    std::lock_guard<std::mutex> guard(lock);
    // Outside the bootloader only the exact enter message counts; anything else returns false and
    // goes on to the globals.
    if (!inBootloader) {
        if (received != enterBootloaderMessage)
            return false;
        // Counted even when the switch makes the device ignore the command.
        ++enterCount;
        if (sw.entersBootloader)
            QMetaObject::invokeMethod(this, "restart", Qt::QueuedConnection, Q_ARG(bool, true));
        return true;
    }
    // The bootloader knows one message, the image; it may come in pieces.
    if (image.isEmpty() && !received.startsWith(imageHead))
        return false;
    // Once an image has started, every message is appended to it, whatever it begins with.
    image.append(received);
    ++imageEvents;
    // A piece not ending in F7 leaves the image open. Sent as three events, the first two return
    // here and the third completes it with lastEvents 3.
    if (quint8(image.back()) != 0xF7)
        return true;
    ++imageCount;
    lastEvents = imageEvents;
    lastLength = image.size();
    lastSha = QCryptographicHash::hash(image, QCryptographicHash::Sha256);
    qInfo().noquote() << "Emulator: bootloader took an image of" << lastLength << "bytes in" << lastEvents << "events";
    image.clear();
    imageEvents = 0;
    // A false answersAfterImage wins over takesImage. With takesImage false and answersAfterImage
    // true nothing is queued, so the bootloader keeps answering.
    if (!sw.answersAfterImage)
        QMetaObject::invokeMethod(this, "fallSilent", Qt::QueuedConnection);
    else if (sw.takesImage)
        QMetaObject::invokeMethod(this, "restart", Qt::QueuedConnection, Q_ARG(bool, false));
    return true;
}

void EmulatorBootloader::restart(bool intoBootloader)
{
    // Switches are copied when restart runs, so a later setSwitches does not change a restart
    // already under way.
    const Switches now = switches();
    QTimer::singleShot(restartDelayMs, this, [this, intoBootloader, now]() {
        // Runs on this object's thread, from the timer, not on the receive thread that asked for
        // the restart.
        device->unplug();
        {
            std::lock_guard<std::mutex> guard(lock);
            ++restartCount;
        }
        QTimer::singleShot(now.awayMs, this, [this, intoBootloader, now]() {
            DeviceEmulator::Identity identity = device->identity();
            identity.bootloader = intoBootloader;
            // A return to the firmware always answers; the bootloader is silent only when
            // bootloaderAnswers is off.
            identity.answer = !intoBootloader || now.bootloaderAnswers;
            // Only the firmware takes newFirmware; the bootloader keeps whatever firmware version
            // the identity held.
            if (!intoBootloader)
                identity.fwVersion = now.newFirmware;
            device->setIdentity(identity);
            QString why;
            // A failed plug is only logged, and the device stays unplugged.
            if (!device->plug(&why))
                qWarning().noquote() << "Emulator: could not come back after a restart:" << why;
        });
    });
}

void EmulatorBootloader::fallSilent()
{
    // Ports stay up; only identity replies stop. The read and write are two separately locked
    // steps on the emulator.
    DeviceEmulator::Identity identity = device->identity();
    identity.answer = false;
    device->setIdentity(identity);
}

int EmulatorBootloader::enterCommands() const
{
    std::lock_guard<std::mutex> guard(lock);
    return enterCount;
}

int EmulatorBootloader::images() const
{
    std::lock_guard<std::mutex> guard(lock);
    return imageCount;
}

int EmulatorBootloader::lastImageEvents() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lastEvents;
}

int EmulatorBootloader::lastImageLength() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lastLength;
}

QByteArray EmulatorBootloader::lastImageSha256() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lastSha;
}

int EmulatorBootloader::restarts() const
{
    std::lock_guard<std::mutex> guard(lock);
    return restartCount;
}
