#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The fixed tables of the device's preset message. They are built once, on first use, and never
// change afterwards; the codec object holds shallow copies of them under its own member names.
namespace SysExTables {

// Bytes of preset data: the slot byte, the parameters and the sequencer block.
constexpr int presetDataLength = 507;
// Keys 0 to 456 are sent one by one; the rest travel in the sequencer block.
constexpr int sequencerFirstKeyIndex = 457;
constexpr int presetKeyCount = 507;

// The preset parameter keys in wire order.
const QStringList &presetKeyOrder();

// Parameter key to type tag (the QVariant holds the tag's text).
const QMap<QString, QVariant> &paramTypeMap();

// The flat text-to-byte map of the device's choice texts (248 entries). Encoders do not read it
// directly: they ask choiceByte(), which knows where a text means another byte for a given key.
const QMap<QString, uchar> &textValueMap();

// Received byte (list position) back to choice text.
struct ItemLists
{
    QStringList curveList;
    QStringList cvOutTypeList;
    QStringList cvScalingList;
    QStringList kbSourceList;
    QStringList ledRefreshList;
    QStringList keyPriorityList;
    QStringList cvClockModeList;
    QStringList cvClockDivisionList;
    QStringList midiOutList;
    QStringList cvMidiOutList;
    QStringList midiChannelList;
    QStringList toggleModeList;
    QStringList clockSourceList;
    QStringList trackModeList;
    QStringList trackPolyList;
    QStringList arpPatternList;
    QStringList seqPatternList;
    QStringList divisionList;
    QStringList dotList;
    // CV output 3 offers "Pitch Bend" where the other two offer "Pitch Bend CV" (same byte);
    // its own list lets a received 131 show as the item its selector holds.
    QStringList cvOut3TypeList;
};
const ItemLists &itemLists();

// Keys 0 to 456 in QString order with their positions, so that the encoder can walk a preset
// (a QMap, sorted the same way) and the key order side by side instead of searching the map.
struct SortedKey
{
    QString key;
    int index;
};
const QVector<SortedKey> &sentKeysSorted();

// True for the keys among 0 to 456 that go out as 16 bits: every "Gain" key but Globals_Gain.
bool isSixteenBitKey(int keyIndex);

// ---------------------------------------------------------------------------------------------
// One choice, one byte.
//
// A byte means something only together with the key it is sent for, so the choice texts of every
// enumerated key are looked up per key, in both directions:
//
//  - Encoding: choiceByte(key, text). For an enumerated key only the texts of that key's own
//    choices count; they give the bytes the device has always been sent for them, except where
//    the flat map gave a text another enumeration's byte or no byte at all (those entries are
//    mended here, see the table in sysextables.cpp). A text the key does not know gives false.
//    Keys that are not enumerated (numbers, check boxes) fall back to the flat map ("true" 1).
//
//  - Decoding must follow these rules so that every text reads back as the byte it sends:
//     * a list-valued key is decoded through itemListForKey(key), not through its tag's list
//       (they differ for CV_Out_CV_3_MIDI_Input_Type only), and the lists are read as they
//       stand: ledRefreshList is already in the device's order (1 "All Off", 2 "Control Only");
//     * a CV output source (tag "CV_Out_Source") is a set of bits and is decoded by
//       cvOutSourceText(byte): 8 reads "Expander Out" and 24 "USB 3 + Expander", the texts
//       the editor offers and sends for them; a combination it does not name reads "Off".
// ---------------------------------------------------------------------------------------------

// The item list that decodes the key's byte or bit field; nullptr for a key that is not decoded
// through a list (numbers, check boxes, SEQ_KB_lower/upper, the CV output sources).
const QStringList *itemListForKey(const QString &key);

// Text of a choice of the key that is sent as a byte past the end of its item list ("Strum",
// 11, of the arpeggiator patterns), so that a received byte reads back as the text that sends
// it; empty when the key has no such choice for the byte.
QString choiceTextPastList(const QString &key, int byte);

// Byte sent for a choice text of the key; false (and *byte 0) when no table knows the text
// for that key.
bool choiceByte(const QString &key, const QString &text, uchar *byte);

// The same by position in presetKeyOrder(), for the encoder's walk.
bool choiceByteAt(int keyIndex, const QString &text, uchar *byte);

// CV output sources: tracks 1 to 3, the expander and USB port 3 combine by OR; the clock
// stands alone.
namespace CvOutSource {
constexpr uchar Track1 = 0x01;
constexpr uchar Track2 = 0x02;
constexpr uchar Track3 = 0x04;
constexpr uchar Expander = 0x08;
constexpr uchar UsbPort3 = 0x10;
constexpr uchar Clock = 0x80;
constexpr uchar AllTracks = Track1 | Track2 | Track3;
}

// Text of a received CV output source byte; "Off" for a combination that has no name.
QString cvOutSourceText(int byte);

} // namespace SysExTables
