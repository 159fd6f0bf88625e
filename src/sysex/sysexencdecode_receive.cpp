// Receiving side of the codec: recognising the device's replies, taking a preset
// reply apart into the edit buffer and a globals reply into its named sections.
// Every read is bounded by the message's own length: whatever arrives on the port,
// nothing is read past its end and a message that is not whole changes nothing.

#include "sysexencdecode.h"

#include "sysexpacking.h"

#include "mididevicemanager.h"
#include "presetmanager.h"
#include "sysextables.h"

#include <QDebug>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr uchar kSysExStart = 0xF0;
constexpr uchar kSysExEnd = 0xF7;
constexpr int kFirstChunkOffset = 8; // F0 and seven header bytes stand before the first chunk
constexpr int kChunkWireBytes = 8;
constexpr int kChunkDataBytes = 7;

constexpr int kPresetChunks = 73;
// Offsets 0 to 591 are read: F0, the header, 73 chunks; the F7 follows.
constexpr int kPresetBytesRead = kFirstChunkOffset + kPresetChunks * kChunkWireBytes;

constexpr int kGlobalsReplyLength = 345;
constexpr int kGlobalsChunks = 42;
constexpr int kGlobalsBytesRead = kFirstChunkOffset + kGlobalsChunks * kChunkWireBytes; // 344
const char kGlobalsPattern[] = {0x7E, 0x00, 0x20, 0x00};

struct GlobalsSection
{
    const char *name;
    int first;
    int size;
};
constexpr std::array<GlobalsSection, 6> kGlobalsSections = {{
    {"Per Key Sensitivities", 0, 25},
    {"Table 1", 25, 128},
    {"Table 2", 153, 128},
    {"CV Trims", 281, 3},
    {"CV Offsets", 284, 6},
    // Dim and bright keys, where a globals message carries them.
    {"Key Brightness", 290, 2},
}};
constexpr int kGlobalsCvOffsetsFirst = 284;
constexpr int kGlobalsKeyBrightnessFirst = 290;

// Unpacks `chunks` groups of seven data bytes and their MSB byte from offset 8.
// The caller has checked that the message holds them all.
void unpackChunks(const QByteArray &message, int chunks, uchar *out)
{
    SysExPacking::unpackChunks(reinterpret_cast<const uchar *>(message.constData()) + kFirstChunkOffset, chunks, out);
}

using GlobalsData = std::array<uchar, kGlobalsChunks * kChunkDataBytes>;

// Unpacks the 42 chunks of a globals reply; a message too short to hold them is dropped with a
// log line that names what it was for.
bool unpackGlobals(const QByteArray &message, const char *what, GlobalsData &data)
{
    if (message.size() < kGlobalsBytesRead) {
        qCInfo(lcSysEx).noquote() << what << "of" << message.size() << "bytes dropped; it needs"
                                  << kGlobalsBytesRead;
        return false;
    }
    unpackChunks(message, kGlobalsChunks, data.data());
    return true;
}

QByteArray globalsPattern()
{
    return QByteArray::fromRawData(kGlobalsPattern, sizeof kGlobalsPattern);
}

bool hasGlobalsPatternAtOne(const QByteArray &ba)
{
    return ba.size() >= 5 && ba.mid(1, 4) == globalsPattern();
}

// A preset reply holds every byte the decoder reads and is a whole SysEx message:
// F0 00, the rest of the 592 bytes the decoder reads, then its F7.
bool isWholePresetReply(const QByteArray &ba)
{
    return ba.size() > kPresetBytesRead && uchar(ba.at(0)) == kSysExStart && ba.at(1) == 0x00
        && uchar(ba.at(ba.size() - 1)) == kSysExEnd;
}

// Fields that the editor runs from -1 ("off", "var", "latch") go out as 255 and come back as -1.
bool isOffAsMinusOneKey(const QString &key)
{
    if (key.contains(QLatin1String("Keyboard_Global_Program_Change")))
        return true;
    if (!key.startsWith(QLatin1String("Controller_Key_")) && !key.startsWith(QLatin1String("Controller_Bend_Pad_")))
        return false;
    static const char *const suffixes[] = {"_Note_Number", "_Pressure_Control_Number", "_Tilt_Control_Number",
                                           "_Toggle_Control_Number", "_Note_Velocity", "_Toggle_Value",
                                           "_Pressure_Return_Value", "_Tilt_Return_Value"};
    for (const char *s : suffixes)
        if (key.endsWith(QLatin1String(s)))
            return true;
    return false;
}

// How each key of the wire order is read, worked out once from the fixed tables.
struct ReceiveField
{
    enum class Kind { Byte, SignedByte, SignedInt16, UnsignedInt16, List, ClockMode, CvSource, ListPair, IntPair,
                      Skip };
    Kind kind = Kind::Skip;
    int index = 0;     // in the key order; a pair also writes index + 1
    int list = -1;     // item list of the key (or of a pair's low field), by position in itemListsOf()
    int highList = -1; // item list of a pair's high field
    int lowBits = 4;   // a pair's low field: 4 or 2 bits
    bool offAsMinusOne = false;
    bool logMode = false;
    // Choices sent as bytes past the end of the list, read back as the texts that send them.
    QHash<int, QString> pastList;
    QHash<int, QString> highPastList;
};

QHash<int, QString> choicesPastList(const QString &key)
{
    QHash<int, QString> texts;
    for (int b = 0; b < 256; ++b) {
        const QString text = SysExTables::choiceTextPastList(key, b);
        if (!text.isEmpty())
            texts.insert(b, text);
    }
    return texts;
}

// The item lists in one fixed order, for the tables and for a codec's own copies alike.
template <typename List, typename Lists>
std::array<List *, 20> itemListsOf(Lists &l)
{
    return {&l.curveList, &l.cvOutTypeList, &l.cvScalingList, &l.kbSourceList, &l.ledRefreshList,
            &l.keyPriorityList, &l.cvClockModeList, &l.cvClockDivisionList, &l.midiOutList, &l.cvMidiOutList,
            &l.midiChannelList, &l.toggleModeList, &l.clockSourceList, &l.trackModeList, &l.trackPolyList,
            &l.arpPatternList, &l.seqPatternList, &l.divisionList, &l.dotList, &l.cvOut3TypeList};
}

// The list that decodes the key, as the tables say (per key, not per tag).
int listIdOfKey(const QString &key)
{
    const QStringList *list = SysExTables::itemListForKey(key);
    if (!list)
        return -1;
    const auto lists = itemListsOf<const QStringList>(SysExTables::itemLists());
    for (size_t id = 0; id < lists.size(); ++id)
        if (lists[id] == list)
            return int(id);
    return -1;
}

std::vector<ReceiveField> buildReceivePlan()
{
    using Kind = ReceiveField::Kind;
    const QStringList &order = SysExTables::presetKeyOrder();
    const QMap<QString, QVariant> &tags = SysExTables::paramTypeMap();
    std::vector<ReceiveField> plan;
    for (int i = 0; i < order.size(); ++i) {
        const QString &key = order.at(i);
        const QString tag = tags.value(key).toString();
        ReceiveField f;
        f.index = i;
        if (tag == QLatin1String("char") || tag == QLatin1String("Checkbox")) {
            f.kind = Kind::Byte;
            f.offAsMinusOne = isOffAsMinusOneKey(key);
        } else if (tag == QLatin1String("signed char")) {
            f.kind = Kind::SignedByte;
        } else if (tag == QLatin1String("signed int")) {
            f.kind = Kind::SignedInt16;
        } else if (tag == QLatin1String("16b_int")) {
            f.kind = Kind::UnsignedInt16;
        } else if (tag == QLatin1String("CV_Out_Source")) {
            f.kind = Kind::CvSource;
        } else if (tag == QLatin1String("bs44right") || tag == QLatin1String("bs26right")) {
            f.lowBits = tag == QLatin1String("bs26right") ? 2 : 4;
            f.list = listIdOfKey(key);
            f.pastList = choicesPastList(key);
            if (i + 1 < order.size()) {
                f.highList = listIdOfKey(order.at(i + 1));
                f.highPastList = choicesPastList(order.at(i + 1));
            }
            if (f.list >= 0 && f.highList >= 0)
                f.kind = Kind::ListPair;
            else if (key == QLatin1String("SEQ_KB_lower"))
                f.kind = Kind::IntPair; // two numbers 0 to 15, untested
            f.logMode = key.startsWith(QLatin1String("SEQ_track_")) && key.endsWith(QLatin1String("_mode"));
            ++i; // the partner shares the byte
        } else {
            f.list = listIdOfKey(key);
            f.pastList = choicesPastList(key);
            if (f.list >= 0)
                f.kind = tag == QLatin1String("CV_Clock_Modes") ? Kind::ClockMode : Kind::List;
        }
        plan.push_back(f);
    }
    return plan;
}

const std::vector<ReceiveField> &receivePlan()
{
    static const std::vector<ReceiveField> plan = buildReceivePlan();
    return plan;
}

} // namespace

void SysExEncDecode::slotProcessSysEx(QByteArray sysExMessageByteArray)
{
    const QByteArray &msg = sysExMessageByteArray;
    qCDebug(lcSysEx) << "slotProcessSysEx called - size:" << msg.size();

    if (slotIsGlobals(msg)) {
        const bool fwUpdate = deviceManager && deviceManager->fwUpdateRequested.load();
        qCDebug(lcSysEx).nospace() << "globals sysex received - fwupdateRequested: " << (fwUpdate ? "true" : "false")
                                   << " globals byte count:" << msg.size();
        if (fwUpdate) {
            // After the restore the reply is the device's read-back: it is
            // judged against the kept backup, which stays for a retry.
            if (deviceManager->fwUpdateState() == MidiDeviceManager::FwUpdateState::Restoring) {
                const bool same = sameGlobals(msg, keptGlobalsReply);
                qCDebug(lcSysEx) << "globals read back after the restore - same as the backup:" << same;
                emit signalGlobalsReadBack(same);
                return;
            }
            // The backup is the first whole reply to its request. The answers of a late device
            // to the re-requests come after it and may carry settings changed since: dropped.
            if (deviceManager->fwUpdateState() != MidiDeviceManager::FwUpdateState::BackingUp) {
                qCInfo(lcSysEx) << "SysEx dropped: a globals reply after the update's backup was taken";
                return;
            }
            keptGlobalsReply = msg;
            emit signalGlobalsReceivedDoFwUd();
            return;
        }
        emit signalGlobalsReceived();
        slotProcessGlobals(msg);
        return;
    }
    if (hasGlobalsPatternAtOne(msg)) {
        qCInfo(lcSysEx) << "SysEx dropped: a globals reply of" << msg.size() << "bytes; a whole one has"
                        << kGlobalsReplyLength;
        return;
    }

    if (slotIsPreset(msg)) {
        qCDebug(lcSysEx) << "RX preset packet - size: " << msg.size();
        if (!editBuffer) {
            qCInfo(lcSysEx) << "SysEx dropped: a preset reply, but no edit buffer to take it";
            return;
        }
        if (presetManager)
            presetManager->presetReceivedFlag = true;
        slotProcessPreset(msg);
    }
}

bool SysExEncDecode::slotIsGlobals(QByteArray ba)
{
    // Bytes 1 to 4 and the whole length; the pattern cannot also stand at index 0.
    return ba.size() == kGlobalsReplyLength && hasGlobalsPatternAtOne(ba);
}

bool SysExEncDecode::slotIsPreset(QByteArray ba)
{
    const int index = ba.indexOf('\0');
    qCDebug(lcSysEx) << "Preset check- index: " << index;
    if (index != 1)
        return false;
    if (!isWholePresetReply(ba)) {
        qCInfo(lcSysEx) << "SysEx dropped: a preset reply of" << ba.size() << "bytes is not whole; it needs"
                        << kPresetBytesRead << "bytes and its F7";
        return false;
    }
    return true;
}

int SysExEncDecode::presetReplySlot(const QByteArray &message)
{
    if (message.indexOf('\0') != 1 || !isWholePresetReply(message))
        return -1;
    std::array<uchar, kChunkDataBytes> first;
    unpackChunks(message, 1, first.data());
    return first[0];
}

void SysExEncDecode::slotProcessPreset(QByteArray presetPacket)
{
    const QString rule(68, QLatin1Char('-'));
    qCDebug(lcSysEx).noquote() << "---[ BEGIN slotProccessPreset ] " + rule;

    if (!isWholePresetReply(presetPacket) || !editBuffer) {
        qCInfo(lcSysEx) << "Preset reply of" << presetPacket.size() << "bytes dropped:"
                        << (editBuffer ? "not a whole preset dump" : "no edit buffer");
        qCDebug(lcSysEx).noquote() << "---[ END slotProccessPreset ] " + rule;
        return;
    }

    std::array<uchar, kPresetChunks * kChunkDataBytes> data;
    unpackChunks(presetPacket, kPresetChunks, data.data());
    const int dataLength = qBound(1, presetDataLength, int(data.size()));
    const uchar slot = data[0];

    // Decoded aside and written in one go, so the edit buffer never holds half a preset.
    const auto lists = itemListsOf<QStringList>(*this);
    std::vector<QVariant> values(size_t(presetKeyOrder.size()));
    std::vector<bool> written(values.size(), false);
    auto put = [&](int index, const QVariant &v) {
        values[size_t(index)] = v;
        written[size_t(index)] = true;
    };
    auto putListEntry = [&](int list, int value, int index, const QHash<int, QString> &pastList) {
        QStringList *items = lists[size_t(list)];
        const auto past = pastList.constFind(value);
        if (value >= items->size() && past != pastList.constEnd())
            put(index, *past);
        else if (slotTestQListRange(items, value, index))
            put(index, items->at(value));
    };

    using Kind = ReceiveField::Kind;
    int pos = 1;
    for (const ReceiveField &f : receivePlan()) {
        const int width = (f.kind == Kind::SignedInt16 || f.kind == Kind::UnsignedInt16) ? 2 : 1;
        const int lastIndex = f.index + ((f.kind == Kind::ListPair || f.kind == Kind::IntPair) ? 1 : 0);
        if (pos + width > dataLength || lastIndex >= int(values.size()))
            break;
        const uchar b = data[size_t(pos)];
        const uchar next = width == 2 ? data[size_t(pos + 1)] : 0;
        pos += width;
        switch (f.kind) {
        case Kind::Byte:
            put(f.index, (f.offAsMinusOne && b == 0xFF) ? -1 : int(b));
            break;
        case Kind::SignedByte:
            put(f.index, int(qint8(b)));
            break;
        case Kind::SignedInt16:
            put(f.index, int(qint16(quint16((b << 8) | next))));
            break;
        case Kind::UnsignedInt16:
            put(f.index, (b << 8) | next);
            break;
        case Kind::List:
            putListEntry(f.list, b, f.index, f.pastList);
            break;
        case Kind::ClockMode:
            putListEntry(f.list, b > 2 ? 0 : b, f.index, f.pastList);
            break;
        case Kind::CvSource:
            put(f.index, SysExTables::cvOutSourceText(b));
            break;
        case Kind::IntPair:
            put(f.index, int(b & 0x0F));
            put(f.index + 1, int(b >> 4));
            break;
        case Kind::ListPair:
            putListEntry(f.list, b & ((1 << f.lowBits) - 1), f.index, f.pastList);
            putListEntry(f.highList, b >> f.lowBits, f.index + 1, f.highPastList);
            if (f.logMode && written[size_t(f.index)])
                qCDebug(lcSysEx) << "*** mode: " << presetKeyOrder.at(f.index)
                                 << "SEQ_track_mode: " << values[size_t(f.index)].toString();
            break;
        case Kind::Skip:
            break;
        }
    }

    for (size_t i = 0; i < values.size(); ++i)
        if (written[i])
            editBuffer->insert(presetKeyOrder.at(int(i)), values[i]);

    emit signalPresetProcessed(slot);

    if (outOfRangeFound) {
        // Taken before the dialog runs: its modal loop may deliver the next reply.
        const QString keys = outOfRangeKeys;
        outOfRangeFound = false;
        outOfRangeKeys.clear();
        showCorruptPresetDialog(keys);
    }
    qCDebug(lcSysEx).noquote() << "---[ END slotProccessPreset ] " + rule;
}

bool SysExEncDecode::slotTestQListRange(QStringList *thisList, int thisIndex, int thisJSONCounter)
{
    if (thisList && thisIndex >= 0 && thisIndex < thisList->size())
        return true;
    const QString key = presetKeyOrder.value(thisJSONCounter);
    qCDebug(lcSysEx).nospace() << "******* Out of Range Value ******* keyLayerJSON: " << key
                               << " JSONCounter:" << thisJSONCounter << "index/value: " << thisIndex;
    outOfRangeKeys += key + QLatin1Char('\n');
    outOfRangeFound = true;
    return false;
}

void SysExEncDecode::showCorruptPresetDialog(const QString &keys)
{
    QDialog dialog(this, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setMinimumSize(500, 200);
    dialog.setFixedSize(500, 200);
    dialog.move(pos() + QPoint(175, 132));
    dialog.setStyleSheet(QStringLiteral("QWidget{background: rgba(120,120,120, 255);}"));

    auto *message = new QLabel(QStringLiteral("Error: Corrupt or Invalid Velkora 2.0 Preset Data!\n"
                                              "We recommend you load the factory default\n"
                                              " presets and send them to your Velkora preset slots."),
                               &dialog);
    message->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    message->setFixedSize(480, 30);
    message->move(10, 10);

    auto *keyList = new QLabel(keys, &dialog);
    keyList->setFixedSize(280, 70);
    keyList->move(10, 60);

    auto *continueButton = new QPushButton(QStringLiteral("Continue"), &dialog);
    continueButton->setGeometry(215, 162, 70, 28);
    if (!connect(continueButton, SIGNAL(clicked()), &dialog, SLOT(accept())))
        qCWarning(lcSysEx) << "corrupt-preset dialog: Continue is not wired";

    dialog.exec();
}

void SysExEncDecode::slotProcessGlobals(QByteArray sysExMessageByteArray)
{
    if (sysExMessageByteArray.indexOf(globalsPattern()) == 1)
        slotDecodeGlobals(sysExMessageByteArray);
}

void SysExEncDecode::slotDecodeGlobals(QByteArray globalsByteArray)
{
    GlobalsData data;
    if (!unpackGlobals(globalsByteArray, "Globals reply", data))
        return;

    // Each section is exactly its size, whatever the message holds beyond the 42 chunks.
    for (const GlobalsSection &s : kGlobalsSections)
        emit signalSendGlobals(QString::fromLatin1(s.name),
                               QByteArray(reinterpret_cast<const char *>(data.data()) + s.first, s.size));
}

void SysExEncDecode::slotRestoreGlobals(QByteArray globalsByteArray)
{
    qCDebug(lcSysEx) << "RESTORE globals size" << globalsByteArray;
    const QList<int> values = globalsValueList(globalsByteArray);
    if (!values.isEmpty())
        slotSysExEncodeGlobal(QStringLiteral("Encode Globals"), values);
}

QList<int> SysExEncDecode::globalsValueList(const QByteArray &globalsReply)
{
    GlobalsData data;
    if (!unpackGlobals(globalsReply, "Globals restore", data))
        return {};

    QList<int> values;
    values.reserve(kGlobalsCvOffsetsFirst + 3);
    for (int n = 0; n < kGlobalsCvOffsetsFirst; ++n)
        values.append(data[size_t(n)]);
    for (int n = kGlobalsCvOffsetsFirst; n < kGlobalsCvOffsetsFirst + 6; ++n)
        qCDebug(lcSysEx) << "restore this value" << data[size_t(n)];
    for (int n = kGlobalsCvOffsetsFirst; n < kGlobalsCvOffsetsFirst + 6; n += 2)
        values.append(int(qint16(quint16((data[size_t(n)] << 8) | data[size_t(n + 1)]))));
    return values;
}

QList<int> SysExEncDecode::globalsRestoreValues(const QByteArray &globalsReply)
{
    QList<int> values = globalsValueList(globalsReply);
    if (values.isEmpty())
        return values;
    // The key brightness the device held goes back with the rest, not the Settings tab's.
    GlobalsData data;
    unpackGlobals(globalsReply, "Globals restore", data);
    values << data[kGlobalsKeyBrightnessFirst] << data[kGlobalsKeyBrightnessFirst + 1];
    // The reply carries each user table turned (byte i is 127 minus the output for input
    // 127 - i); a globals message carries it as drawn, as the curve-table window holds it.
    for (const GlobalsSection &s : kGlobalsSections) {
        if (s.size != 128)
            continue;
        const QList<int> turned = values.mid(s.first, s.size);
        for (int i = 0; i < s.size; ++i)
            values[s.first + i] = 127 - turned.at(s.size - 1 - i);
    }
    return values;
}

bool SysExEncDecode::sameGlobals(const QByteArray &reply, const QByteArray &other)
{
    GlobalsData a;
    GlobalsData b;
    if (!unpackGlobals(reply, "Globals read-back", a) || !unpackGlobals(other, "Globals backup", b))
        return false;
    // The settings end with the key brightness; the bytes after it carry nothing.
    const auto settingsEnd = a.begin() + kGlobalsKeyBrightnessFirst + 2;
    return std::equal(a.begin(), settingsEnd, b.begin());
}
