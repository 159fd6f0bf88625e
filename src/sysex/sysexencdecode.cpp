#include "sysexencdecode.h"

#include "sysextables.h"

// Debug lines (one per key while encoding) stay off unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcSysEx, "velkora.sysex", QtInfoMsg)

SysExEncDecode::SysExEncDecode(QWidget *parent) : QWidget(parent)
{
    sysExHeaderMap.insert("manufacturer_id1", 0x00);
    sysExHeaderMap.insert("manufacturer_id2", 0x0F);
    sysExHeaderMap.insert("manufacturer_id3", 0x3A);
    sysExHeaderMap.insert("manufacturer_id4", 0x7A);
    sysExHeaderMap.insert("product", 0x19);
    sysExHeaderMap.insert("format", 0x00);

    // The tables are built once per process; these are shallow copies.
    presetKeyOrder = SysExTables::presetKeyOrder();
    const SysExTables::ItemLists &lists = SysExTables::itemLists();
    curveList = lists.curveList;
    cvOutTypeList = lists.cvOutTypeList;
    cvScalingList = lists.cvScalingList;
    kbSourceList = lists.kbSourceList;
    ledRefreshList = lists.ledRefreshList;
    keyPriorityList = lists.keyPriorityList;
    cvClockModeList = lists.cvClockModeList;
    cvClockDivisionList = lists.cvClockDivisionList;
    midiOutList = lists.midiOutList;
    cvMidiOutList = lists.cvMidiOutList;
    midiChannelList = lists.midiChannelList;
    toggleModeList = lists.toggleModeList;
    clockSourceList = lists.clockSourceList;
    trackModeList = lists.trackModeList;
    trackPolyList = lists.trackPolyList;
    arpPatternList = lists.arpPatternList;
    seqPatternList = lists.seqPatternList;
    divisionList = lists.divisionList;
    dotList = lists.dotList;
    cvOut3TypeList = lists.cvOut3TypeList;
    textValueMap = SysExTables::textValueMap();
    paramTypeMap = SysExTables::paramTypeMap();
}

SysExEncDecode::~SysExEncDecode() = default;
