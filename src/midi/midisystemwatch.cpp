#include "midisystemwatch.h"

#include "midiplatform.h"

#include <QDebug>

#ifdef VELKORA_HAVE_JACK
#include <jack/jack.h>
#endif

MidiSystemWatch *MidiSystemWatch::instance()
{
    // Never destroyed: it must outlive every link and watcher, and
    // closing a JACK client at exit is not worth the risk.
    static MidiSystemWatch *watch = new MidiSystemWatch;
    return watch;
}

MidiSystemWatch::MidiSystemWatch() = default;
MidiSystemWatch::~MidiSystemWatch() = default;

#ifdef VELKORA_HAVE_JACK
namespace {
void onJackShutdown(void *self)
{
    // libjack's thread: only the flag; the GUI thread does the rest.
    static_cast<std::atomic<bool> *>(self)->store(true);
}
} // namespace
#endif

// A client of the server's own, with no ports: JACK tells it when the
// server ends, which RtMidi's clients never hear.
void MidiSystemWatch::attach()
{
#ifdef VELKORA_HAVE_JACK
    if (client || MidiPlatform::api() != RtMidi::UNIX_JACK || MidiPlatform::releasingDead())
        return;
    jack_status_t status;
    jack_client_t *jack = jack_client_open("velkora-watch", JackNoStartServer, &status);
    if (!jack)
        return;
    shutDown = false;
    jack_on_shutdown(jack, &onJackShutdown, &shutDown);
    client = jack;
#endif
}

void MidiSystemWatch::detach()
{
#ifdef VELKORA_HAVE_JACK
    if (client)
        jack_client_close(static_cast<jack_client_t *>(client));
#endif
    client = nullptr;
}

void MidiSystemWatch::check()
{
    if (client && shutDown.exchange(false)) {
        // Release every dead object before anything, this client included,
        // speaks to a new server.
        detach();
        ++lost;
        qDebug().noquote() << QStringLiteral("MIDI: the MIDI system went away; every port is released until it is back");
        emit signalSystemLost();
        return;
    }
    attach();
}
