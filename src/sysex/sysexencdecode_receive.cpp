// PLACEHOLDER: the receiving side (recognition and routing, preset decoder, globals decoder and
// restore) is not written yet. These bodies only let the library link; the receiving side's
// author takes this file over and replaces it whole. Decode choices as sysextables.h says.
#include "sysexencdecode.h"

void SysExEncDecode::slotProcessSysEx(QByteArray sysExMessageByteArray)
{
    Q_UNUSED(sysExMessageByteArray)
}

void SysExEncDecode::slotProcessGlobals(QByteArray sysExMessageByteArray)
{
    Q_UNUSED(sysExMessageByteArray)
}

void SysExEncDecode::slotDecodeGlobals(QByteArray globalsByteArray)
{
    Q_UNUSED(globalsByteArray)
}

bool SysExEncDecode::slotIsGlobals(QByteArray ba)
{
    Q_UNUSED(ba)
    return false;
}

void SysExEncDecode::slotRestoreGlobals(QByteArray globalsByteArray)
{
    Q_UNUSED(globalsByteArray)
}

bool SysExEncDecode::slotIsPreset(QByteArray ba)
{
    Q_UNUSED(ba)
    return false;
}

void SysExEncDecode::slotProcessPreset(QByteArray presetPacket)
{
    Q_UNUSED(presetPacket)
}

bool SysExEncDecode::slotTestQListRange(QStringList *thisList, int thisIndex, int thisJSONCounter)
{
    Q_UNUSED(thisJSONCounter)
    return thisList && thisIndex >= 0 && thisIndex < thisList->size();
}
