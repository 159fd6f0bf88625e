#include "sysexencdecode.h"

#include "sysextables.h"

// Debug lines (one per key while encoding) stay off unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcSysEx, "velkora.sysex", QtInfoMsg)

SysExEncDecode::SysExEncDecode(QWidget *parent)
    : QWidget(parent), SysExTables::ItemLists(SysExTables::itemLists())
{
    sysExHeaderMap.insert("manufacturer_id1", 0x00);
    sysExHeaderMap.insert("manufacturer_id2", 0x0F);
    sysExHeaderMap.insert("manufacturer_id3", 0x3A);
    sysExHeaderMap.insert("manufacturer_id4", 0x7A);
    sysExHeaderMap.insert("product", 0x19);
    sysExHeaderMap.insert("format", 0x00);

    // The tables are built once per process; these are shallow copies.
    presetKeyOrder = SysExTables::presetKeyOrder();
    textValueMap = SysExTables::textValueMap();
    paramTypeMap = SysExTables::paramTypeMap();
}

SysExEncDecode::~SysExEncDecode() = default;
