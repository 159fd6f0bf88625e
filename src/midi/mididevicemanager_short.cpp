/*
 * Sends short MIDI messages and parses received ones into one signal per message type. The shorter
 * slotSendMIDI overloads fill missing arguments with 255, which every check rejects, so a call
 * must give each byte its status needs: slotSendMIDI(0xC0, 5) is dropped because its channel is
 * missing. slotParsePacket keeps the running status, the running channel, the per-channel RPN and
 * NRPN numbers and rpn_datatype in members, which carry over from one packet to the next.
 */
#include "mididevicemanager.h"

// Short MIDI messages: sending (GUI thread) and parsing (receive thread).

namespace {

// Above both the 7-bit data range and channel 15, so no check accepts it.
const uchar absent = 255;

bool valid(uchar value)
{
    return value < 0x80;
}

} // namespace

void MidiDeviceManager::slotSendMIDI(uchar status)
{
    slotSendMIDI(status, absent, absent, absent);
}

void MidiDeviceManager::slotSendMIDI(uchar status, uchar d1)
{
    slotSendMIDI(status, d1, absent, absent);
}

void MidiDeviceManager::slotSendMIDI(uchar status, uchar d1, uchar d2)
{
    slotSendMIDI(status, d1, d2, absent);
}

void MidiDeviceManager::slotSendMIDI(uchar status, uchar d1, uchar d2, uchar chan)
{
    if (!ioGate) {
        log(QStringLiteral("ioGate stopped an incomming MIDI message - status: ") + QString::number(status));
        return;
    }
    std::vector<unsigned char> bytes;
    // The status must come with a zero low nibble and the channel is added here, e.g. 0x90 with
    // channel 3 sends 0x93; a status such as 0x93 falls to default and is dropped.
    switch (status) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        // A channel above 15 would turn the status into another one.
        if (!valid(d1) || !valid(d2) || chan > 15)
            return;
        bytes = {uchar(status + chan), d1, d2};
        break;
    case 0xC0:
    case 0xD0:
        if (!valid(d1) || chan > 15)
            return;
        bytes = {uchar(status + chan), d1};
        break;
    case 0xF1:
    case 0xF3:
        if (!valid(d1))
            return;
        bytes = {status, d1};
        break;
    case 0xF2:
        if (!valid(d1) || !valid(d2))
            return;
        bytes = {status, d1, d2};
        break;
    // These take no data bytes; F0 and the undefined system statuses reach default and are
    // dropped.
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
    case 0xFF:
        bytes = {status};
        break;
    default:
        return;
    }
    sendBytes(bytes, QStringLiteral("MIDI SEND ERR:"));
}

void MidiDeviceManager::slotParsePacket(QByteArray packetArray)
{
    // Bytes past the end read as zero, so a short packet decodes with zero data bytes.
    const auto byteAt = [&packetArray](int i) { return i < packetArray.size() ? uchar(packetArray[i]) : uchar(0); };
    uchar status;
    uchar chan;
    uchar d1;
    uchar d2;
    // A packet that starts with a data byte, or is empty, reuses the last channel status and
    // channel. After 93 3C 64, a packet 3E 50 decodes as a note on at channel 3 with 3E, 50.
    if (packetArray.isEmpty() || byteAt(0) < 0x80) {
        log(QStringLiteral("running status!"));
        status = runningStatus;
        chan = runningChannel;
        d1 = byteAt(0);
        d2 = byteAt(1);
    } else {
        const uchar first = byteAt(0);
        // Only channel statuses set the running status; a system status passes through without
        // changing it.
        if (first < 0xF0) {
            runningStatus = first & 0xF0;
            runningChannel = first & 0x0F;
            status = runningStatus;
        } else {
            status = first;
        }
        // For a system status this is just its low nibble, e.g. 8 for F8.
        chan = first & 0x0F;
        d1 = byteAt(1);
        d2 = byteAt(2);
    }

    // Emitted for every packet before the typed signal, unknown statuses included.
    emit signalRxMidi_raw(status, d1, d2, chan);

    switch (status) {
    case 0x80:
        emit signalRxMidi_noteOff(chan, d1, d2);
        break;
    case 0x90:
        emit signalRxMidi_noteOn(chan, d1, d2);
        break;
    case 0xA0:
        emit signalRxMidi_polyAT(chan, d1, d2);
        break;
    case 0xB0: {
        // rpn_datatype is one value for all channels, set by the latest controller 98-101 on any
        // channel. The number is MSB*128+LSB, e.g. MSB 1, LSB 2 gives 130.
        const bool rpnMode = rpn_datatype == 1;
        const int parameter = rpnMode ? rpnMsb[chan] * 128 + rpnLsb[chan] : nrpnMsb[chan] * 128 + nrpnLsb[chan];
        const auto parameterMessage = [&](uchar messagetype) {
            if (rpnMode)
                emit signalRxMidi_RPN(chan, parameter, d2, messagetype);
            else
                emit signalRxMidi_NRPN(chan, parameter, d2, messagetype);
        };
        // Controllers 98-101 only select a parameter and emit nothing. Controllers 6, 38, 96 and
        // 97 report its value with types 1, 0, 2 and 3.
        switch (d1) {
        case 101:
            rpnMsb[chan] = d2;
            rpn_datatype = 1;
            break;
        case 100:
            rpnLsb[chan] = d2;
            rpn_datatype = 1;
            break;
        case 99:
            nrpnMsb[chan] = d2;
            rpn_datatype = 2;
            break;
        case 98:
            nrpnLsb[chan] = d2;
            rpn_datatype = 2;
            break;
        case 6:
            parameterMessage(1);
            break;
        case 38:
            parameterMessage(0);
            break;
        case 96:
            parameterMessage(2);
            break;
        case 97:
            parameterMessage(3);
            break;
        default:
            emit signalRxMidi_controlChange(chan, d1, d2);
            break;
        }
        break;
    }
    case 0xC0:
        emit signalRxMidi_progChange(chan, d1);
        break;
    case 0xD0:
        emit signalRxMidi_aftertouch(chan, d1);
        break;
    case 0xE0:
        // 14-bit value with d2 as the high part, e.g. d1=0, d2=64 gives 8192.
        emit signalRxMidi_pitchBend(chan, d2 * 128 + d1);
        break;
    case 0xF1:
        emit signalRxMidi_MTC(d1, d2);
        break;
    case 0xF2:
        emit signalRxMidi_SongPosition(d1, d2);
        break;
    case 0xF3:
        emit signalRxMidi_SongSelect(d1);
        break;
    case 0xF6:
        emit signalRxMidi_TuneReq();
        break;
    case 0xF8:
        emit signalRxMidi_Clock();
        break;
    case 0xFA:
        emit signalRxMidi_Start();
        break;
    case 0xFB:
        emit signalRxMidi_Continue();
        break;
    case 0xFC:
        emit signalRxMidi_Stop();
        break;
    case 0xFE:
        emit signalRxMidi_ActSense();
        break;
    case 0xFF:
        emit signalRxMidi_SysReset();
        break;
    default:
        break;
    }
}

void MidiDeviceManager::slotRxParam(int rpn, uchar val, uchar chan, uchar rpn_datatype)
{
    // The member last set by the parser chooses between RPN and NRPN; the argument of the same
    // name goes out as the signal's last value.
    if (this->rpn_datatype == 1)
        emit signalRxMidi_RPN(chan, rpn, val, rpn_datatype);
    else
        emit signalRxMidi_NRPN(chan, rpn, val, rpn_datatype);
}
