#pragma once

#include "midiplatform.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QTimer>
#include <QWidget>

class QThread;

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The editor's link to one MIDI device: its input and output port and what
// the editor knows of the device. Never shown; a QWidget only to be owned
// by the main window.
//
// Threads: everything runs on the GUI thread except the receive path,
// which RtMidi runs on its own thread. State that path shares is atomic or
// behind versionLock; output and port changes happen on the GUI thread.
class MidiDeviceManager : public QWidget
{
    Q_OBJECT
public:
    // Where a firmware update stands; moved on only on the GUI thread
    // (mididevicemanager_firmware.cpp).
    enum class FwUpdateState {
        Idle,
        BackingUp,            // globals requested, re-requested each second
        EnteringBootloader,   // enter-bootloader message sent, 3 s wait
        WaitingForBootloader, // polling for a bootloader reply
        SendingImage,
        WaitingForRestart,    // image sent, 15 s wait
        PollingForVersion,
        Restoring,            // backup sent back, waiting for the read-back
        Succeeded,
        Failed,
    };
    Q_ENUM(FwUpdateState)

    MidiDeviceManager(QWidget *parent, int productId, QString logName);
    // The device's own link (product 25, "Velkora").
    explicit MidiDeviceManager(QWidget *parent = nullptr);
    ~MidiDeviceManager() override;

    static constexpr int largestDeliveredMessage = 999;

    const int ProductId;
    std::atomic<bool> connected{false};
    std::atomic<bool> in_open{false};
    std::atomic<bool> out_open{false};
    const QString deviceName;
    const QString logName;

    // Versions of the last reply and the one the editor carries; copies,
    // since the receive thread writes them.
    QByteArray blVersion() const;
    QByteArray fwVersion() const;
    QByteArray expectedFW() const;

    QFile fwFile;
    QByteArray fwImage;
    std::atomic<bool> globalsRequested{false};
    std::atomic<bool> bootloaderMode{false};
    std::atomic<bool> fwUpdateRequested{false};
    QTimer *pollTimer = nullptr;
    QTimer *globalsTimer = nullptr;
    quint8 pollTimeout = 0;
    int globalsTimerCount = 0;

    // The update's timings in ms. VELKORA_FIRMWARE_TIME_DIVISOR (read at
    // construction, 1 to 100) shortens them all for tests.
    struct FwTimings
    {
        int globalsTick = 1000;
        int bootloaderWait = 3000;
        int firmwareWait = 15000;
        int bootloaderDeadline = 10000; // from the enter-bootloader message
        int restartDeadline = 60000;    // from the end of the image
    };
    const FwTimings fwTimings;
    FwUpdateState fwUpdateState() const { return fwState; }
    // What keeps an image from being one SysEx message for this device (its
    // header, a 7-bit payload, F7); empty when it is one. Any size will do.
    static QString firmwareImageFault(const QByteArray &image);
    // Closed while a SysEx is handed to the output: no short message is
    // sent into it meanwhile. Received messages never wait for it.
    std::atomic<bool> ioGate{true};
    int portIn = -1;
    int portOut = -1;
    std::atomic<bool> callbackSet{false};

    static const QMap<int, QString> &productNames();

    void updatePortIn(int port);
    void updatePortOut(int port);

    static void midiInCallback(double deltaTime, std::vector<unsigned char> *message, void *userData);

signals:
    void signalFeedbackLoopDetected(MidiDeviceManager *);
    void signalFirmwareDetected(MidiDeviceManager *, bool);
    void signalFirmwareMismatch(QString, QString, QString);
    void signalStopPolling();
    void signalStopGlobalTimer();
    void signalBootloaderMode(bool);
    void signalConnected(bool);
    void signalFwConsoleMessage(QString message);
    void signalFwProgress(int thisPercent);
    void signalFirmwareUpdateComplete(bool);
    void signalFirmwareUpdateTimeout();
    void signalBeginBlTimer();
    void signalBeginFwTimer();
    void signalRequestGlobals();
    void signalRestoreGlobals();
    void signalRxSysExBA(QByteArray sysExMessageByteArray);
    void signalRxSysEx(std::vector<unsigned char> *message);
    void signalRxMidi_raw(uchar status, uchar d1, uchar d2, uchar chan);
    void signalRxMidi_noteOff(uchar chan, uchar note, uchar velocity);
    void signalRxMidi_noteOn(uchar chan, uchar note, uchar velocity);
    void signalRxMidi_polyAT(uchar chan, uchar note, uchar val);
    void signalRxMidi_controlChange(uchar chan, uchar cc, uchar val);
    void signalRxMidi_RPN(uchar chan, int rpn, int val, uchar messagetype);
    void signalRxMidi_NRPN(uchar chan, int rpn, int val, uchar messagetype);
    void signalRxMidi_progChange(uchar chan, uchar val);
    void signalRxMidi_aftertouch(uchar chan, uchar val);
    void signalRxMidi_pitchBend(uchar chan, int val);
    void signalRxMidi_MTC(uchar d1, uchar d2);
    void signalRxMidi_SongPosition(uchar LSB, uchar MSB);
    void signalRxMidi_SongSelect(uchar song);
    void signalRxMidi_TuneReq();
    void signalRxMidi_Clock();
    void signalRxMidi_Start();
    void signalRxMidi_Continue();
    void signalRxMidi_Stop();
    void signalRxMidi_ActSense();
    void signalRxMidi_SysReset();

public slots:
    bool slotOpenMidiIn();
    bool slotOpenMidiOut();
    bool slotCloseMidiIn();
    bool slotCloseMidiOut();
    void slotTestFeedbackLoop();
    void slotSetExpectedFW(QByteArray fwVer);
    void slotPollVersion();
    void slotStartPolling();
    void slotStopPolling();
    void slotStartGlobalsTimer();
    void slotStopGlobalTimer();
    void slotCheckGlobalsReceived();
    void slotSendSysExBA(QByteArray thisSysexArray);
    void slotSendSysEx(unsigned char *sysEx, int len);
    void slotProcessSysEx(QByteArray sysExMessageByteArray, std::vector<unsigned char> *message);
    void slotOpenFirmwareFile(QString filePath);
    void slotRequestFirmwareUpdate();
    void slotEnterBootloader();
    void slotBeginBlTimer();
    void slotBootloaderTimeout();
    void slotUpdateFirmware();
    void slotBeginFwTimer();
    void slotFirmwareTimeout();
    void slotFirmwareUpdateReset();
    // The codec's answer to the read-back after a restore: whether the
    // device's globals equal the backup.
    void slotGlobalsReadBack(bool matchesBackup);
    void slotSendMIDI(uchar status);
    void slotSendMIDI(uchar status, uchar d1);
    void slotSendMIDI(uchar status, uchar d1, uchar d2);
    void slotSendMIDI(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParsePacket(QByteArray packetArray);
    void slotRxParam(int rpn, uchar val, uchar chan, uchar rpn_datatype);
    void slotErrorPopup(QString errorMessage);
    // The MIDI system went away: the ports are closed and their objects
    // released, to be made anew by the next open.
    void slotMidiSystemLost();

private slots:
    void slotFwIdentityReply(bool fromBootloader, QByteArray firmware);
    void slotFwImageSent(bool sent, int sendId);
    void slotFwDeadline();

private:
    // Tests hand the link drivers that fail where no MIDI system here does.
    friend class MidiLinkTestAccess;

    void log(const QString &text) const;
    bool makeInput();
    bool makeOutput();
    // False when the system refused the bytes (reported on the console).
    bool sendBytes(const std::vector<unsigned char> &bytes, const QString &errorPrefix);
    void receiveOne(std::vector<unsigned char> &message);
    // Closes the input's gate and waits until a callback past it has left.
    void stopDelivery();
    bool versionsMatch() const;
    void handleFeedbackLoop();
    void emitRxSysEx(const std::vector<unsigned char> *message);
    bool sendSysExChecked(const QByteArray &bytes);

    // The firmware update (mididevicemanager_firmware.cpp).
    static FwTimings timingsFromEnvironment();
    void moveTo(FwUpdateState state);
    void startDeadline(int ms);
    void startUpdatePolling();
    void stopUpdateTimers();
    void startRestore();
    void failUpdate(const QString &consoleText);
    void succeedUpdate();
    void waitForImageSend();
    FwUpdateState fwState = FwUpdateState::Idle;
    QTimer *blTimer = nullptr;
    QTimer *fwTimer = nullptr;
    QTimer *fwDeadline = nullptr;
    bool updatePolling = false;       // the update started the poll timer
    bool retryRestores = false;       // the last failure was the restore's
    bool lastReplyFromBootloader = false;
    QThread *imageSender = nullptr;
    int imageSendId = 0;

    MidiPlatform::ErrorTrap inTrap;
    MidiPlatform::ErrorTrap outTrap;
    std::unique_ptr<RtMidiIn> midiIn;
    std::unique_ptr<RtMidiOut> midiOut;
    QString outSystemName;
    // RtMidi is not thread-safe: one sender at a time on midiOut. A long
    // send holds it only while it hands a span to RtMidi, so that closing
    // the port never waits for the whole send.
    std::mutex outLock;
    // One message at a time through the port, whole.
    std::mutex sendLock;
    // Changes whenever the output is closed or released: a send under way
    // sees it and stops at its next span (closeOutputSends).
    std::atomic<int> outGeneration{0};
    void closeOutputSends();
    // The MIDI system's life (MidiSystemWatch::generation) midiOut was made in.
    int outMadeUnder = 0;

    mutable std::mutex versionLock;
    QByteArray blVersion_;
    QByteArray fwVersion_;
    QByteArray expectedFW_;

    // Set when a feedback loop is seen; input is ignored until the GUI
    // thread has closed the ports and a port is opened again.
    std::atomic<bool> inputHalted{false};
    // Input is delivered only while the gate is open; the callback holds
    // deliveryLock while it delivers, so that closing the port or the
    // object can wait for it (on JACK the client's end would otherwise
    // cancel its thread in the middle of our code).
    std::atomic<bool> inputGate{false};
    std::mutex deliveryLock;
    // RtMidi has our callback: installed once per port object and left so,
    // as RtMidi cannot take it away safely while the object's client runs.
    bool callbackInstalled = false;

    // Parser state, touched only on the receive thread.
    quint8 rpnMsb[16] = {};
    quint8 rpnLsb[16] = {};
    quint8 nrpnMsb[16] = {};
    quint8 nrpnLsb[16] = {};
    std::atomic<quint8> rpn_datatype{0};
    quint8 runningStatus = 0;
    quint8 runningChannel = 0;
};

Q_DECLARE_METATYPE(MidiDeviceManager *)
Q_DECLARE_METATYPE(std::vector<unsigned char> *)
