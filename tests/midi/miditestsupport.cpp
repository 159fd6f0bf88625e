/*
 * Helpers shared by the MIDI tests: a polling wait that keeps the Qt event loop running and can
 * resend while it waits, a detached JACK server of the test's own, a capture of Qt log messages,
 * and a recorder that turns a MidiDeviceManager's signals into text. The JACK server sets process
 * environment on its first start, so JACK clients the test process opens afterwards look for that
 * server. LogCapture feeds one file-wide pointer and passes each message on to the handler
 * installed before it, so only the most recently built capture records. LinkRecorder wires itself
 * to the link in its constructor; tests then read its public lists and empty them with clear()
 * between steps.
 */
#include "miditestsupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace MidiTest {

// Returns true as soon as `done` holds and false once more than `timeoutMs` has passed without it.
// `retry` is never called before `retryMs` has elapsed, so a wait of 10000 ms with the default
// 1000 ms retries at most about ten times.
bool waitUntil(const std::function<bool()> &done, int timeoutMs, const std::function<void()> &retry, int retryMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer sinceRetry;
    sinceRetry.start();
    // `done` is checked before the timeout, so a condition that already holds returns true at
    // once, even with a zero timeout, and never calls `retry`.
    while (!done()) {
        if (total.elapsed() > timeoutMs)
            return false;
        // An empty std::function tests false, which lets callers pass no retry at all.
        if (retry && sinceRetry.elapsed() > retryMs) {
            retry();
            sinceRetry.restart();
        }
        // qWait processes events while it sleeps, so queued signals (and thus recorder lists) can
        // change between checks.
        QTest::qWait(10);
    }
    return true;
}

// Returns an empty string on success, otherwise the reason, which VELKORA_START_PRIVATE_JACK turns
// into a skip. Both programs are checked first because jackd is started detached and its own
// failure would otherwise only show as jack_wait timing out.
QString PrivateJackServer::start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("jack_wait")).isEmpty())
        return QStringLiteral("needs jackd and jack_wait to run a JACK server of its own");
    // The name and environment are set only on the first start, so a restart reuses the same
    // server name and the clients already pointed at it find the new server.
    if (name.isEmpty()) {
        // Putting the process id into the name keeps concurrent test processes on separate
        // servers.
        name = QStringLiteral("velkora-private-%1").arg(QCoreApplication::applicationPid());
        // JACK_DEFAULT_SERVER makes this server the default for JACK clients of this process, and
        // JACK_NO_START_SERVER keeps a client from starting a server of its own when this one is
        // down, for example between stop() and restart().
        qputenv("JACK_DEFAULT_SERVER", name.toUtf8());
        qputenv("JACK_NO_START_SERVER", "1");
        qputenv("VELKORA_MIDI_API", "jack");
    }
    QProcess server;
    server.setProgram(QStringLiteral("jackd"));
    // Runs the dummy backend, which needs no sound hardware, without realtime scheduling, at 48000
    // Hz with `period` frames per period.
    server.setArguments({QStringLiteral("--no-realtime"), QStringLiteral("-n"), name, QStringLiteral("-d"),
                         QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-p"),
                         QString::number(period)});
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    // startDetached writes the new process id into `pid`, which stop() later signals.
    if (!server.startDetached(&pid))
        return QStringLiteral("jackd did not start");
    // jack_wait -w blocks until the named server answers or the 10-second limit (-t 10) passes; a
    // nonzero exit means the server never came up.
    if (QProcess::execute(QStringLiteral("jack_wait"), {QStringLiteral("-s"), name, QStringLiteral("-w"),
                                                       QStringLiteral("-t"), QStringLiteral("10")}) != 0) {
        // The process may still be running even though it never served, so it is ended before
        // reporting.
        stop();
        return QStringLiteral("jackd refused to run (JACK allows only a few servers per machine)");
    }
    return QString();
}

// Returns true when there is nothing to stop or the process went away within 10 seconds, false
// when it is still alive after that.
bool PrivateJackServer::stop()
{
    // Zero means never started or already stopped, so calling stop() twice, or stop() then the
    // destructor, sends no second signal.
    if (pid <= 0)
        return true;
    ::kill(pid_t(pid), SIGTERM);
    // kill with signal 0 only checks the process still exists; it fails once the process is gone,
    // which ends the wait.
    const bool ended = waitUntil([this] { return ::kill(pid_t(pid), 0) != 0; }, 10000);
    // Cleared even when the process did not end in time, so a later stop() does not signal that id
    // again.
    pid = 0;
    return ended;
}

// Ends the server so that no jackd outlives the test that started it.
PrivateJackServer::~PrivateJackServer()
{
    stop();
}

namespace {
// The capture that handler() writes to; a plain function is all qInstallMessageHandler accepts, so
// the static handler finds its object here.
LogCapture *activeCapture = nullptr;
}

// The capture is recorded before the handler is installed so that the first message delivered
// already finds it.
LogCapture::LogCapture()
{
    activeCapture = this;
    // The earlier handler is kept to be chained to while this capture lives and to be put back by
    // the destructor.
    previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
    activeCapture = nullptr;
}

// Can run on any thread that logs, hence the mutex around the list. Only the message text is kept,
// so contains() and count() match messages of every severity alike.
void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Read once into a local so the rest of the call uses the same capture even if the global
    // changes meanwhile.
    LogCapture *self = activeCapture;
    if (!self)
        return;
    {
        // The lock covers only the append; the earlier handler runs after it is released, so its
        // output does not hold up other threads recording.
        std::lock_guard<std::mutex> guard(self->lock);
        self->lines << message;
    }
    // Forwarding keeps the usual log output visible while the capture records it.
    if (self->previous)
        self->previous(type, context, message);
}

bool LogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

// Counts lines, not occurrences: a line holding `text` twice adds one, so count(x) of 2 means two
// separate messages.
int LogCapture::count(const QString &text) const
{
    std::lock_guard<std::mutex> guard(lock);
    int n = 0;
    for (const QString &line : lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    lines.clear();
}

// Each pair is connected with the default connection type, so a signal emitted on another thread
// reaches the recorder's slot queued on the recorder's own thread. The connections are made by
// signature text, so a signature that does not match fails only at run time.
LinkRecorder::LinkRecorder(MidiDeviceManager *l) : link(l)
{
    const struct
    {
        const char *signal;
        const char *slot;
    } wires[] = {
        {SIGNAL(signalFeedbackLoopDetected(MidiDeviceManager *)), SLOT(feedbackLoop(MidiDeviceManager *))},
        {SIGNAL(signalFirmwareDetected(MidiDeviceManager *, bool)), SLOT(firmwareDetected(MidiDeviceManager *, bool))},
        {SIGNAL(signalStopPolling()), SLOT(stopPolling())},
        {SIGNAL(signalBootloaderMode(bool)), SLOT(bootloaderMode(bool))},
        {SIGNAL(signalConnected(bool)), SLOT(connectedChanged(bool))},
        {SIGNAL(signalFwConsoleMessage(QString)), SLOT(console(QString))},
        {SIGNAL(signalFirmwareUpdateComplete(bool)), SLOT(firmwareUpdateComplete(bool))},
        {SIGNAL(signalRxSysExBA(QByteArray)), SLOT(rxSysExBA(QByteArray))},
        {SIGNAL(signalRxSysEx(std::vector<unsigned char> *)), SLOT(rxSysExVector(std::vector<unsigned char> *))},
        {SIGNAL(signalRxMidi_raw(uchar, uchar, uchar, uchar)), SLOT(raw(uchar, uchar, uchar, uchar))},
        {SIGNAL(signalRxMidi_noteOff(uchar, uchar, uchar)), SLOT(noteOff(uchar, uchar, uchar))},
        {SIGNAL(signalRxMidi_noteOn(uchar, uchar, uchar)), SLOT(noteOn(uchar, uchar, uchar))},
        {SIGNAL(signalRxMidi_polyAT(uchar, uchar, uchar)), SLOT(polyAT(uchar, uchar, uchar))},
        {SIGNAL(signalRxMidi_controlChange(uchar, uchar, uchar)), SLOT(controlChange(uchar, uchar, uchar))},
        {SIGNAL(signalRxMidi_RPN(uchar, int, int, uchar)), SLOT(rpn(uchar, int, int, uchar))},
        {SIGNAL(signalRxMidi_NRPN(uchar, int, int, uchar)), SLOT(nrpn(uchar, int, int, uchar))},
        {SIGNAL(signalRxMidi_progChange(uchar, uchar)), SLOT(progChange(uchar, uchar))},
        {SIGNAL(signalRxMidi_aftertouch(uchar, uchar)), SLOT(aftertouch(uchar, uchar))},
        {SIGNAL(signalRxMidi_pitchBend(uchar, int)), SLOT(pitchBend(uchar, int))},
        {SIGNAL(signalRxMidi_MTC(uchar, uchar)), SLOT(mtc(uchar, uchar))},
        {SIGNAL(signalRxMidi_SongPosition(uchar, uchar)), SLOT(songPosition(uchar, uchar))},
        {SIGNAL(signalRxMidi_SongSelect(uchar)), SLOT(songSelect(uchar))},
        {SIGNAL(signalRxMidi_TuneReq()), SLOT(tuneReq())},
        {SIGNAL(signalRxMidi_Clock()), SLOT(clock())},
        {SIGNAL(signalRxMidi_Start()), SLOT(start())},
        {SIGNAL(signalRxMidi_Continue()), SLOT(cont())},
        {SIGNAL(signalRxMidi_Stop()), SLOT(stop())},
        {SIGNAL(signalRxMidi_ActSense()), SLOT(actSense())},
        {SIGNAL(signalRxMidi_SysReset()), SLOT(sysReset())},
    };
    // QVERIFY returns from the constructor on the first failed connect, so the remaining pairs are
    // then left unconnected and the test is already marked failed.
    for (const auto &wire : wires)
        QVERIFY(connect(link, wire.signal, this, wire.slot));
}

// Matches by prefix, so count("connected(") counts both true and false reports, and
// count("console") counts every console line.
int LinkRecorder::count(const QString &prefix) const
{
    int n = 0;
    for (const QString &e : events)
        n += e.startsWith(prefix) ? 1 : 0;
    return n;
}

// Empties the four lists but leaves connectedOnGuiThread as it is, so an off-thread report seen
// earlier stays visible.
void LinkRecorder::clear()
{
    events.clear();
    sysEx.clear();
    sysExVectors.clear();
    connectedFlagAtSignal.clear();
}

static QString b(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

void LinkRecorder::feedbackLoop(MidiDeviceManager *) { events << QStringLiteral("feedbackLoop"); }
void LinkRecorder::firmwareDetected(MidiDeviceManager *, bool match) { events << QStringLiteral("firmwareDetected(%1)").arg(b(match)); }
void LinkRecorder::stopPolling() { events << QStringLiteral("stopPolling"); }
void LinkRecorder::bootloaderMode(bool updating) { events << QStringLiteral("bootloaderMode(%1)").arg(b(updating)); }
// Appends a line and, beside it, the link's connected flag as read on delivery, so
// connectedFlagAtSignal[i] belongs to the i-th connected line; with {true, false, true} the flag
// matched every report.
void LinkRecorder::connectedChanged(bool on)
{
    events << QStringLiteral("connected(%1)").arg(b(on));
    // Read when the slot runs, not when the signal was emitted: with a queued delivery this shows
    // whether the flag was already set by the time the report arrived.
    connectedFlagAtSignal << link->connected.load();
    // Once false it stays false: any single delivery off the application's thread clears it for
    // the rest of the recorder's life.
    connectedOnGuiThread = connectedOnGuiThread && QThread::currentThread() == qApp->thread();
}
void LinkRecorder::console(QString text) { events << QStringLiteral("console(%1)").arg(text); }
void LinkRecorder::firmwareUpdateComplete(bool success)
{
    events << QStringLiteral("firmwareUpdateComplete(%1)").arg(b(success));
}
// The event line holds only the size, such as "rxSysEx(601)"; the bytes go to `sysEx` for exact
// comparison.
void LinkRecorder::rxSysExBA(QByteArray bytes)
{
    events << QStringLiteral("rxSysEx(%1)").arg(bytes.size());
    sysEx << bytes;
}
void LinkRecorder::rxSysExVector(std::vector<unsigned char> *message)
{
    // Copies the bytes at delivery time, so the vector behind the pointer has to still exist when
    // a queued slot runs; no event line is added, so count() and events never show this form.
    sysExVectors << QByteArray(reinterpret_cast<const char *>(message->data()), int(message->size()));
}
// Only the status byte is written in hex: status 0x90 with 60, 100 and 0 gives "raw(90,60,100,0)";
// every other slot writes decimal.
void LinkRecorder::raw(uchar s, uchar d1, uchar d2, uchar c) { events << QStringLiteral("raw(%1,%2,%3,%4)").arg(s, 0, 16).arg(d1).arg(d2).arg(c); }
void LinkRecorder::noteOff(uchar c, uchar n, uchar v) { events << QStringLiteral("noteOff(%1,%2,%3)").arg(c).arg(n).arg(v); }
void LinkRecorder::noteOn(uchar c, uchar n, uchar v) { events << QStringLiteral("noteOn(%1,%2,%3)").arg(c).arg(n).arg(v); }
void LinkRecorder::polyAT(uchar c, uchar n, uchar v) { events << QStringLiteral("polyAT(%1,%2,%3)").arg(c).arg(n).arg(v); }
void LinkRecorder::controlChange(uchar c, uchar cc, uchar v) { events << QStringLiteral("cc(%1,%2,%3)").arg(c).arg(cc).arg(v); }
void LinkRecorder::rpn(uchar c, int p, int v, uchar t) { events << QStringLiteral("rpn(%1,%2,%3,%4)").arg(c).arg(p).arg(v).arg(t); }
void LinkRecorder::nrpn(uchar c, int p, int v, uchar t) { events << QStringLiteral("nrpn(%1,%2,%3,%4)").arg(c).arg(p).arg(v).arg(t); }
void LinkRecorder::progChange(uchar c, uchar v) { events << QStringLiteral("progChange(%1,%2)").arg(c).arg(v); }
void LinkRecorder::aftertouch(uchar c, uchar v) { events << QStringLiteral("aftertouch(%1,%2)").arg(c).arg(v); }
void LinkRecorder::pitchBend(uchar c, int v) { events << QStringLiteral("pitchBend(%1,%2)").arg(c).arg(v); }
void LinkRecorder::mtc(uchar a, uchar d) { events << QStringLiteral("mtc(%1,%2)").arg(a).arg(d); }
void LinkRecorder::songPosition(uchar l, uchar m) { events << QStringLiteral("songPosition(%1,%2)").arg(l).arg(m); }
void LinkRecorder::songSelect(uchar s) { events << QStringLiteral("songSelect(%1)").arg(s); }
void LinkRecorder::tuneReq() { events << QStringLiteral("tuneReq"); }
void LinkRecorder::clock() { events << QStringLiteral("clock"); }
void LinkRecorder::start() { events << QStringLiteral("start"); }
void LinkRecorder::cont() { events << QStringLiteral("continue"); }
void LinkRecorder::stop() { events << QStringLiteral("stop"); }
void LinkRecorder::actSense() { events << QStringLiteral("actSense"); }
void LinkRecorder::sysReset() { events << QStringLiteral("sysReset"); }

} // namespace MidiTest
