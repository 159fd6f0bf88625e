#pragma once

// The one place that knows which MIDI system RtMidi talks to and how that
// system names and carries things. Everything else in the link is portable.

#include <QByteArray>
#include <QString>

#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class MidiLinkTestAccess;

namespace MidiPlatform {

// Client and port names the editor's own port objects use.
extern const char *const inputClientName;   // "RtMidi Input Client"
extern const char *const outputClientName;  // "RtMidi Output Client"
extern const char *const inputPortName;     // "RtMidi Input"
extern const char *const outputPortName;    // "RtMidi Output"

// ALSA where the sequencer exists, else JACK; VELKORA_MIDI_API ("alsa" or
// "jack") overrides. Chosen once per process and logged with the reason.
RtMidi::Api api();
// Parses a VELKORA_MIDI_API value; UNSPECIFIED for anything else.
RtMidi::Api apiFromName(const QString &name);
QString apiName(RtMidi::Api api);

// Whether the chosen MIDI system answers right now; `why` says what is missing.
bool systemReachable(QString *why = nullptr);

// Collects what RtMidi reports through its error callback. With a callback
// installed RtMidi no longer throws, so call sites arm the trap, make their
// call and rethrow: errors become RtMidiError again, warnings are logged.
class ErrorTrap
{
public:
    explicit ErrorTrap(QString logName);
    void install(RtMidi &port);
    void arm();
    // Throws RtMidiError for an error recorded since arm(); with
    // `warningsFail` a warning counts as an error too.
    void rethrow(bool warningsFail = false);

private:
    static void callback(RtMidiError::Type type, const std::string &text, void *self);

    const QString logName;
    std::mutex lock;
    bool pending = false;
    bool pendingIsError = false;
    std::string pendingText;
    std::set<std::string> warned;
};

// Port objects of the chosen system; nullptr (and `why`) when it refuses.
std::unique_ptr<RtMidiIn> makeIn(const std::string &clientName, unsigned queueLimit, ErrorTrap &trap,
                                 QString *why);
std::unique_ptr<RtMidiOut> makeOut(const std::string &clientName, ErrorTrap &trap, QString *why);

// Port objects of a MIDI system that went away are released on a thread of
// their own: RtMidi's JACK output, closing, waits a second for a cycle that
// a stopped server never runs. Until they are gone no port object is made
// (makeIn, makeOut and systemReachable refuse) and nothing else should open
// a client: on JACK, releasing a dead client after a new one was made
// crashes.
void releaseDead(std::unique_ptr<RtMidiIn> port);
void releaseDead(std::unique_ptr<RtMidiOut> port);
bool releasingDead();
void waitForDeadReleased();

// The port's own name without what the MIDI system adds: "client:port" on
// JACK, "client:port N:M" on ALSA, a2j's "Device [N] (capture): " bridge part.
QString portNameFix(const QString &systemName);
QString portNameFix(const QString &systemName, RtMidi::Api api);

// Ports opened by this editor's own link objects: they are never offered
// as a device or a MIDI-thru target.
bool isOwnPort(const QString &systemName);
bool isOwnPort(const QString &systemName, RtMidi::Api api);

// Sends one whole message. Where the system cannot carry it whole it goes
// out in consecutive spans of one fixed size, paced so that the far side
// keeps up; the far side reassembles one message. On ALSA those spans need
// to know where they go: `destination` is the system name of the port the
// output is open on, or of a virtual port of this process (its subscribers
// get the message). Throws RtMidiError on failure, never loses a span in
// silence.
//
// With `control`, its lock guards `out` and is held only while bytes are
// handed to it, and the send ends with an RtMidiError as soon as
// `stillWanted` says no: checked under the lock before each span, and
// while waiting between spans. Whoever closes or releases `out` makes
// `stillWanted` false first; the send never touches `out` again then.
struct SendControl
{
    std::mutex *portLock = nullptr;
    std::function<bool()> stillWanted;
};
void sendWhole(RtMidiOut &out, ErrorTrap &trap, const std::vector<unsigned char> &message,
               const QString &destination = QString(), const SendControl *control = nullptr);

class JackCycles;

// On JACK a send of many spans paces itself by the server's frame clock,
// read through a client of its own. A loaded server now and then turns a new
// client away for a moment, so that client is asked for up to `tries` times,
// `apart` between two tries (about a second in all), before the send fails
// for want of a server; a send no longer wanted stops asking at once.
class JackClockOpen
{
public:
    static constexpr int tries = 6;
    static constexpr std::chrono::milliseconds apart{200};

private:
    friend class ::MidiLinkTestAccess;
    friend class JackCycles;
    // Tests: this many tries are turned away, as a refusing server would,
    // before one reaches the server; `asked` counts the tries.
    static std::atomic<int> refusals;
    static std::atomic<int> asked;
};

// Free cells in the input queue of one client, read from the ALSA
// sequencer's report of its clients (/proc/asound/seq/clients); -1 where
// the report shows none (a kernel client, or no such client).
int alsaInputRoom(const QString &clientsReport, int client);

// The messages in what an input delivered in one piece, MIDI-correct: RtMidi
// on ALSA glues a SysEx that a status byte cut short onto what follows it.
// A status byte other than real-time ends a SysEx there; the SysEx before it
// is incomplete and goes to `incomplete`, never to the result. Real-time
// bytes inside a SysEx are messages of their own, in the order they came.
// A delivery that simply ends without F7 is kept as it came.
std::vector<std::vector<unsigned char>> splitReceived(const std::vector<unsigned char> &delivered,
                                                      std::vector<std::vector<unsigned char>> *incomplete = nullptr);

} // namespace MidiPlatform
