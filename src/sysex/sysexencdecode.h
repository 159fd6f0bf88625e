#pragma once

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include "sysextables.h"

Q_DECLARE_LOGGING_CATEGORY(lcSysEx)

class MidiDeviceManager;
class PresetManager;

// The device's preset sequencer section as it goes on the wire (37 bytes). Fields that share a
// byte are kept as that byte: the first field of a pair in its low bits.
struct SequencerTrack
{
    uchar modePoly = 0;          // mode bits 0-3, polyphony bits 4-7
    uchar arpSeqPattern = 0;     // arpeggiator pattern bits 0-3, sequence pattern bits 4-7
    uchar divisionDot = 0;       // division bits 0-3, dot bits 4-7
    uchar gate = 0;
    uchar chain[3] = {0, 0, 0};
    uchar length = 0;
    uchar destMidiChannel = 0;   // destination bits 0-1, MIDI channel bits 2-7
    uchar transpose = 0;
};

struct SequencerBlock
{
    uchar length = 36;           // bytes that follow; never changes
    uchar clockSourceDest = 0;   // source bits 0-3, destination bits 4-7
    quint32 tempo = 0;           // the low 16 bits are sent
    uchar swing = 0;
    uchar cvClockDivide = 0;
    uchar keyboardLowerUpper = 0; // lower bits 0-3, upper bits 4-7
    SequencerTrack tracks[3];
};

// The SysEx codec: builds the device's preset and globals messages and reads its replies. It does
// no I/O; the device link sends what it emits and hands it what arrives. A widget only so that it
// can parent the corrupt-preset dialog; it is never shown.
//
// Encoding lives in sysexencdecode_send.cpp and the packing in sysexencdecode_packing.cpp; the
// receiving slots live in files of their own. The fixed tables come from sysextables.h, which
// also says how a received choice byte must be read back (one choice, one byte). The item lists
// (curveList to dotList, and cvOut3TypeList) are members through SysExTables::ItemLists.
class SysExEncDecode : public QWidget, public SysExTables::ItemLists
{
    Q_OBJECT
public:
    explicit SysExEncDecode(QWidget *parent = nullptr);
    ~SysExEncDecode() override;

    QByteArray txBuffer;
    SequencerBlock sequencerBlock;
    MidiDeviceManager *deviceManager = nullptr;
    PresetManager *presetManager = nullptr;
    QVariantMap *editBuffer = nullptr;
    QMap<QString, QVariant> paramTypeMap;
    uchar msbAccumulator = 0;
    uchar groupCount = 0;
    quint32 crcRegister = 0;
    bool insideSysEx = false;
    int headerSuffixByte = 1;
    int groupSize = 7;
    QMap<QString, uchar> sysExHeaderMap;
    uchar sysExStartByte = 0xF0;
    uchar sysExStopByte = 0xF7;
    QStringList presetKeyOrder;
    QMap<QString, uchar> textValueMap;

    bool outOfRangeFound = false;
    QString outOfRangeKeys;
    int presetDataLength = 507;
    uchar dataLineMarker = 0xA1;
    int presetDataLengthHigh = 1;
    int presetDataLengthLow = 0xFB;
    int dataChecksum = 0;
    // The globals reply kept as the backup of a firmware update (the reply
    // read back after the restore is compared with it, not kept).
    QByteArray keptGlobalsReply;

    // A globals reply as the global-settings value list without its last two
    // values (SEQ_dim_keys, SEQ_bright_keys): 287 values; empty for a reply
    // too short to hold them.
    static QList<int> globalsValueList(const QByteArray &globalsReply);
    // The same with both user tables as a globals message carries them, and the reply's key
    // brightness (data bytes 290 and 291) after them: the whole list, 289 values, that a
    // firmware update sends back to restore the reply's settings.
    static QList<int> globalsRestoreValues(const QByteArray &globalsReply);
    // Whether two globals replies carry the same settings (data bytes 0 to 291).
    static bool sameGlobals(const QByteArray &reply, const QByteArray &other);

    // Data bytes of the globals data line before its checksum (sent as 0x01 0x24).
    int globalsDataLength = 0x124;

    // Packing of outgoing messages.
    void sysex_out(unsigned char byte);
    void midi_buffer_put_core(unsigned char byte);
    void midi_chunk_init();
    void midi_sx_encode_char(unsigned char byte);
    void midi_sx_encode_int(int value);
    void midi_sx_encode_crc_char(unsigned char byte);
    quint32 crc_byte(unsigned char byte);
    void midi_sx_encode_crc_int(int value);
    void midi_sx_flush();
    void send_sx_stop();
    void crc_init();
    void lineInit();
    void encodeSequencerPreset(QMap<QString, QVariant> preset);
    void encode(unsigned char byte);
    void encodeInt(int value);

    // Byte sent for a preset value of the key at keyIndex of presetKeyOrder: a text through the
    // key's own choices, a number as it stands (rounded, booleans 0 or 1, nothing as 0). A text
    // that no table knows for the key gives 0 and is added to unknownTexts.
    int wireValue(int keyIndex, const QVariant &value);

signals:
    void signalEncodedPreset(QByteArray);
    void signalEncodedGlobal(QByteArray bytes);
    void signalSendGlobals(QString, QByteArray);
    void signalPresetProcessed(uchar);
    void signalGlobalsReceived();
    void signalGlobalsReceivedDoFwUd();
    void signalRestoreGlobals();
    // After a firmware update's restore: whether the device's globals read
    // back equal the kept backup.
    void signalGlobalsReadBack(bool matchesBackup);

public slots:
    void slotSysExEncodePreset(QVariantMap preset, uchar presetNumChar);
    void slotSysExEncodeGlobal(QString global, QList<int> vals);

    // Receiving side.
    void slotProcessSysEx(QByteArray sysExMessageByteArray);
    void slotProcessGlobals(QByteArray sysExMessageByteArray);
    void slotDecodeGlobals(QByteArray globalsByteArray);
    bool slotIsGlobals(QByteArray ba);
    void slotRestoreGlobals(QByteArray globalsByteArray);
    bool slotIsPreset(QByteArray ba);
    // The device preset number a whole preset reply carries (0 to 3, or 99 for the device's edit
    // buffer); -1 for any other message.
    static int presetReplySlot(const QByteArray &message);
    void slotProcessPreset(QByteArray presetPacket);
    bool slotTestQListRange(QStringList *thisList, int thisIndex, int thisJSONCounter);

protected:
    // Runs the corrupt-preset dialog modally; a harness with nobody to click it replaces it.
    virtual void showCorruptPresetDialog(const QString &keys);

private:
    void sendHeader();
    void sendHeaderLine(uchar c0, uchar c1, uchar c2, uchar c3);
    void beginDataLine(int length);
    void endDataLine();
    uchar sequencerChoice(const QMap<QString, QVariant> &preset, const QString &key);
    uint sequencerNumber(const QMap<QString, QVariant> &preset, const QString &key);

    // "key=text" of each text sent as 0 because no table knows it; logged once per message.
    QStringList unknownTexts;
};
