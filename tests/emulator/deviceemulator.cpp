/*
 * Plays the device on the host's MIDI system for tests. plug opens a virtual input and output
 * port, and RtMidi's callback hands each incoming message to receive. receive records the message
 * with a time stamp, answers identity requests, and passes it to the bootloader path, the globals
 * store and any added responders, then sends all their replies. Three mutexes split the shared
 * state: lock guards the record, identity and responders; sendLock keeps one writer on the output
 * port; deliveryLock together with inputGate lets unplug wait out a callback still delivering.
 * Replies leave from the receive thread, unless the globals ask for a delay, in which case a timer
 * on the emulator's own thread sends them.
 */
#include "deviceemulator.h"

#include "emulator_bootloader.h"
#include "emulator_globals.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {
// Only the first two bytes of an identity request; receive checks its length and bytes 3 and 4
// itself.
const QByteArray identityRequestHead("\xF0\x7E", 2);
}

DeviceEmulator::DeviceEmulator(QString client, QString port, QObject *parent)
    : QObject(parent), clientName(std::move(client)), portName(std::move(port)), trap(QStringLiteral("Emulator")),
      globalSettings(std::make_unique<EmulatorGlobals>()),
      bootloaderPath(std::make_unique<EmulatorBootloader>(this))
{
    // Received::atMs counts milliseconds from construction, not from plug.
    clock.start();
}

DeviceEmulator::~DeviceEmulator()
{
    // Closes the gate before the ports go, so no callback runs into an emulator being destroyed.
    unplug();
}

QByteArray DeviceEmulator::identityReply(const Identity &identity)
{
    // F0 7E 00 06 02, maker 00 0F 3A, family 7A 19, flag, 2 unused bytes,
    // bootloader and firmware versions, F7.
    QByteArray reply("\xF0\x7E\x00\x06\x02\x00\x0F\x3A\x7A", 9);
    // 1 while the emulator answers as its bootloader, 0 from the firmware.
    reply.append(char(identity.bootloader ? 1 : 0));
    reply.append(QByteArray("\x19\x00", 2));
    // Each version is cut or zero-padded to exactly three bytes, so the reply length stays fixed:
    // "\x02\x00" becomes 02 00 00.
    reply.append(identity.blVersion.left(3).leftJustified(3, '\0'));
    reply.append(identity.fwVersion.left(3).leftJustified(3, '\0'));
    reply.append(char(0xF7));
    // A short reply still ends with F7, as every SysEx message on the wire does.
    if (identity.length < reply.size())
        reply = reply.left(std::max(identity.length - 1, 1)).append(char(0xF7));
    // Untruncated, the reply is 9 + 1 + 2 + 3 + 3 + 1 = 19 bytes, the default length. With length
    // 10 it keeps the first 9 bytes and adds F7; a length of 1 or less still keeps F0, giving F0
    // F7.
    return reply;
}

bool DeviceEmulator::plug(QString *why)
{
    // A second plug is a no-op that reports success.
    if (isPlugged())
        return true;
    // A test plugs right after a restart of the MIDI system: the editor's ports of the lost one
    // may still be on their way out.
    MidiPlatform::waitForDeadReleased();
    QString reason;
    // The gate opens before the port exists so the first message after openVirtualPort is
    // delivered; every failure path below closes it again through stopDelivery.
    inputGate = true;
    auto newIn = MidiPlatform::makeIn((clientName + QStringLiteral(" Out")).toStdString(), 1000, trap, &reason);
    // The output is only attempted once the input came up, so `reason` holds the first failure.
    auto newOut = newIn ? MidiPlatform::makeOut((clientName + QStringLiteral(" In")).toStdString(), trap, &reason)
                        : nullptr;
    try {
        // A failed creation goes through the same catch as a failed open, so cleanup has one path.
        if (!newIn || !newOut)
            throw RtMidiError(reason.toStdString(), RtMidiError::DRIVER_ERROR);
        // The device's input is where the editor's output sends, so the
        // emulator's receiving port lives under the "In" client and vice versa.
        trap.arm();
        // Set before opening so no message arrives without a handler; `this` comes back as the
        // callback's user data.
        newIn->setCallback(&DeviceEmulator::inputCallback, this);
        // RtMidi drops SysEx, timing and active sensing by default; all three must reach the
        // record.
        newIn->ignoreTypes(false, false, false);
        newIn->openVirtualPort(portName.toStdString());
        trap.rethrow();
        newOut->openVirtualPort(portName.toStdString());
        trap.rethrow();
    } catch (const RtMidiError &e) {
        // newIn and newOut are local and die on return, so a failed plug leaves in and out
        // untouched and isPlugged false.
        stopDelivery();
        if (why)
            *why = QString::fromStdString(e.getMessage());
        return false;
    }
    // A large or cut SysEx on ALSA goes to whoever subscribed to the output
    // port; the platform's sender finds them by the port's system name.
    const QString outClient = clientName + QStringLiteral(" In:");
    QString outName;
    // Scans the input's view of all ports for the one the new output created. If several match the
    // last one wins; if none does, outSystemName stays empty.
    for (unsigned i = 0; i < newIn->getPortCount(); ++i) {
        const QString name = QString::fromStdString(newIn->getPortName(i));
        if (name.startsWith(outClient) && MidiPlatform::portNameFix(name) == portName)
            outName = name;
    }
    {
        // The port and its system name change together under sendLock, so send never pairs one
        // with the other's old value.
        std::lock_guard<std::mutex> guard(sendLock);
        out = std::move(newOut);
        outSystemName = outName;
    }
    in = std::move(newIn);
    return true;
}

void DeviceEmulator::unplug()
{
    if (in) {
        // Waits until no callback is inside receive before the input port is closed.
        stopDelivery();
        in->closePort();
        in.reset();
    }
    // Taken for the output so that a send running on another thread finishes before the port
    // closes.
    std::lock_guard<std::mutex> guard(sendLock);
    if (out) {
        out->closePort();
        out.reset();
    }
}

bool DeviceEmulator::isPlugged() const
{
    return in != nullptr;
}

void DeviceEmulator::setIdentity(const Identity &identity)
{
    std::lock_guard<std::mutex> guard(lock);
    ident = identity;
}

DeviceEmulator::Identity DeviceEmulator::identity() const
{
    std::lock_guard<std::mutex> guard(lock);
    return ident;
}

void DeviceEmulator::addResponder(Responder responder)
{
    std::lock_guard<std::mutex> guard(lock);
    responders.append(std::move(responder));
}

bool DeviceEmulator::send(const QByteArray &bytes, QString *why)
{
    // Held across the whole write because replies can come from the receive thread and from
    // sendLater's timer at once.
    std::lock_guard<std::mutex> guard(sendLock);
    try {
        if (!out)
            throw RtMidiError("the emulator is unplugged", RtMidiError::INVALID_USE);
        const std::vector<unsigned char> message(bytes.begin(), bytes.end());
        MidiPlatform::sendWhole(*out, trap, message, outSystemName);
    } catch (const RtMidiError &e) {
        if (why)
            *why = QString::fromStdString(e.getMessage());
        return false;
    }
    return true;
}

QList<DeviceEmulator::Received> DeviceEmulator::received() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

// Works on the snapshot that received() copies, so lock is held only for the copy.
QList<QByteArray> DeviceEmulator::receivedBytes() const
{
    QList<QByteArray> bytes;
    for (const Received &r : received())
        bytes << r.bytes;
    return bytes;
}

int DeviceEmulator::identityRequests() const
{
    std::lock_guard<std::mutex> guard(lock);
    return identityRequestCount;
}

void DeviceEmulator::clearReceived()
{
    std::lock_guard<std::mutex> guard(lock);
    // Resets the identity request count too; identity, responders and the ports are kept.
    log.clear();
    identityRequestCount = 0;
}

EmulatorGlobals &DeviceEmulator::globals() const
{
    return *globalSettings;
}

EmulatorBootloader &DeviceEmulator::bootloader() const
{
    return *bootloaderPath;
}

void DeviceEmulator::stopDelivery()
{
    // Once the gate is closed, taking deliveryLock waits for a callback already past its second
    // check to finish. Later callbacks see the closed gate and deliver nothing.
    inputGate = false;
    std::lock_guard<std::mutex> guard(deliveryLock);
}

void DeviceEmulator::inputCallback(double, std::vector<unsigned char> *message, void *self)
{
    auto *emulator = static_cast<DeviceEmulator *>(self);
    // A cheap check without the lock; the gate is checked again under deliveryLock because
    // stopDelivery may close it in between.
    if (!message || message->empty() || !emulator->inputGate)
        return;
    std::lock_guard<std::mutex> guard(emulator->deliveryLock);
    if (!emulator->inputGate)
        return;
    emulator->receive(
        QByteArray(reinterpret_cast<const char *>(message->data()), int(message->size())));
}

void DeviceEmulator::receive(const QByteArray &bytes)
{
    QList<QByteArray> replies;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Every non-empty message is logged, whoever handles it afterwards.
        log.append({clock.elapsed(), bytes});
        // Identity request: F0 7E <any device> 06 01 F7.
        if (bytes.size() == 6 && bytes.startsWith(identityRequestHead) && bytes[3] == 0x06 && bytes[4] == 0x01) {
            // Counted even when ident.answer is false, so tests can see requests a silent device
            // ignored; F0 7E 7F 06 01 F7 counts.
            ++identityRequestCount;
            if (ident.answer)
                replies << identityReply(ident);
        }
        // The bootloader knows identity requests and the image only.
        if (!bootloaderPath->handle(bytes, ident.bootloader) && !ident.bootloader) {
            // In the bootloader the globals never see a message; outside it they see only what the
            // bootloader did not take.
            QList<QByteArray> globalsReplies;
            globalSettings->handle(bytes, &globalsReplies);
            // Delayed replies leave through sendLater instead of joining `replies`, so they go out
            // after this call's own replies.
            if (globalSettings->replyDelay() > 0)
                sendLater(globalsReplies, globalSettings->replyDelay());
            else
                replies << globalsReplies;
        }
        // Responders see every message, including ones handled above, and run with `lock` held.
        // std::mutex is not recursive, so a responder must not call members such as identity() or
        // received() that take it.
        for (const Responder &responder : responders)
            replies << responder(bytes);
    }
    // Sent only after `lock` is released, in the order identity reply, globals replies, responder
    // replies; send's sendLock is never held together with lock.
    for (const QByteArray &reply : replies)
        send(reply);
    // Emitted on the receive thread; receivers in other threads get it queued by Qt's automatic
    // connection.
    emit messageReceived(bytes);
}

void DeviceEmulator::sendLater(const QList<QByteArray> &replies, int delayMs)
{
    // An empty list schedules no timer at all.
    if (replies.isEmpty())
        return;
    // The receive thread has no event loop; the timer runs on the emulator's.
    QMetaObject::invokeMethod(
        this,
        [this, replies, delayMs] {
            // The replies were copied into both lambdas, so they keep the settings as they were
            // when the request arrived.
            QTimer::singleShot(delayMs, this, [this, replies] {
                for (const QByteArray &reply : replies)
                    send(reply);
            });
        },
        Qt::QueuedConnection);
}
