/*
 * Emulates the device's global settings. handle tells a globals request from a globals message by
 * unpacking the first chunk after the header through SysExPacking and comparing its four command
 * bytes. A request is answered with reply(current); a message replaces current only when
 * parseMessage passes its size, F7, seven-bit, header CRC, marker, length and checksum checks.
 * reply and parseMessage use the same order of data: 25 per-key bytes, two 128-byte tables, three
 * trims, three 16-bit offsets, dim and bright counts. reply turns each table, while parseMessage
 * copies the tables as they come. One mutex guards the settings and counters.
 */
#include "emulator_globals.h"

#include "sysexpacking.h"

#include <QDebug>

#include <algorithm>

namespace {

using namespace SysExPacking;

const QByteArray deviceHeader = QByteArray::fromHex("f0000f3a7a190001");
const QByteArray requestCommand = QByteArray::fromHex("00025001");
const QByteArray messageCommand = QByteArray::fromHex("00025000");
// The reply's first bytes; bytes 5 to 7 mean nothing to the editor.
const QByteArray replyHead = QByteArray::fromHex("f07e002000000000");

constexpr uchar dataLineMarker = 0xA1;
// 25 + 128 + 128 = 281 bytes before the trims at 281 to 283, offsets at 284 to 289, dim at 290 and
// bright at 291: 292 bytes.
constexpr int dataLength = 292;            // data bytes of a globals message before its checksum
// The 292 data bytes plus 2 zero bytes of padding.
constexpr int replyDataBytes = 294;        // the reply's 42 chunks unpacked
constexpr int messageDataChunks = 43;      // marker, length, data, checksum, padding
constexpr int offsetsFirst = 284;          // three 16-bit values, high byte first

const uchar *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const uchar *>(bytes.constData());
}

// The header line: four command bytes, their CRC (high, low) and a pad byte, in one chunk.
bool headerLineIs(const QByteArray &bytes, const QByteArray &command, bool checkCrc)
{
    // Too short to hold the header and one chunk: not of this kind, and no chunk is unpacked.
    if (bytes.size() < firstChunkOffset + chunkWireBytes || !bytes.startsWith(deviceHeader))
        return false;
    uchar line[chunkDataBytes];
    unpackChunks(bytesOf(bytes) + firstChunkOffset, 1, line);
    if (QByteArray(reinterpret_cast<const char *>(line), 4) != command)
        return false;
    // isGlobalsMessage skips the CRC, so a message with a bad header CRC is still recognised and
    // can be counted as refused.
    return !checkCrc || crc(line, 4) == quint16((line[4] << 8) | line[5]);
}

// Every byte between F0 and F7 is a 7-bit MIDI data byte.
int firstEightBitByte(const QByteArray &bytes)
{
    // Skips the first and last bytes (F0 and F7) and returns the index of the first byte with its
    // top bit set, -1 when none: F0 12 85 F7 gives 2.
    for (int i = 1; i + 1 < bytes.size(); ++i)
        if (uchar(bytes.at(i)) & 0x80)
            return i;
    return -1;
}

template <size_t N>
void copyInto(std::array<uchar, N> &to, const uchar *from)
{
    // Reads exactly N bytes from `from`; the caller makes sure they exist.
    std::copy(from, from + N, to.begin());
}

// The device hands its tables out turned by 180 degrees: byte i is 127 minus the output for
// input 127 - i.
void appendTurned(QByteArray &data, const std::array<uchar, 128> &table)
{
    // A linear table comes out unchanged, as 127 - (127 - i) = i. For distinctive()'s table1, byte
    // 64 is 127 - table[63] = 127 - 126 = 1.
    for (int i = 0; i < 128; ++i)
        data.append(char(uchar(127 - table[size_t(127 - i)])));
}

} // namespace

EmulatorGlobals::Settings EmulatorGlobals::Settings::defaults()
{
    Settings s;
    s.perKey.fill(64);
    for (int i = 0; i < 128; ++i)
        s.table1[size_t(i)] = s.table2[size_t(i)] = uchar(i);
    s.trims.fill(100);
    s.offsets.fill(0);
    return s;
}

EmulatorGlobals::Settings EmulatorGlobals::Settings::distinctive()
{
    Settings s = defaults();
    for (int i = 0; i < 25; ++i)
        s.perKey[size_t(i)] = uchar(40 + i);
    // Replaces the loop's 64 for key 25 with a value above seven bits.
    s.perKey[24] = 200;
    for (int i = 0; i < 128; ++i) {
        s.table1[size_t(i)] = uchar(i < 64 ? 2 * i : 127);
        s.table2[size_t(i)] = uchar(i / 2 + 10);
    }
    s.trims = {uchar(95), uchar(103), uchar(106)};
    s.offsets = {qint16(-5), qint16(300), qint16(-127)};
    s.dimKeys = 7;
    s.brightKeys = 15;
    return s;
}

bool EmulatorGlobals::Settings::operator==(const Settings &o) const
{
    return perKey == o.perKey && table1 == o.table1 && table2 == o.table2 && trims == o.trims
        && offsets == o.offsets && dimKeys == o.dimKeys && brightKeys == o.brightKeys;
}

EmulatorGlobals::EmulatorGlobals() = default;

EmulatorGlobals::Settings EmulatorGlobals::settings() const
{
    std::lock_guard<std::mutex> guard(lock);
    return current;
}

void EmulatorGlobals::setSettings(const Settings &settings)
{
    std::lock_guard<std::mutex> guard(lock);
    current = settings;
}

void EmulatorGlobals::setAnswering(bool answer)
{
    std::lock_guard<std::mutex> guard(lock);
    answering = answer;
}

bool EmulatorGlobals::handle(const QByteArray &received, QList<QByteArray> *replies)
{
    std::lock_guard<std::mutex> guard(lock);
    // A request is counted even when the device is silent or `replies` is null.
    if (isRequest(received)) {
        ++requestCount;
        if (answering && replies)
            replies->append(reply(current));
        return true;
    }
    // Neither a request nor a globals header line: false, so the caller may pass it on.
    if (!isGlobalsMessage(received))
        return false;
    Settings incoming;
    QString why;
    // A refused message leaves current unchanged; handle still returns true because the message
    // was of the globals kind.
    if (parseMessage(received, &incoming, &why)) {
        current = incoming;
        ++storedCount;
    } else {
        ++refusedCount;
        refusal = why;
        qInfo().noquote() << "Emulator: globals message refused:" << why;
    }
    return true;
}

void EmulatorGlobals::setReplyDelay(int ms)
{
    std::lock_guard<std::mutex> guard(lock);
    replyDelayMs = ms;
}

int EmulatorGlobals::replyDelay() const
{
    std::lock_guard<std::mutex> guard(lock);
    return replyDelayMs;
}

int EmulatorGlobals::requests() const
{
    std::lock_guard<std::mutex> guard(lock);
    return requestCount;
}

int EmulatorGlobals::stored() const
{
    std::lock_guard<std::mutex> guard(lock);
    return storedCount;
}

int EmulatorGlobals::refused() const
{
    std::lock_guard<std::mutex> guard(lock);
    return refusedCount;
}

QString EmulatorGlobals::lastRefusal() const
{
    std::lock_guard<std::mutex> guard(lock);
    return refusal;
}

bool EmulatorGlobals::isRequest(const QByteArray &bytes)
{
    // Also requires byte 14 to be zero, besides the exact size, F7, seven-bit bytes and a header
    // line whose CRC matches.
    return bytes.size() == requestSize && uchar(bytes.back()) == 0xF7 && firstEightBitByte(bytes) < 0
        && headerLineIs(bytes, requestCommand, true) && bytes.at(14) == 0x00;
}

bool EmulatorGlobals::isGlobalsMessage(const QByteArray &bytes)
{
    return headerLineIs(bytes, messageCommand, false);
}

QByteArray EmulatorGlobals::reply(const Settings &s)
{
    QByteArray data;
    data.reserve(replyDataBytes);
    for (uchar b : s.perKey)
        data.append(char(b));
    appendTurned(data, s.table1);
    appendTurned(data, s.table2);
    for (uchar b : s.trims)
        data.append(char(b));
    for (qint16 v : s.offsets)
        data.append(char(uchar(quint16(v) >> 8))).append(char(uchar(v & 0xFF)));
    data.append(char(s.dimKeys)).append(char(s.brightKeys));
    // After 292 bytes this adds 2 zeros to reach 294.
    data.append(replyDataBytes - data.size(), '\0');
    // Eight head bytes, the packed chunks, then F7; replySize is this length for 294 data bytes.
    return replyHead + packChunks(data) + QByteArray(1, char(0xF7));
}

bool EmulatorGlobals::parseMessage(const QByteArray &bytes, Settings *settings, QString *why)
{
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Checks run from cheapest to dearest, and each one stops at the first failure with its own
    // reason.
    if (bytes.size() != messageSize)
        return fail(QStringLiteral("%1 bytes, a globals message has %2").arg(bytes.size()).arg(messageSize));
    if (uchar(bytes.back()) != 0xF7)
        return fail(QStringLiteral("it does not end with F7"));
    const int wide = firstEightBitByte(bytes);
    if (wide >= 0)
        return fail(QStringLiteral("byte %1 has its top bit set").arg(wide));
    if (!headerLineIs(bytes, messageCommand, true))
        return fail(QStringLiteral("the header line's CRC does not match"));

    std::array<uchar, messageDataChunks * chunkDataBytes> line;
    // The data line's 43 chunks follow the header chunk, which starts at firstChunkOffset.
    unpackChunks(bytesOf(bytes) + firstChunkOffset + chunkWireBytes, messageDataChunks, line.data());
    if (line[0] != dataLineMarker)
        return fail(QStringLiteral("no data line marker"));
    // The announced length is two bytes, high first, and must be exactly 292.
    const int length = (line[1] << 8) | line[2];
    if (length != dataLength)
        return fail(QStringLiteral("the data line announces %1 bytes, not %2").arg(length).arg(dataLength));
    const uchar *data = line.data() + 3;
    // The checksum adds the data bytes but the high bytes of the three offsets.
    int sum = 0;
    // Adds every data byte except the offsets' high bytes at 284, 286 and 288. An offset of 300
    // (01 2C) adds only 2C, and only the low 8 bits of the sum are compared with data[292].
    for (int n = 0; n < dataLength; ++n)
        if (n < offsetsFirst || n >= offsetsFirst + 6 || (n - offsetsFirst) % 2 == 1)
            sum += data[n];
    if (uchar(sum) != data[dataLength])
        return fail(QStringLiteral("checksum %1, the data add up to %2")
                        .arg(data[dataLength], 2, 16, QLatin1Char('0'))
                        .arg(uchar(sum), 2, 16, QLatin1Char('0')));

    // A null `settings` makes this a pure validation.
    if (settings) {
        copyInto(settings->perKey, data);
        copyInto(settings->table1, data + 25);
        copyInto(settings->table2, data + 153);
        copyInto(settings->trims, data + 281);
        for (int k = 0; k < 3; ++k)
            settings->offsets[size_t(k)] = qint16((data[offsetsFirst + 2 * k] << 8) | data[offsetsFirst + 2 * k + 1]);
        settings->dimKeys = data[290];
        settings->brightKeys = data[291];
    }
    return true;
}
