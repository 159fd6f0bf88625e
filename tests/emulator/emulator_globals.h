#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <mutex>

// The device's global settings as the emulator keeps them: it answers the globals
// request with its reply and takes a whole, well-formed globals message as the new
// settings. Anything else of the globals kind is refused and counted. Called from the
// emulator's receive thread; every member is safe to call from any thread.
class EmulatorGlobals
{
public:
    // In the device's own units and orientation: a table's entry i is its output for input i.
    struct Settings
    {
        std::array<uchar, 25> perKey;   // signed bytes, key 1 first
        std::array<uchar, 128> table1;
        std::array<uchar, 128> table2;
        std::array<uchar, 3> trims;     // trim x 100: 1 V/Oct, 1.2 V/Oct, Hz/V
        std::array<qint16, 3> offsets;
        uchar dimKeys = 4;
        uchar brightKeys = 20;

        static Settings defaults();     // keys at 64, linear tables, trims 1.00, offsets 0
        // For tests: every section unlike the defaults, tables that are not symmetric, and a
        // key (25: 200, read as -56) and an offset (1.2 V/Oct: 300) beyond the editor's widgets.
        static Settings distinctive();
        bool operator==(const Settings &other) const;
        bool operator!=(const Settings &other) const { return !(*this == other); }
    };

    static constexpr int requestSize = 17;
    static constexpr int replySize = 345;
    static constexpr int messageSize = 361;

    EmulatorGlobals();

    Settings settings() const;
    void setSettings(const Settings &settings);
    // A silent device takes messages but does not answer requests.
    void setAnswering(bool answer);
    // A slow device: each reply leaves this long after its request, holding the settings as
    // they were when asked (0: at once).
    void setReplyDelay(int ms);
    int replyDelay() const;

    // Handles `received` when it is a globals request or message (true), appending a reply.
    bool handle(const QByteArray &received, QList<QByteArray> *replies);

    int requests() const;
    int stored() const;
    int refused() const;
    QString lastRefusal() const;

    // The device's side of the wire, for tests that check bytes without the MIDI system.
    static bool isRequest(const QByteArray &bytes);
    static bool isGlobalsMessage(const QByteArray &bytes); // header line 00 02 50 00, whatever its state
    static QByteArray reply(const Settings &settings);
    static bool parseMessage(const QByteArray &bytes, Settings *settings, QString *why);

private:
    mutable std::mutex lock;
    Settings current = Settings::defaults();
    bool answering = true;
    int replyDelayMs = 0;
    int requestCount = 0;
    int storedCount = 0;
    int refusedCount = 0;
    QString refusal;
};
