#pragma once

#include "midiplatform.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class EmulatorBootloader;
class EmulatorGlobals;

// A stand-in for the device on the host's MIDI system: an input and an
// output port of the device's name (under two clients, as JACK wants no two
// ports of one name in one client), an identity reply, and a record of
// everything it receives. Replies are sent from the receive thread, as a
// device answers by itself.
class DeviceEmulator : public QObject
{
    Q_OBJECT
public:
    struct Identity
    {
        bool bootloader = false;
        QByteArray blVersion = QByteArray("\x01\x00\x00", 3);
        QByteArray fwVersion = QByteArray("\x02\x00\x03", 3);
        int length = 19; // fewer make a truncated reply, still ending in F7
        bool answer = true;
    };

    struct Received
    {
        qint64 atMs;
        QByteArray bytes;
    };

    // Answers a received message with zero or more messages.
    using Responder = std::function<QList<QByteArray>(const QByteArray &received)>;

    explicit DeviceEmulator(QString clientName = QStringLiteral("Velkora Emulator"),
                            QString portName = QStringLiteral("Velkora Port 1"), QObject *parent = nullptr);
    ~DeviceEmulator() override;

    static QByteArray identityReply(const Identity &identity);

    // Brings the ports up (a plug) or takes them away (an unplug).
    bool plug(QString *why = nullptr);
    void unplug();
    bool isPlugged() const;

    void setIdentity(const Identity &identity);
    Identity identity() const;
    void addResponder(Responder responder);

    // Sends any message, SysEx or short, whole.
    bool send(const QByteArray &bytes, QString *why = nullptr);

    QList<Received> received() const;
    QList<QByteArray> receivedBytes() const;
    int identityRequests() const;
    void clearReceived();

    // The device's global settings: kept, handed out on request, replaced by a globals message.
    EmulatorGlobals &globals() const;
    // The enter-bootloader message, the bootloader and the image.
    EmulatorBootloader &bootloader() const;

    const QString clientName;
    const QString portName;

signals:
    void messageReceived(QByteArray bytes);

private:
    static void inputCallback(double, std::vector<unsigned char> *message, void *self);
    void receive(const QByteArray &bytes);
    void stopDelivery();
    // Sends the replies `delayMs` from now, from the emulator's own thread.
    void sendLater(const QList<QByteArray> &replies, int delayMs);

    MidiPlatform::ErrorTrap trap;
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
    QString outSystemName;
    mutable std::mutex lock;     // record, identity and responders
    std::mutex sendLock;         // one sender at a time on `out`
    // The callback stays installed while the port object lives (RtMidi cannot take it away
    // under a running client); it delivers only while the gate is open, under deliveryLock.
    std::atomic<bool> inputGate{false};
    std::mutex deliveryLock;
    QElapsedTimer clock;
    QList<Received> log;
    Identity ident;
    QList<Responder> responders;
    int identityRequestCount = 0;
    const std::unique_ptr<EmulatorGlobals> globalSettings;
    const std::unique_ptr<EmulatorBootloader> bootloaderPath;
};
