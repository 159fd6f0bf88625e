#include "mididevicemanager.h"

#include "midisystemwatch.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QThread>

namespace {
const unsigned char sysExStart = 0xF0;
}

const QMap<int, QString> &MidiDeviceManager::productNames()
{
    static const QMap<int, QString> names{
        {0, QStringLiteral("AUX")},
        {1, QStringLiteral("Quillex")},
        {10, QStringLiteral("Fendrilo")},
        {20, QStringLiteral("Tandro")},
        {25, QStringLiteral("Velkora")},
        {26, QStringLiteral("Ardeno")},
        {27, QStringLiteral("ZEM Apple Cable")},
        {30, QStringLiteral("Zarpo")},
        {31, QStringLiteral("Pellow")},
        {35, QStringLiteral("Sorbo")},
        {36, QStringLiteral("Sorbo Control")},
        {37, QStringLiteral("Ardeno Pro 4")},
        {38, QStringLiteral("ADP4 Bootloader")},
        {39, QStringLiteral("Dulcimo")},
        {40, QStringLiteral("Dulcimo Bootloader")},
        {117, QStringLiteral("Taplin")},
        {118, QStringLiteral("Taplin Bootloader")},
    };
    return names;
}

MidiDeviceManager::MidiDeviceManager(QWidget *parent) : MidiDeviceManager(parent, 25, QStringLiteral("Velkora")) {}

MidiDeviceManager::MidiDeviceManager(QWidget *parent, int productId, QString logName)
    : QWidget(parent),
      ProductId(productId),
      deviceName(productNames().value(productId)),
      logName(logName),
      fwTimings(timingsFromEnvironment()),
      inTrap(logName),
      outTrap(logName)
{
    // Owned by the main window, never shown nor in the way of a click.
    setVisible(false);
    qRegisterMetaType<MidiDeviceManager *>("MidiDeviceManager*");
    qRegisterMetaType<std::vector<unsigned char> *>("std::vector<unsigned char>*");

    connect(this, SIGNAL(signalStopPolling()), this, SLOT(slotStopPolling()));
    connect(this, SIGNAL(signalBeginBlTimer()), this, SLOT(slotBeginBlTimer()));
    connect(this, SIGNAL(signalBeginFwTimer()), this, SLOT(slotBeginFwTimer()));
    connect(this, SIGNAL(signalStopGlobalTimer()), this, SLOT(slotStopGlobalTimer()));
    if (!connect(MidiSystemWatch::instance(), SIGNAL(signalSystemLost()), this, SLOT(slotMidiSystemLost())))
        log(QStringLiteral("cannot follow the MIDI system; a restarted system needs an editor restart"));
}

MidiDeviceManager::~MidiDeviceManager()
{
    closeOutputSends();
    waitForImageSend();
    // Input delivery ends, and a running callback leaves, before the port
    // and the client close and before anything the callback touches goes.
    if (midiIn) {
        stopDelivery();
        try {
            midiIn->closePort();
        } catch (const RtMidiError &) {
        }
        midiIn.reset();
    }
    {
        std::lock_guard<std::mutex> guard(outLock);
        closeOutputSends();
        midiOut.reset();
    }
    // What a lost system left goes before the process may end.
    MidiPlatform::waitForDeadReleased();
}

// The port objects are made when a port is first opened: on JACK each is a
// client of the server, whose start and end cost the server a cycle or two,
// and a link that never opens a port needs none. Without a MIDI system the
// editor still runs, showing no device; the next open tries again.
bool MidiDeviceManager::makeInput()
{
    if (midiIn)
        return true;
    QString why;
    midiIn = MidiPlatform::makeIn(MidiPlatform::inputClientName, 100, inTrap, &why);
    if (!midiIn)
        log(QStringLiteral("no MIDI input: ") + why);
    return midiIn != nullptr;
}

bool MidiDeviceManager::makeOutput()
{
    std::lock_guard<std::mutex> guard(outLock);
    if (midiOut)
        return true;
    QString why;
    midiOut = MidiPlatform::makeOut(MidiPlatform::outputClientName, outTrap, &why);
    outMadeUnder = MidiSystemWatch::instance()->generation();
    if (!midiOut)
        log(QStringLiteral("no MIDI output: ") + why);
    return midiOut != nullptr;
}

void MidiDeviceManager::log(const QString &text) const
{
    qDebug().noquote() << logName + QStringLiteral(": ") + text;
}

QByteArray MidiDeviceManager::blVersion() const
{
    std::lock_guard<std::mutex> guard(versionLock);
    return blVersion_;
}

QByteArray MidiDeviceManager::fwVersion() const
{
    std::lock_guard<std::mutex> guard(versionLock);
    return fwVersion_;
}

QByteArray MidiDeviceManager::expectedFW() const
{
    std::lock_guard<std::mutex> guard(versionLock);
    return expectedFW_;
}

// ---- Opening and closing ports ----

void MidiDeviceManager::updatePortIn(int port)
{
    const bool wasLinked = connected;
    portIn = port;
    in_open = slotOpenMidiIn();
    // A port that moved is re-opened here, which drops the link: ask the
    // device again, or it would stay unlinked until replugged.
    if (in_open && wasLinked && ProductId != 0)
        slotStartPolling();
}

void MidiDeviceManager::updatePortOut(int port)
{
    const bool wasLinked = connected;
    portOut = port;
    out_open = slotOpenMidiOut();
    if (out_open && wasLinked && ProductId != 0)
        slotStartPolling();
}

bool MidiDeviceManager::slotOpenMidiIn()
{
    if (!slotCloseMidiIn())
        log(QStringLiteral("couldn't close in port: ") + QString::number(portIn));
    if (!makeInput()) {
        log(QStringLiteral("OPEN MIDI IN ERR: no MIDI input on this system"));
        return false;
    }
    bool opened = false;
    try {
        // RtMidi on JACK opens a port number that does not exist without a word.
        if (portIn < 0 || unsigned(portIn) >= midiIn->getPortCount())
            throw RtMidiError("there is no input port " + std::to_string(portIn), RtMidiError::INVALID_PARAMETER);
        inTrap.arm();
        midiIn->openPort(unsigned(portIn), MidiPlatform::inputPortName);
        inTrap.rethrow();
        opened = true;
        midiIn->ignoreTypes(false, false, false);
        inTrap.rethrow();
        // Installed once for the port object; the gate below turns it on and off.
        if (!callbackInstalled) {
            // RtMidi only warns when it cannot install the callback.
            midiIn->setCallback(&MidiDeviceManager::midiInCallback, this);
            inTrap.rethrow(true);
            callbackInstalled = true;
        }
    } catch (const RtMidiError &e) {
        log(QStringLiteral("OPEN MIDI IN ERR: ") + QString::fromStdString(e.getMessage()));
        if (opened) {
            // A port that delivers nothing, or the wrong things, is no use
            // open. The gate is still closed: an installed callback stays,
            // doing nothing, as RtMidi cannot take it away under a running client.
            try {
                midiIn->closePort();
            } catch (const RtMidiError &) {
            }
        }
        return false;
    }
    inputHalted = false;
    callbackSet = true;
    inputGate = true;
    if (ProductId == 0 && !connected) {
        connected = true;
        emit signalConnected(true);
    }
    return true;
}

bool MidiDeviceManager::slotOpenMidiOut()
{
    if (!slotCloseMidiOut())
        log(QStringLiteral("couldn't close out port: ") + QString::number(portOut));
    if (!makeOutput()) {
        log(QStringLiteral("OPEN MIDI OUT ERR: no MIDI output on this system"));
        return false;
    }
    try {
        std::lock_guard<std::mutex> guard(outLock);
        if (portOut < 0 || unsigned(portOut) >= midiOut->getPortCount())
            throw RtMidiError("there is no output port " + std::to_string(portOut), RtMidiError::INVALID_PARAMETER);
        // Large SysEx on ALSA goes to this port by its address.
        outSystemName = QString::fromStdString(midiOut->getPortName(unsigned(portOut)));
        outTrap.arm();
        midiOut->openPort(unsigned(portOut), MidiPlatform::outputPortName);
        outTrap.rethrow();
    } catch (const RtMidiError &e) {
        log(QStringLiteral("OPEN MIDI OUT ERR: ") + QString::fromStdString(e.getMessage()));
        return false;
    }
    if (ProductId == 0 && !connected) {
        connected = true;
        emit signalConnected(true);
    }
    return true;
}

bool MidiDeviceManager::slotCloseMidiIn()
{
    if (midiIn) {
        stopDelivery();
        try {
            inTrap.arm();
            midiIn->closePort();
            inTrap.rethrow();
            callbackSet = false;
        } catch (const RtMidiError &e) {
            log(QStringLiteral("CLOSE MIDI IN ERR: ") + QString::fromStdString(e.getMessage()));
            return false;
        }
    }
    connected = false;
    emit signalConnected(false);
    bootloaderMode = false;
    in_open = false;
    return true;
}

bool MidiDeviceManager::slotCloseMidiOut()
{
    if (midiOut && outMadeUnder != MidiSystemWatch::instance()->generation()) {
        // An output of a MIDI system that went away: RtMidi's JACK output,
        // closing, waits a second for a cycle that the lost server never
        // runs. It goes whole, off this thread.
        std::unique_ptr<RtMidiOut> dead;
        {
            std::lock_guard<std::mutex> guard(outLock);
            closeOutputSends();
            dead = std::move(midiOut);
        }
        MidiPlatform::releaseDead(std::move(dead));
    } else if (midiOut) {
        try {
            std::lock_guard<std::mutex> guard(outLock);
            closeOutputSends();
            outTrap.arm();
            midiOut->closePort();
            outTrap.rethrow();
        } catch (const RtMidiError &e) {
            log(QStringLiteral("CLOSE MIDI OUT ERR: ") + QString::fromStdString(e.getMessage()));
            return false;
        }
    }
    if (connected.exchange(false))
        emit signalConnected(false);
    bootloaderMode = false;
    out_open = false;
    return true;
}

void MidiDeviceManager::slotMidiSystemLost()
{
    log(QStringLiteral("the MIDI system went away: ports closed and released"));
    slotCloseMidiIn();
    slotCloseMidiOut();
    callbackSet = false;
    callbackInstalled = false;
    MidiPlatform::releaseDead(std::move(midiIn));
}

// ---- Receiving ----

void MidiDeviceManager::stopDelivery()
{
    inputGate = false;
    std::lock_guard<std::mutex> guard(deliveryLock);
}

void MidiDeviceManager::midiInCallback(double, std::vector<unsigned char> *message, void *userData)
{
    auto *self = static_cast<MidiDeviceManager *>(userData);
    if (!self || !message || message->empty())
        return;
    if (!self->inputGate)
        return;
    std::lock_guard<std::mutex> guard(self->deliveryLock);
    if (!self->inputGate || self->inputHalted)
        return;
    // Received messages pass whatever ioGate says: a device answers while
    // the request is still being handed to the output, and on ALSA that is
    // the rule, not the exception.
    std::vector<std::vector<unsigned char>> incomplete;
    auto messages = MidiPlatform::splitReceived(*message, &incomplete);
    for (const auto &cut : incomplete)
        self->log(QStringLiteral("dropped an incomplete SysEx of %1 bytes, cut short by a status byte").arg(cut.size()));
    for (auto &one : messages)
        self->receiveOne(one);
}

void MidiDeviceManager::receiveOne(std::vector<unsigned char> &message)
{
    if (message.size() > size_t(largestDeliveredMessage)) {
        log(QStringLiteral("ERROR- MIDI Message greater than 999 bytes (") + QString::number(message.size())
            + QStringLiteral(" bytes) - write some more code to handle this!!"));
        return;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(message.data()), int(message.size()));
    if (message.front() == sysExStart)
        slotProcessSysEx(bytes, &message);
    else
        slotParsePacket(bytes);
}

void MidiDeviceManager::emitRxSysEx(const std::vector<unsigned char> *message)
{
    // Receivers get a copy that lives until every queued call made to the
    // GUI thread has run, never RtMidi's own buffer; the application holds
    // it, since a receiver can outlive this link.
    auto copy = message ? std::make_shared<std::vector<unsigned char>>(*message)
                        : std::make_shared<std::vector<unsigned char>>();
    emit signalRxSysEx(copy.get());
    QMetaObject::invokeMethod(QCoreApplication::instance(), [copy]() {}, Qt::QueuedConnection);
}

void MidiDeviceManager::handleFeedbackLoop()
{
    disconnect(this, SIGNAL(signalRxMidi_raw(uchar, uchar, uchar, uchar)), nullptr, nullptr);
    slotCloseMidiIn();
    slotCloseMidiOut();
    emit signalFeedbackLoopDetected(this);
    slotErrorPopup(QStringLiteral("MIDI FEEDBACK LOOP DETECTED\nPorts Closed"));
}

void MidiDeviceManager::slotErrorPopup(QString errorMessage)
{
    QMessageBox box;
    box.setText(errorMessage);
    box.exec();
}

// ---- Sending SysEx ----

void MidiDeviceManager::slotSendSysExBA(QByteArray thisSysexArray)
{
    slotSendSysEx(reinterpret_cast<unsigned char *>(thisSysexArray.data()), thisSysexArray.size());
}

void MidiDeviceManager::slotSendSysEx(unsigned char *sysEx, int len)
{
    log(QStringLiteral("Send sysex, length: ") + QString::number(len) + QStringLiteral(" syx: ")
        + QString::number(quintptr(sysEx), 16) + QStringLiteral(" PID: ") + QString::number(ProductId));
    if (len <= 0 || !sysEx)
        return;
    sendSysExChecked(QByteArray::fromRawData(reinterpret_cast<const char *>(sysEx), len));
}

// slotSendSysEx with its outcome: false when nothing or not all went out.
bool MidiDeviceManager::sendSysExChecked(const QByteArray &message)
{
    if (message.isEmpty())
        return false;
    const std::vector<unsigned char> bytes(message.begin(), message.end());
    ioGate = false;
    const bool sent = sendBytes(bytes, QStringLiteral("SYSEX SEND ERR:"));
    ioGate = true;
    return sent;
}

// Called under outLock wherever midiOut is closed or released, so that a
// send that took the port before sees the change before it touches it
// again; the destructor calls it early too, to end a send it waits for.
void MidiDeviceManager::closeOutputSends()
{
    ++outGeneration;
}

bool MidiDeviceManager::sendBytes(const std::vector<unsigned char> &bytes, const QString &errorPrefix)
{
    QString failure;
    {
        std::lock_guard<std::mutex> whole(sendLock);
        RtMidiOut *out = nullptr;
        QString destination;
        int generation = 0;
        {
            std::lock_guard<std::mutex> guard(outLock);
            if (!midiOut)
                return false;
            // A closed port sends nothing; RtMidi on JACK would queue the bytes
            // for the next open, or wait for ever once its queue is full.
            if (!midiOut->isPortOpen())
                return false;
            out = midiOut.get();
            destination = outSystemName;
            generation = outGeneration;
        }
        MidiPlatform::SendControl control;
        control.portLock = &outLock;
        control.stillWanted = [this, generation] { return outGeneration == generation; };
        try {
            MidiPlatform::sendWhole(*out, outTrap, bytes, destination, &control);
        } catch (const RtMidiError &e) {
            failure = QString::fromStdString(e.getMessage());
        }
    }
    if (!failure.isNull()) {
        log(errorPrefix + QLatin1Char(' ') + failure);
        emit signalFwConsoleMessage(errorPrefix + failure);
        return false;
    }
    return true;
}
