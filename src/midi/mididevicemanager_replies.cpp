/*
 * Asks a device for its firmware version over SysEx and reads the replies. slotStartPolling starts
 * a timer on the GUI thread. Each tick calls slotPollVersion, which sends either the generic
 * identity request or, for Fendrilo and Tandro, a longer version request. slotProcessSysEx
 * recognises a reply by its header and stores the boot loader and firmware bytes under
 * versionLock. It then stops polling and either hands the result to slotFwIdentityReply during an
 * update or compares it with the version given to slotSetExpectedFW. Any message it does not
 * recognise goes on to the application.
 */
#include "mididevicemanager.h"

#include <QDebug>

// Identity polling and the device's replies. slotProcessSysEx runs on the
// receive thread; the poll timer only ever on the GUI thread.

namespace {

const unsigned char identityRequest[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
// If this comes back in on the input, the output is wired back to it.
const unsigned char loopProbe[] = {0xF0, 0x7E, 0x7F, 0x7F, 0x24, 0xF7};
const char identityReplyHead[] = {char(0xF0), 0x7E, 0x00, 0x06, 0x02};
// Matched at offset 2, and Tandro's mark at offset 1, so a reply carries the same id and product
// bytes that siblingVersionRequest put at 1-5.
const char fendriloReplyMark[] = {0x0E, 0x22, 0x7A, 0x01};
const char tandroReplyMark[] = {0x00, 0x0E, 0x21, 0x7A, 0x14};

// A reply is read only when it holds every byte read from it and its F7.
const int identityReplyLength = 19;   // bytes 0-17 and F7
// Zarpo's identity reply is shorter than the generic one.
const int zarpoReplyLength = 17;      // bytes 0-15 and F7
const int siblingReplyLength = 70;    // bytes 0-68 and F7

// Builds a fixed 67-byte message with F0 at 0 and F7 at 66; the other unset bytes stay zero. For
// example, Fendrilo puts 00 0E 22 at 1-3 and 01 at 5.
QByteArray siblingVersionRequest(unsigned char id1, unsigned char id2, unsigned char id3, unsigned char product)
{
    QByteArray request(67, '\0');
    request[0] = char(0xF0);
    request[1] = char(id1);
    request[2] = char(id2);
    request[3] = char(id3);
    request[4] = char(0x7A);
    request[5] = char(product);
    request[57] = char(0x01);
    request[62] = char(0x04);
    request[63] = char(0x40);
    request[65] = char(0x30);
    request[66] = char(0xF7);
    return request;
}

bool startsWith(const QByteArray &message, const char *pattern, int length, int at = 0)
{
    // The size check runs first, so a short message fails instead of comparing a truncated slice;
    // the Tandro mark at 1 needs at least 6 bytes.
    return message.size() >= at + length && message.mid(at, length) == QByteArray::fromRawData(pattern, length);
}

bool wellFormed(const QByteArray &message, int length)
{
    // A longer message still passes if it ends in F7, and every index read later stays below
    // `length`. The size test also keeps back() off an empty array.
    return message.size() >= length && quint8(message.back()) == 0xF7;
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

void MidiDeviceManager::slotSetExpectedFW(QByteArray fwVer)
{
    // expectedFW_ is read on the receive thread by versionsMatch.
    std::lock_guard<std::mutex> guard(versionLock);
    expectedFW_ = fwVer;
}

void MidiDeviceManager::slotStartPolling()
{
    log(QStringLiteral("slotStartPolling called"));
    // Created once and parented to this; a later call only restarts it with the interval for the
    // current device.
    if (!pollTimer) {
        pollTimer = new QTimer(this);
        connect(pollTimer, SIGNAL(timeout()), this, SLOT(slotPollVersion()));
    }
    const bool slowSibling = deviceName == QLatin1String("Tandro") || deviceName == QLatin1String("Fendrilo");
    pollTimer->start(slowSibling ? 2000 : 500);
}

void MidiDeviceManager::slotStopPolling()
{
    if (pollTimer)
        pollTimer->stop();
}

void MidiDeviceManager::slotPollVersion()
{
    log(QStringLiteral("slotPollVersion called - in_open: ") + (in_open ? "true" : "false")
        + QStringLiteral(" out_open: ") + (out_open ? "true" : "false"));
    // With closed ports an ordinary poll does nothing; only during an update does it count and
    // still send.
    if (!(portIn != -1 && portOut != -1 && in_open && out_open)) {
        if (!fwUpdateRequested)
            return;
        // Closed ports only count here: the update's phase deadline ends a
        // wait for a device that does not come back, whoever polls meanwhile.
        log(QStringLiteral("pollTimeout: ") + QString::number(pollTimeout));
        // The count stops at 255 instead of wrapping.
        if (pollTimeout < 255)
            ++pollTimeout;
    }
    QByteArray request;
    if (deviceName == QLatin1String("Fendrilo"))
        request = siblingVersionRequest(0x00, 0x0E, 0x22, 0x01);
    else if (deviceName == QLatin1String("Tandro"))
        request = siblingVersionRequest(0x00, 0x0E, 0x21, 0x14);
    else
        request = QByteArray(reinterpret_cast<const char *>(identityRequest), sizeof identityRequest);
    slotSendSysExBA(request);
}

void MidiDeviceManager::slotTestFeedbackLoop()
{
    QByteArray probe(reinterpret_cast<const char *>(loopProbe), sizeof loopProbe);
    slotSendSysExBA(probe);
}

bool MidiDeviceManager::versionsMatch() const
{
    std::lock_guard<std::mutex> guard(versionLock);
    // Only whole versions count: an unset or short one never matches.
    return fwVersion_.size() == 3 && expectedFW_.size() == 3 && fwVersion_ == expectedFW_;
}

void MidiDeviceManager::slotProcessSysEx(QByteArray sysExMessageByteArray, std::vector<unsigned char> *message)
{
    const QByteArray &msg = sysExMessageByteArray;
    log(QStringLiteral("slotProcessSysEx called - PID: ") + QString::number(ProductId) + QStringLiteral(" deviceName: ")
        + deviceName);

    // Processing does not stop here: the probe matches no reply head, so it also reaches the
    // application branch below.
    if (msg.startsWith(QByteArray::fromRawData(reinterpret_cast<const char *>(loopProbe), sizeof loopProbe))) {
        log(QStringLiteral("*** FEEDBACK LOOP DETECTED, MIDI PORTS CLOSED *** - ") + hex(msg));
        // Ports are closed on the GUI thread, where they were opened; until
        // then everything that comes in is ignored.
        inputHalted = true;
        QMetaObject::invokeMethod(this, [this]() { handleFeedbackLoop(); }, Qt::QueuedConnection);
    }

    if (deviceName == QLatin1String("Fendrilo") && startsWith(msg, fendriloReplyMark, 4, 2)) {
        // A bad reply returns before polling stops, so the next tick asks again.
        if (!wellFormed(msg, siblingReplyLength)) {
            log(QStringLiteral("dropped a malformed Fendrilo fw reply of ") + QString::number(msg.size()) + " bytes");
            return;
        }
        log(QStringLiteral("Fendrilo fw reply: ") + hex(msg));
        {
            std::lock_guard<std::mutex> guard(versionLock);
            // The version is the single byte at 68; for example, byte 68 = 0x05 stores 05.
            fwVersion_ = msg.mid(68, 1);
        }
        log(QStringLiteral("Fendrilo fw ver: ") + QString::number(quint8(msg[68])));
    } else if (deviceName == QLatin1String("Tandro") && startsWith(msg, tandroReplyMark, 5, 1)) {
        if (!wellFormed(msg, siblingReplyLength)) {
            log(QStringLiteral("dropped a malformed Tandro fw reply of ") + QString::number(msg.size()) + " bytes");
            return;
        }
        log(QStringLiteral("Tandro fw reply - version: ") + QString::number(quint8(msg[68])));
        std::lock_guard<std::mutex> guard(versionLock);
        fwVersion_ = msg.mid(68, 1);
    } else if (startsWith(msg, identityReplyHead, 5)) {
        const bool zarpo = deviceName == QLatin1String("Zarpo");
        // Zarpo needs 17 bytes and others 19, the last being F7.
        if (!wellFormed(msg, zarpo ? zarpoReplyLength : identityReplyLength)) {
            log(QStringLiteral("dropped a malformed ID Reply of ") + QString::number(msg.size()) + " bytes: " + hex(msg));
            return;
        }
        // Versions first: the flag and the signals below report them.
        QByteArray bl;
        QByteArray fw;
        if (zarpo) {
            bl.append(msg[13]).append(msg[12]);
            // Bootloader bytes come swapped from 13,12. Firmware is the high nibble of 15, its low
            // nibble, then byte 14: 15=0x23, 14=0x05 gives 02 03 05.
            fw.append(char((quint8(msg[15]) >> 4) & 0x0F)).append(char(quint8(msg[15]) & 0x0F)).append(msg[14]);
            log(QStringLiteral("Zarpo fw reply- BL: ") + hex(bl) + QStringLiteral(" FW: ") + hex(fw)
                + QStringLiteral(" fullMsg: ") + hex(msg));
        } else {
            // Bytes 12-14 are the boot loader and 15-17 the firmware.
            bl = msg.mid(12, 3);
            fw = msg.mid(15, 3);
            log(QStringLiteral("ID Reply - BL: ") + hex(bl) + QStringLiteral(" FW: ") + hex(fw));
        }
        {
            std::lock_guard<std::mutex> guard(versionLock);
            blVersion_ = bl;
            fwVersion_ = fw;
        }
        // Only identity replies set this; a sibling reply leaves the earlier value in place.
        bootloaderMode = msg[9] == 1;
    } else {
        log(QStringLiteral("passing SysEx to applicaiton"));
        // Passed on both as the byte array and as the raw vector; polling keeps running.
        emit signalRxSysExBA(msg);
        emitRxSysEx(message);
        return;
    }

    // Signalled rather than called, since the timer lives on the GUI thread.
    emit signalStopPolling();
    // Read once so every decision below sees the same value.
    const bool updating = fwUpdateRequested;
    if (bootloaderMode) {
        log(QStringLiteral("Device in bootloader mode"));
        emit signalBootloaderMode(updating);
    }
    const QString versions = QStringLiteral("fwv: ") + hex(fwVersion()) + QStringLiteral(" cfwv: ") + hex(expectedFW());
    if (updating) {
        // The update moves on on the GUI thread, after the stop above.
        log(QStringLiteral("reply during a firmware update - ") + versions);
        QMetaObject::invokeMethod(this, "slotFwIdentityReply", Qt::QueuedConnection, Q_ARG(bool, bootloaderMode),
                                  Q_ARG(QByteArray, fwVersion()));
        return;
    }
    // Outside an update, a device in boot loader mode gets no version check.
    if (bootloaderMode)
        return;
    if (versionsMatch()) {
        log(QStringLiteral("emit fw match - ") + versions);
        // Only a match marks the device connected; a mismatch leaves `connected` as it was.
        connected = true;
        emit signalFirmwareDetected(this, true);
        emit signalConnected(true);
    } else {
        log(QStringLiteral("emit fw mismatch - ") + versions);
        emit signalFirmwareDetected(this, false);
    }
}
