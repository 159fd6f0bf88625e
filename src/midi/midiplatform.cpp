#include "midiplatform.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

#ifdef VELKORA_HAVE_JACK
#include <jack/jack.h>
#endif
#ifdef VELKORA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace MidiPlatform {

std::atomic<int> JackClockOpen::refusals{0};
std::atomic<int> JackClockOpen::asked{0};

const char *const inputClientName = "RtMidi Input Client";
const char *const outputClientName = "RtMidi Output Client";
const char *const inputPortName = "RtMidi Input";
const char *const outputPortName = "RtMidi Output";

namespace {

bool compiled(RtMidi::Api wanted)
{
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), wanted) != apis.end();
}

#ifdef VELKORA_HAVE_JACK
// libjack writes to stderr by default, every 100 ms while no server runs;
// route it to the debug log and say each thing once.
void jackMessage(const char *text)
{
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> guard(lock);
    if (said.size() > 100 || !said.insert(text).second)
        return;
    qDebug().noquote() << QStringLiteral("JACK:") << QString::fromUtf8(text);
}

void jackInfo(const char *) {}

void quietJack()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(jackMessage);
        jack_set_info_function(jackInfo);
    });
}

// RtMidi's JACK output ring: 16 KB, of which one byte is never written.
const size_t jackRing = 16384 - 1;
const size_t jackLengthWord = sizeof(int);
const size_t jackRingSpans2 = (jackRing / 2 - jackLengthWord) / 8 * 8;

struct JackPace
{
    size_t span = 4096;
    std::chrono::microseconds gap{200000};
};

// A JACK MIDI port carries one cycle's worth of events; RtMidi hands every
// pending event to the next cycle, and what does not fit is dropped without
// a word. So at most a quarter of a port buffer goes out per cycle.
JackPace jackPace()
{
    static std::once_flag once;
    static JackPace pace;
    std::call_once(once, [] {
        quietJack();
        jack_status_t status;
        jack_client_t *client = jack_client_open("velkora-pace", JackNoStartServer, &status);
        if (!client)
            return;
        const size_t buffer = jack_port_type_get_buffer_size(client, JACK_DEFAULT_MIDI_TYPE);
        const double period = double(jack_get_buffer_size(client)) / double(jack_get_sample_rate(client));
        jack_client_close(client);
        // RtMidi's own ring (16 KB, one byte of it never used) takes two
        // spans with their length words: one can wait while the next goes in.
        pace.span = std::max<size_t>(256, std::min<size_t>(buffer / 4, jackRingSpans2));
        pace.gap = std::chrono::microseconds(qint64(period * 1.25e6) + 1000);
    });
    return pace;
}

// Sleeps `time` in short steps; false as soon as the send is no longer wanted.
bool pause(std::chrono::microseconds time, const SendControl *control)
{
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
        if (control && control->stillWanted && !control->stillWanted())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(2)));
    }
}
} // namespace

// RtMidi's JACK send waits, spinning, until its ring has room, and only the
// output's process callback makes room: on a server that has stopped, that
// wait never ends. So a span goes in only when the server has been seen to
// run the cycles that took the spans before it out of the ring; the
// server's frame clock, read through a client of our own, tells. A clock
// that stands still means the server has stopped.
class JackCycles
{
public:
    explicit JackCycles(const SendControl *control)
    {
        quietJack();
        int tried = 1;
        for (;; ++tried) {
            ++JackClockOpen::asked;
            jack_status_t status = jack_status_t(0);
            if (!turnedAwayByTest())
                client = jack_client_open("velkora-pace", JackNoStartServer, &status);
            else
                status = JackServerFailed;
            if (client || tried >= JackClockOpen::tries)
                break;
            qDebug().noquote() << QStringLiteral("the JACK clock client was refused (status 0x%1), asking again")
                                      .arg(unsigned(status), 0, 16);
            if (!pause(JackClockOpen::apart, control)) {
                abandoned = true;
                return;
            }
        }
        if (client && tried > 1)
            qDebug().noquote() << QStringLiteral("the JACK clock client opened at try %1").arg(tried);
        if (client) {
            period = jack_get_buffer_size(client);
            rate = std::max<jack_nframes_t>(1, jack_get_sample_rate(client));
        }
    }
    ~JackCycles()
    {
        if (client)
            jack_client_close(client);
    }
    JackCycles(const JackCycles &) = delete;
    JackCycles &operator=(const JackCycles &) = delete;
    bool running() const { return client != nullptr; }
    // The send stopped being wanted while the client was asked for.
    bool wasAbandoned() const { return abandoned; }
    jack_nframes_t now() const { return jack_last_frame_time(client); }
    // Two cycle starts after `written`, the cycle that took it out has ended.
    bool takenOut(jack_nframes_t written) const
    {
        return qint32(now() - written) >= qint32(2 * period);
    }
    // Long enough for a busy server to start a cycle or two.
    std::chrono::milliseconds stall() const
    {
        return std::max(std::chrono::milliseconds(1500), std::chrono::milliseconds(8 * 1000 * qint64(period) / rate));
    }

private:
    static bool turnedAwayByTest()
    {
        int left = JackClockOpen::refusals.load();
        while (left > 0 && !JackClockOpen::refusals.compare_exchange_weak(left, left - 1)) {
        }
        return left > 0;
    }

    jack_client_t *client = nullptr;
    jack_nframes_t period = 0;
    jack_nframes_t rate = 1;
    bool abandoned = false;
};

namespace {
#endif

const QRegularExpression &alsaAddress()
{
    static const QRegularExpression re(QStringLiteral("\\s+\\d+:\\d+$"));
    return re;
}

// Splits a system name into its client and port parts.
void splitName(const QString &systemName, RtMidi::Api api, QString *client, QString *port)
{
    QString name = systemName;
    if (api == RtMidi::LINUX_ALSA)
        name.remove(alsaAddress());
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        client->clear();
        *port = name;
        return;
    }
    *client = name.left(colon);
    *port = name.mid(colon + 1);
}

// JACK renames a second client of one name "name-01", "name-02", ...
bool sameClient(const QString &client, const QString &base, RtMidi::Api api)
{
    if (client == base)
        return true;
    if (api != RtMidi::UNIX_JACK || !client.startsWith(base + QLatin1Char('-')))
        return false;
    const QString suffix = client.mid(base.size() + 1);
    bool number = false;
    suffix.toInt(&number);
    return number;
}

// RtMidi warns on std::cerr while it makes a port object, before an error
// callback can be installed; those lines go to the debug log instead.
class CerrToLog
{
public:
    CerrToLog() : previous(std::cerr.rdbuf(text.rdbuf())) {}
    ~CerrToLog()
    {
        std::cerr.rdbuf(previous);
        const QString said = QString::fromStdString(text.str()).trimmed();
        if (!said.isEmpty())
            qDebug().noquote() << QStringLiteral("RtMidi:") << said;
    }

private:
    std::ostringstream text;
    std::streambuf *previous;
};

} // namespace

RtMidi::Api apiFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("alsa"))
        return RtMidi::LINUX_ALSA;
    if (n == QLatin1String("jack"))
        return RtMidi::UNIX_JACK;
    return RtMidi::UNSPECIFIED;
}

QString apiName(RtMidi::Api api)
{
    return QString::fromStdString(RtMidi::getApiName(api));
}

RtMidi::Api api()
{
    static const RtMidi::Api chosen = [] {
        RtMidi::Api result = RtMidi::UNSPECIFIED;
        QString reason;
        const QString wanted = qEnvironmentVariable("VELKORA_MIDI_API");
        if (!wanted.isEmpty()) {
            const RtMidi::Api asked = apiFromName(wanted);
            if (asked != RtMidi::UNSPECIFIED && compiled(asked)) {
                result = asked;
                reason = QStringLiteral("asked for by VELKORA_MIDI_API");
            } else {
                qWarning().noquote() << QStringLiteral("MIDI: VELKORA_MIDI_API=%1 is not a MIDI system of this build "
                                                       "(alsa or jack); choosing one by itself").arg(wanted);
            }
        }
        if (result == RtMidi::UNSPECIFIED) {
            if (compiled(RtMidi::LINUX_ALSA) && QFileInfo(QStringLiteral("/dev/snd/seq")).isReadable()) {
                result = RtMidi::LINUX_ALSA;
                reason = QStringLiteral("the ALSA sequencer exists");
            } else if (compiled(RtMidi::UNIX_JACK)) {
                result = RtMidi::UNIX_JACK;
                reason = QStringLiteral("there is no ALSA sequencer");
            } else {
                std::vector<RtMidi::Api> apis;
                RtMidi::getCompiledApi(apis);
                if (!apis.empty()) {
                    result = apis.front();
                    reason = QStringLiteral("the only MIDI system of this build");
                }
            }
        }
#ifdef VELKORA_HAVE_JACK
        if (result == RtMidi::UNIX_JACK)
            quietJack();
#endif
        if (result == RtMidi::UNSPECIFIED)
            qWarning().noquote() << QStringLiteral("MIDI: this build of RtMidi has no MIDI system; no device can be linked");
        else
            qDebug().noquote() << QStringLiteral("MIDI: using %1: %2").arg(apiName(result), reason);
        return result;
    }();
    return chosen;
}

bool systemReachable(QString *why)
{
    QString reason;
    bool ok = true;
    const RtMidi::Api a = api();
    if (a == RtMidi::UNSPECIFIED) {
        ok = false;
        reason = QStringLiteral("RtMidi was built without a MIDI system");
    } else if (releasingDead()) {
        ok = false;
        reason = QStringLiteral("the ports of the MIDI system that went away are still being released");
    }
#ifdef VELKORA_HAVE_JACK
    else if (a == RtMidi::UNIX_JACK) {
        jack_status_t status;
        jack_client_t *client = jack_client_open("velkora-check", JackNoStartServer, &status);
        if (client) {
            jack_client_close(client);
        } else {
            ok = false;
            reason = QStringLiteral("no JACK server is running");
        }
    }
#endif
    else if (a == RtMidi::LINUX_ALSA) {
        try {
            CerrToLog quiet;
            RtMidiIn probe(a, "velkora-check");
        } catch (const RtMidiError &e) {
            ok = false;
            reason = QString::fromStdString(e.getMessage());
        }
    }
    if (why)
        *why = reason;
    return ok;
}

ErrorTrap::ErrorTrap(QString name) : logName(std::move(name)) {}

void ErrorTrap::install(RtMidi &port)
{
    port.setErrorCallback(&ErrorTrap::callback, this);
}

void ErrorTrap::arm()
{
    std::lock_guard<std::mutex> guard(lock);
    pending = false;
    pendingIsError = false;
    pendingText.clear();
}

void ErrorTrap::rethrow(bool warningsFail)
{
    std::string text;
    bool isError = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!pending || !(pendingIsError || warningsFail))
            return;
        text = pendingText;
        isError = pendingIsError;
        pending = false;
    }
    throw RtMidiError(text, isError ? RtMidiError::DRIVER_ERROR : RtMidiError::WARNING);
}

void ErrorTrap::callback(RtMidiError::Type type, const std::string &text, void *self)
{
    auto *trap = static_cast<ErrorTrap *>(self);
    if (type == RtMidiError::DEBUG_WARNING)
        return;
    const bool isError = type != RtMidiError::WARNING;
    std::lock_guard<std::mutex> guard(trap->lock);
    // Without a server every port-list read warns alike; once is enough.
    if (!isError && trap->warned.insert(text).second)
        qDebug().noquote() << trap->logName + QStringLiteral(": RtMidi warning:") << QString::fromStdString(text);
    // The first error of a call is its cause; later ones only follow from it.
    if (trap->pending && trap->pendingIsError)
        return;
    trap->pending = true;
    trap->pendingIsError = isError;
    trap->pendingText = text;
}

namespace {

struct DeadPorts
{
    std::mutex lock;
    std::condition_variable released;
    int pending = 0;
};

// Never destroyed: a release may still run while the process ends.
DeadPorts &deadPorts()
{
    static DeadPorts *dead = new DeadPorts;
    return *dead;
}

template <typename Port>
void releaseOnItsOwn(std::unique_ptr<Port> port)
{
    if (!port)
        return;
    DeadPorts &dead = deadPorts();
    {
        std::lock_guard<std::mutex> guard(dead.lock);
        ++dead.pending;
    }
    std::thread([gone = std::shared_ptr<Port>(std::move(port))]() mutable {
        gone.reset();
        DeadPorts &dead = deadPorts();
        std::lock_guard<std::mutex> guard(dead.lock);
        --dead.pending;
        dead.released.notify_all();
    }).detach();
}

template <typename Port, typename... Args>
std::unique_ptr<Port> makePort(ErrorTrap &trap, QString *why, Args &&...args)
{
    const RtMidi::Api a = api();
    if (a == RtMidi::UNSPECIFIED) {
        if (why)
            *why = QStringLiteral("RtMidi was built without a MIDI system");
        return nullptr;
    }
    if (releasingDead()) {
        if (why)
            *why = QStringLiteral("the ports of the MIDI system that went away are still being released");
        return nullptr;
    }
    try {
        CerrToLog quiet;
        auto port = std::make_unique<Port>(a, std::forward<Args>(args)...);
        trap.install(*port);
        return port;
    } catch (const RtMidiError &e) {
        if (why)
            *why = QString::fromStdString(e.getMessage());
        return nullptr;
    }
}

} // namespace

void releaseDead(std::unique_ptr<RtMidiIn> port)
{
    releaseOnItsOwn(std::move(port));
}

void releaseDead(std::unique_ptr<RtMidiOut> port)
{
    releaseOnItsOwn(std::move(port));
}

bool releasingDead()
{
    DeadPorts &dead = deadPorts();
    std::lock_guard<std::mutex> guard(dead.lock);
    return dead.pending > 0;
}

void waitForDeadReleased()
{
    DeadPorts &dead = deadPorts();
    std::unique_lock<std::mutex> guard(dead.lock);
    dead.released.wait(guard, [&dead] { return dead.pending == 0; });
}

std::unique_ptr<RtMidiIn> makeIn(const std::string &clientName, unsigned queueLimit, ErrorTrap &trap, QString *why)
{
    return makePort<RtMidiIn>(trap, why, clientName, queueLimit);
}

std::unique_ptr<RtMidiOut> makeOut(const std::string &clientName, ErrorTrap &trap, QString *why)
{
    return makePort<RtMidiOut>(trap, why, clientName);
}

QString portNameFix(const QString &systemName)
{
    return portNameFix(systemName, api());
}

QString portNameFix(const QString &systemName, RtMidi::Api api)
{
    if (api != RtMidi::UNIX_JACK && api != RtMidi::LINUX_ALSA)
        return systemName;
    QString client;
    QString port;
    splitName(systemName, api, &client, &port);
    if (api == RtMidi::UNIX_JACK) {
        static const QRegularExpression bridged(QStringLiteral("^.*\\[\\d+\\] \\((capture|playback)\\): "));
        port.remove(bridged);
    }
    return port;
}

bool isOwnPort(const QString &systemName)
{
    return isOwnPort(systemName, api());
}

bool isOwnPort(const QString &systemName, RtMidi::Api api)
{
    // Elsewhere (CoreMIDI) a port opened by a client is not listed as a port.
    if (api != RtMidi::UNIX_JACK && api != RtMidi::LINUX_ALSA)
        return false;
    QString client;
    QString port;
    splitName(systemName, api, &client, &port);
    if (port == QLatin1String(inputPortName))
        return sameClient(client, QLatin1String(inputClientName), api);
    if (port == QLatin1String(outputPortName))
        return sameClient(client, QLatin1String(outputClientName), api);
    return false;
}

int alsaInputRoom(const QString &clientsReport, int client)
{
    const QString header = QStringLiteral("Client %1 :").arg(client, 3);
    bool inClient = false;
    bool inInput = false;
    int size = -1;
    for (const QString &raw : clientsReport.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Client "))) {
            if (inClient)
                break;
            inClient = line.startsWith(header);
            continue;
        }
        if (!inClient)
            continue;
        if (line.endsWith(QLatin1Char(':')) && line.contains(QLatin1String("pool"))) {
            inInput = line.startsWith(QLatin1String("Input pool"));
            continue;
        }
        if (!inInput)
            continue;
        const int colon = line.indexOf(QLatin1Char(':'));
        const int value = colon < 0 ? -1 : line.mid(colon + 1).trimmed().toInt();
        if (line.startsWith(QLatin1String("Pool size")))
            size = value;
        else if (line.startsWith(QLatin1String("Cells in use")) && size >= 0)
            return size - value;
    }
    return -1;
}

#ifdef VELKORA_HAVE_ALSA
namespace {

// RtMidi on ALSA cannot carry a large SysEx: a message beyond what the
// receiving client's queue holds (some 5,500 bytes) never arrives, and its
// encoder, whose buffer grows to the largest message sent and stays so,
// swallows later spans smaller than that buffer. So a large SysEx goes out
// through a sender of our own, in spans of one size, each written straight
// to the destination so that a refusal is seen. A span the receiver's queue
// cannot take is refused, and the receiver then loses what it had queued:
// so each span waits until the queue has room for it, which the sequencer
// reports for programs' clients. Elsewhere (a device's kernel client, whose
// speed nothing tells) spans are paced by time alone, some 128 KB/s.
const size_t alsaSpan = 512;
const std::chrono::microseconds alsaGap{4000};
const std::chrono::milliseconds alsaStall{3000};

// Free cells in the input queue of a program's client, from the
// sequencer's own report; -1 where it gives none (kernel clients, or no
// /proc/asound).
int alsaInputRoom(int client)
{
    QFile file(QStringLiteral("/proc/asound/seq/clients"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // A /proc file has no size: read it whole rather than asking for its end.
    return MidiPlatform::alsaInputRoom(QString::fromLatin1(file.readAll()), client);
}

// Cells one SysEx span takes in a receiver's queue: one for the event and
// as many as its bytes fill.
int alsaCells(size_t length)
{
    return 1 + int((length + sizeof(snd_seq_event_t) - 1) / sizeof(snd_seq_event_t));
}

class AlsaSender
{
public:
    ~AlsaSender()
    {
        if (seq)
            snd_seq_close(seq);
    }

    void send(const std::vector<unsigned char> &message, const QString &destination)
    {
        std::lock_guard<std::mutex> guard(lock);
        open();
        const std::vector<snd_seq_addr_t> targets = resolve(destination);
        if (targets.empty())
            throw RtMidiError("no ALSA port takes the message (" + destination.toStdString() + ")",
                              RtMidiError::INVALID_USE);
        const size_t spans = (message.size() + alsaSpan - 1) / alsaSpan;
        std::vector<int> credits(targets.size(), 0);
        for (size_t i = 0; i < spans; ++i) {
            const size_t offset = i * alsaSpan;
            const size_t length = std::min(alsaSpan, message.size() - offset);
            for (size_t t = 0; t < targets.size(); ++t) {
                const snd_seq_addr_t &target = targets[t];
                waitForRoom(target, length, i > 0, &credits[t]);
                snd_seq_event_t ev;
                snd_seq_ev_clear(&ev);
                snd_seq_ev_set_source(&ev, port);
                snd_seq_ev_set_dest(&ev, target.client, target.port);
                snd_seq_ev_set_direct(&ev);
                snd_seq_ev_set_sysex(&ev, unsigned(length), const_cast<unsigned char *>(message.data() + offset));
                const int result = snd_seq_event_output_direct(seq, &ev);
                if (result < 0)
                    throw RtMidiError("the ALSA sequencer refused bytes " + std::to_string(offset) + " to "
                                          + std::to_string(offset + length) + " of "
                                          + std::to_string(message.size()) + ": " + snd_strerror(result),
                                      RtMidiError::DRIVER_ERROR);
            }
        }
    }

private:
    // Waits until the target's queue has room for the span, or, where the
    // sequencer does not tell, for the pace's gap after an earlier span.
    // `credit` is the room known to be left since the queue was last read.
    static void waitForRoom(const snd_seq_addr_t &target, size_t length, bool paced, int *credit)
    {
        const int cells = alsaCells(length);
        if (*credit >= cells) {
            *credit -= cells;
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const int room = alsaInputRoom(target.client);
            if (room < 0) {
                if (paced)
                    std::this_thread::sleep_for(alsaGap);
                return;
            }
            if (room >= cells) {
                *credit = room - cells;
                return;
            }
            if (std::chrono::steady_clock::now() - start > alsaStall)
                throw RtMidiError("the ALSA client " + std::to_string(target.client) + " takes nothing in",
                                  RtMidiError::DRIVER_ERROR);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    void open()
    {
        if (seq)
            return;
        int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
        if (result < 0) {
            seq = nullptr;
            throw RtMidiError(std::string("cannot open the ALSA sequencer: ") + snd_strerror(result),
                              RtMidiError::DRIVER_ERROR);
        }
        snd_seq_set_client_name(seq, outputClientName);
        // No subscription capabilities: the port is never listed as a
        // port of the system, it only sends where it is told to.
        result = snd_seq_create_simple_port(seq, "SysEx", SND_SEQ_PORT_CAP_READ,
                                            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (result < 0) {
            snd_seq_close(seq);
            seq = nullptr;
            throw RtMidiError(std::string("cannot make the ALSA SysEx port: ") + snd_strerror(result),
                              RtMidiError::DRIVER_ERROR);
        }
        port = result;
    }

    // A port that takes MIDI is the destination itself; a port that only
    // gives (a virtual output of the emulator or the port watcher) sends to
    // whoever subscribed to it.
    std::vector<snd_seq_addr_t> resolve(const QString &destination)
    {
        static const QRegularExpression address(QStringLiteral("\\s(\\d+):(\\d+)$"));
        const QRegularExpressionMatch match = address.match(destination);
        if (!match.hasMatch())
            return {};
        snd_seq_addr_t root;
        root.client = static_cast<unsigned char>(match.captured(1).toInt());
        root.port = static_cast<unsigned char>(match.captured(2).toInt());
        snd_seq_port_info_t *info;
        snd_seq_port_info_alloca(&info);
        if (snd_seq_get_any_port_info(seq, root.client, root.port, info) < 0)
            return {};
        if (snd_seq_port_info_get_capability(info) & SND_SEQ_PORT_CAP_WRITE)
            return {root};
        std::vector<snd_seq_addr_t> subscribers;
        snd_seq_query_subscribe_t *query;
        snd_seq_query_subscribe_alloca(&query);
        snd_seq_query_subscribe_set_root(query, &root);
        snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_READ);
        snd_seq_query_subscribe_set_index(query, 0);
        while (snd_seq_query_port_subscribers(seq, query) >= 0) {
            subscribers.push_back(*snd_seq_query_subscribe_get_addr(query));
            snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
        }
        return subscribers;
    }

    std::mutex lock;
    snd_seq_t *seq = nullptr;
    int port = -1;
};

// What RtMidi's ALSA output cannot carry as it is: a SysEx beyond one span,
// or one without its F7, which its encoder holds back as incomplete.
bool needsAlsaSender(const std::vector<unsigned char> &message)
{
    return message.front() == 0xF0 && (message.size() > alsaSpan || message.back() != 0xF7);
}

AlsaSender &alsaSender()
{
    static AlsaSender sender;
    return sender;
}

} // namespace
#endif

namespace {

std::unique_lock<std::mutex> holdPort(const SendControl *control)
{
    std::unique_lock<std::mutex> held;
    if (control && control->portLock)
        held = std::unique_lock<std::mutex>(*control->portLock);
    if (control && control->stillWanted && !control->stillWanted())
        throw RtMidiError("the output port closed during the send", RtMidiError::INVALID_USE);
    return held;
}

} // namespace

void sendWhole(RtMidiOut &out, ErrorTrap &trap, const std::vector<unsigned char> &message, const QString &destination,
               const SendControl *control)
{
    if (message.empty())
        return;
#ifdef VELKORA_HAVE_ALSA
    if (out.getCurrentApi() == RtMidi::LINUX_ALSA && needsAlsaSender(message)) {
        const auto held = holdPort(control);
        alsaSender().send(message, destination);
        return;
    }
#else
    Q_UNUSED(destination)
#endif
#ifdef VELKORA_HAVE_JACK
    if (out.getCurrentApi() == RtMidi::UNIX_JACK) {
        const JackPace pace = jackPace();
        if (message.size() > pace.span) {
            const JackCycles cycles(control);
            if (cycles.wasAbandoned())
                throw RtMidiError("the output port closed during the send", RtMidiError::INVALID_USE);
            if (!cycles.running())
                throw RtMidiError("no JACK server takes the message", RtMidiError::DRIVER_ERROR);
            const size_t inRing = std::max<size_t>(1, jackRing / (pace.span + jackLengthWord));
            std::vector<jack_nframes_t> written;
            for (size_t offset = 0; offset < message.size(); offset += pace.span) {
                if (offset > 0 && !pause(pace.gap, control))
                    throw RtMidiError("the output port closed during the send", RtMidiError::INVALID_USE);
                if (written.size() >= inRing) {
                    const jack_nframes_t before = written[written.size() - inRing];
                    const auto start = std::chrono::steady_clock::now();
                    while (!cycles.takenOut(before)) {
                        if (std::chrono::steady_clock::now() - start > cycles.stall())
                            throw RtMidiError("the JACK server stopped taking the message", RtMidiError::DRIVER_ERROR);
                        if (!pause(std::chrono::milliseconds(2), control))
                            throw RtMidiError("the output port closed during the send", RtMidiError::INVALID_USE);
                    }
                }
                const auto held = holdPort(control);
                // RtMidi waits for room that a closed port never makes.
                if (!out.isPortOpen())
                    throw RtMidiError("the output port closed during the send", RtMidiError::INVALID_USE);
                const size_t length = std::min(pace.span, message.size() - offset);
                trap.arm();
                out.sendMessage(message.data() + offset, length);
                written.push_back(cycles.now());
                trap.rethrow(true);
            }
            return;
        }
    }
#endif
    const auto held = holdPort(control);
    trap.arm();
    out.sendMessage(&message);
    trap.rethrow(true);
}

namespace {

bool isStatus(unsigned char byte)
{
    return byte >= 0x80;
}

bool isRealTime(unsigned char byte)
{
    return byte >= 0xF8;
}

} // namespace

std::vector<std::vector<unsigned char>> splitReceived(const std::vector<unsigned char> &delivered,
                                                      std::vector<std::vector<unsigned char>> *incomplete)
{
    using Message = std::vector<unsigned char>;
    if (delivered.empty() || delivered.front() != 0xF0)
        return {delivered};
    std::vector<Message> messages;
    size_t i = 0;
    while (i < delivered.size()) {
        if (delivered[i] == 0xF0) {
            Message sysEx{0xF0};
            size_t j = i + 1;
            bool cut = false;
            for (; j < delivered.size(); ++j) {
                const unsigned char byte = delivered[j];
                if (!isStatus(byte)) {
                    sysEx.push_back(byte);
                } else if (isRealTime(byte)) {
                    messages.push_back({byte});
                } else if (byte == 0xF7) {
                    sysEx.push_back(byte);
                    ++j;
                    break;
                } else {
                    cut = true;
                    break;
                }
            }
            if (cut) {
                if (incomplete)
                    incomplete->push_back(sysEx);
            } else {
                messages.push_back(sysEx);
            }
            i = j;
            continue;
        }
        // Anything else runs from its status byte to the next one.
        size_t j = i + 1;
        while (j < delivered.size() && !isStatus(delivered[j]))
            ++j;
        messages.emplace_back(delivered.begin() + long(i), delivered.begin() + long(j));
        i = j;
    }
    return messages;
}

} // namespace MidiPlatform
