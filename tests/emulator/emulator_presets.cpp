/*
 * Builds a responder for DeviceEmulator that keeps presets in slots 0 to 3 and an edit buffer, and
 * answers preset requests with a dump. receive runs on the MIDI thread under `lock`. It records
 * active sensing times and other short messages, checks preset messages and requests with the
 * fault functions, stores a message's parameter bytes, and answers a request with dumpLocked or
 * holds the answer for takeHeldAnswers. Dumps and setPreset share one codec whose corrupt-preset
 * dialog is replaced by a log line; `memory` keeps only the parameter bytes of each slot, without
 * head or checksum. Tests read stored, refused and answered counts from the event log.
 */
#include "emulator_presets.h"

#include "sysexdumps.h"
#include "sysexencdecode.h"
#include "sysexpacking.h"
#include "sysextables.h"

#include <QDebug>

namespace {

const QByteArray deviceHeader = QByteArray::fromHex("f0000f3a7a190001");
const QByteArray presetCommand = QByteArray::fromHex("00022220");
const QByteArray requestCommand = QByteArray::fromHex("00025002");
const QByteArray dataLineHead = QByteArray::fromHex("a101fb");
// Byte offsets in a message where the header line's chunk and the data line's chunks begin.
constexpr int headerLineAt = 8;
constexpr int dataLineAt = 16;
constexpr int dataLineChunks = 73;
// Byte offset of the slot in a request; the bytes around it must be zero.
constexpr int requestSlotAt = 16;

// The decoder shows a dialog for values out of range; here nobody could click it.
class QuietCodec : public SysExEncDecode
{
protected:
    // Replaces the dialog with a log line, since nobody could click it here.
    void showCorruptPresetDialog(const QString &keys) override
    {
        qDebug().noquote() << "Emulator: stored preset has values out of range:" << keys;
    }
};

bool isPresetMessage(const QByteArray &bytes)
{
    // A loose match on the first four header bytes and the command at 8; presetMessageFault then
    // does the full checks, so a near miss is logged as refused instead of passing silently.
    return bytes.size() >= 12 && bytes.startsWith(deviceHeader.left(4)) && bytes.mid(8, 4) == presetCommand;
}

bool isPresetRequest(const QByteArray &bytes)
{
    return bytes.size() >= 12 && bytes.startsWith(deviceHeader.left(4)) && bytes.mid(8, 4) == requestCommand;
}

// Positions in the data line of the high bytes of its 16-bit values (the gains and the tempo):
// the device's checksum, like the codec's, adds only their low bytes.
const QVector<bool> &sixteenBitHighBytes()
{
    // Built once on first use; C++ makes the initialisation of a function-local static happen only
    // once, even across threads.
    static const QVector<bool> high = [] {
        QVector<bool> marks(dataLineChunks * 7, false);
        // Each key before the sequencer takes one byte, and a 16-bit key takes two, with its high
        // byte marked. If key 0 is 16-bit, position 4 is marked and 5 is not.
        int at = 4; // after the line's three head bytes and the slot byte
        for (int key = 0; key < SysExTables::sequencerFirstKeyIndex; ++key) {
            if (SysExTables::isSixteenBitKey(key))
                marks[at++] = true;
            ++at;
        }
        // The sequencer block: length, clock byte, then the tempo, high byte first.
        marks[at + 2] = true;
        return marks;
    }();
    return high;
}

int firstHighByte(const QByteArray &bytes)
{
    // Skips F0 and the final F7; returns the first index with the top bit set, or -1.
    for (int i = 1; i < bytes.size() - 1; ++i)
        if (uchar(bytes.at(i)) & 0x80)
            return i;
    return -1;
}

} // namespace

std::shared_ptr<EmulatorPresets> EmulatorPresets::install(DeviceEmulator *emulator)
{
    // The responder holds its own shared_ptr, so the presets live as long as the emulator keeps
    // the responder, whatever the caller does with its copy.
    std::shared_ptr<EmulatorPresets> presets(new EmulatorPresets);
    emulator->addResponder([presets](const QByteArray &bytes) { return presets->receive(bytes); });
    return presets;
}

EmulatorPresets::EmulatorPresets() : codec(new QuietCodec)
{
    clock.start();
    // Each slot starts from an empty preset run through the codec, never from empty bytes.
    for (int slot : {0, 1, 2, 3, editBufferSlot})
        setPreset(slot, QVariantMap());
}

EmulatorPresets::~EmulatorPresets() = default;

bool EmulatorPresets::isSlot(int slot)
{
    return slotIndex(slot) >= 0;
}

int EmulatorPresets::slotIndex(int slot)
{
    // Slots 0 to 3 map to themselves and editBufferSlot to index 4; anything else gives -1.
    if (slot >= 0 && slot <= 3)
        return slot;
    return slot == editBufferSlot ? 4 : -1;
}

QByteArray EmulatorPresets::presetRequest(int slot)
{
    // 8 + 4 + 12 + 1 = 25 bytes, with the slot at offset 16.
    QByteArray request = deviceHeader + requestCommand + QByteArray(12, '\0') + QByteArray(1, char(0xF7));
    request[requestSlotAt] = char(slot);
    return request;
}

QString EmulatorPresets::presetRequestFault(const QByteArray &m)
{
    if (m.size() != presetRequestSize)
        return QStringLiteral("request of %1 bytes, not %2").arg(m.size()).arg(presetRequestSize);
    if (!m.startsWith(deviceHeader))
        return QStringLiteral("request with another header");
    if (uchar(m.at(presetRequestSize - 1)) != 0xF7)
        return QStringLiteral("request without its F7");
    // Bytes 12 to 15 and 17 to 23 must be zero; 16 is the slot and the last byte is F7.
    if (m.mid(12, 4) != QByteArray(4, '\0') || m.mid(17, 7) != QByteArray(7, '\0'))
        return QStringLiteral("request with bytes that should be zero");
    if (!isSlot(uchar(m.at(requestSlotAt))))
        return QStringLiteral("request for slot %1").arg(uchar(m.at(requestSlotAt)));
    return QString();
}

QString EmulatorPresets::presetMessageFault(const QByteArray &m)
{
    if (m.size() != presetMessageSize)
        return QStringLiteral("preset message of %1 bytes, not %2").arg(m.size()).arg(presetMessageSize);
    if (!m.startsWith(deviceHeader))
        return QStringLiteral("preset message with another header");
    if (uchar(m.at(m.size() - 1)) != 0xF7)
        return QStringLiteral("preset message without its F7");
    const int high = firstHighByte(m);
    if (high >= 0)
        return QStringLiteral("preset message with a byte above 7F at %1").arg(high);

    const QByteArray headerLine = SysExDumps::unpackChunks(m, headerLineAt, 1);
    // The codec's CRC step without the codec: this runs on the MIDI system's thread, where no
    // widget may be made.
    const quint16 expected = SysExPacking::crc(reinterpret_cast<const uchar *>(headerLine.constData()), 4);
    // The CRC is carried in header line bytes 4 and 5, high first, over the first four bytes.
    const quint32 crc = (uchar(headerLine.at(4)) << 8) | uchar(headerLine.at(5));
    if (crc != expected)
        return QStringLiteral("preset message whose header line CRC is %1, not %2")
            .arg(crc, 4, 16, QLatin1Char('0'))
            .arg(expected, 4, 16, QLatin1Char('0'));

    const QByteArray line = SysExDumps::unpackChunks(m, dataLineAt, dataLineChunks);
    if (!line.startsWith(dataLineHead))
        return QStringLiteral("preset message whose data line begins %1").arg(QString::fromLatin1(line.left(3).toHex(' ')));
    // The slot is the data line's fourth byte, after its three head bytes.
    if (!isSlot(uchar(line.at(3))))
        return QStringLiteral("preset message for slot %1").arg(uchar(line.at(3)));
    // Adds bytes from the slot up to the one before the checksum, skipping marked high bytes.
    // value() gives false beyond the vector, and the sum wraps at 256.
    uchar sum = 0;
    for (int i = 3; i < line.size() - 1; ++i)
        if (!sixteenBitHighBytes().value(i))
            sum = uchar(sum + uchar(line.at(i)));
    if (sum != uchar(line.at(line.size() - 1)))
        return QStringLiteral("preset message whose checksum is %1, not %2")
            .arg(uchar(line.at(line.size() - 1)), 2, 16, QLatin1Char('0'))
            .arg(sum, 2, 16, QLatin1Char('0'));
    return QString();
}

QList<QByteArray> EmulatorPresets::receive(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    const qint64 now = clock.elapsed();
    // The time is taken before any check, but an empty message is not recorded at all.
    if (bytes.isEmpty())
        return {};
    const uchar status = uchar(bytes.at(0));
    if (status != 0xF0) {
        // Only a lone FE counts as active sensing; a longer message starting with FE goes to
        // shorts.
        if (status == 0xFE && bytes.size() == 1)
            senseTimes << now;
        else
            shorts << bytes;
        return {};
    }
    const bool message = isPresetMessage(bytes);
    // Other SysEx, such as identity or globals messages, is left to the emulator's other handlers.
    if (!message && !isPresetRequest(bytes))
        return {};
    const QString fault = message ? presetMessageFault(bytes) : presetRequestFault(bytes);
    if (!fault.isEmpty()) {
        qDebug().noquote() << "Emulator: refused" << fault;
        // Refusals are logged with slot -1, so they never count for stored().
        log << Event{now, QStringLiteral("refused: ") + fault, -1};
        return {};
    }
    if (message) {
        const QByteArray line = SysExDumps::unpackChunks(bytes, dataLineAt, dataLineChunks);
        const int slot = uchar(line.at(3));
        // Keeps the parameters after the three head bytes and the slot byte.
        memory[size_t(slotIndex(slot))] = line.mid(4, parameterBytes);
        log << Event{now, QStringLiteral("stored"), slot};
        return {};
    }
    const int slot = uchar(bytes.at(requestSlotAt));
    // A held answer is built now from memory as it is, so a later store does not change it.
    if (answersHeld)
        return holdAnswer(now, slot);
    log << Event{now, QStringLiteral("answered"), slot};
    return {dumpLocked(slot)};
}

QByteArray EmulatorPresets::dumpLocked(int slot) const
{
    // A dump's data is the slot byte, the slot's parameters and four zero bytes, fed to the
    // codec's encoder one byte at a time.
    const QByteArray data = QByteArray(1, char(slot)) + memory[size_t(slotIndex(slot))] + QByteArray(4, '\0');
    // txBuffer belongs to the one shared codec, so every caller must hold `lock`.
    codec->txBuffer.clear();
    codec->midi_chunk_init();
    for (char byte : data)
        codec->midi_sx_encode_char(uchar(byte));
    return deviceHeader + codec->txBuffer + QByteArray(1, char(0xF7));
}

QByteArray EmulatorPresets::dump(int slot) const
{
    // An unknown slot gives an empty array without taking the lock.
    if (!isSlot(slot))
        return QByteArray();
    std::lock_guard<std::mutex> guard(lock);
    return dumpLocked(slot);
}

QByteArray EmulatorPresets::parameters(int slot) const
{
    if (!isSlot(slot))
        return QByteArray();
    std::lock_guard<std::mutex> guard(lock);
    return memory[size_t(slotIndex(slot))];
}

void EmulatorPresets::setParameters(int slot, const QByteArray &bytes)
{
    if (!isSlot(slot))
        return;
    std::lock_guard<std::mutex> guard(lock);
    // Cut or zero-padded to exactly parameterBytes: a shorter input gets zeros at its end.
    QByteArray padded = bytes.left(parameterBytes);
    padded.append(QByteArray(parameterBytes - padded.size(), '\0'));
    memory[size_t(slotIndex(slot))] = padded;
}

void EmulatorPresets::setPreset(int slot, const QVariantMap &preset)
{
    if (!isSlot(slot))
        return;
    std::lock_guard<std::mutex> guard(lock);
    // The codec builds a whole preset message in txBuffer; only the data line's parameter bytes
    // are kept.
    codec->slotSysExEncodePreset(preset, uchar(slot));
    const QByteArray line = SysExDumps::unpackChunks(codec->txBuffer, dataLineAt, dataLineChunks);
    memory[size_t(slotIndex(slot))] = line.mid(4, parameterBytes);
}

QVariantMap EmulatorPresets::decoded(int slot) const
{
    QVariantMap values;
    // dump() takes the lock; decoding afterwards runs without it.
    const QByteArray bytes = dump(slot);
    if (bytes.isEmpty())
        return values;
    // A fresh codec, so decoding never touches the txBuffer that receive uses.
    QuietCodec decoder;
    decoder.editBuffer = &values;
    decoder.slotProcessPreset(bytes);
    return values;
}

QList<EmulatorPresets::Event> EmulatorPresets::events() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

int EmulatorPresets::stored(int slot) const
{
    std::lock_guard<std::mutex> guard(lock);
    int n = 0;
    for (const Event &e : log)
        n += (e.what == QLatin1String("stored") && e.slot == slot) ? 1 : 0;
    return n;
}

int EmulatorPresets::refused() const
{
    std::lock_guard<std::mutex> guard(lock);
    int n = 0;
    for (const Event &e : log)
        n += e.what.startsWith(QLatin1String("refused")) ? 1 : 0;
    return n;
}

int EmulatorPresets::activeSensing() const
{
    std::lock_guard<std::mutex> guard(lock);
    return senseTimes.size();
}

QList<qint64> EmulatorPresets::activeSensingTimes() const
{
    std::lock_guard<std::mutex> guard(lock);
    return senseTimes;
}

QList<QByteArray> EmulatorPresets::shortMessages() const
{
    std::lock_guard<std::mutex> guard(lock);
    return shorts;
}

void EmulatorPresets::clearCounts()
{
    // Clears the events, active sensing times and short messages; slot contents and held answers
    // stay.
    std::lock_guard<std::mutex> guard(lock);
    log.clear();
    senseTimes.clear();
    shorts.clear();
}

void EmulatorPresets::holdAnswers(bool hold)
{
    std::lock_guard<std::mutex> guard(lock);
    answersHeld = hold;
}

QList<QByteArray> EmulatorPresets::takeHeldAnswers()
{
    std::lock_guard<std::mutex> guard(lock);
    QList<QByteArray> answers;
    // Hands over the held answers and leaves the list empty in one step under the lock.
    answers.swap(heldAnswers);
    return answers;
}

QList<QByteArray> EmulatorPresets::holdAnswer(qint64 now, int slot)
{
    // Logged as "held", not "answered"; the caller gets no reply now.
    log << Event{now, QStringLiteral("held"), slot};
    heldAnswers << dumpLocked(slot);
    return {};
}
