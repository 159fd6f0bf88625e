#pragma once

#include <QObject>

#include <atomic>

// Notices the MIDI system itself going away (a JACK server stopped or
// restarted from its control panel). Port objects made on the lost system
// are dead: they list stale ports and cannot open new ones, and on JACK they
// must be released before any new one is made, or releasing them later
// crashes. So on a loss every port watcher and link releases its port
// objects at once, and makes new ones when the system is back.
//
// One per process, on the GUI thread; the port watcher's tick asks it.
class MidiSystemWatch : public QObject
{
    Q_OBJECT
public:
    static MidiSystemWatch *instance();

    // Emits signalSystemLost() once for each loss seen since the last call.
    void check();
    // Counts the losses seen; port objects made under another count are dead.
    int generation() const { return lost; }

signals:
    void signalSystemLost();

private:
    MidiSystemWatch();
    ~MidiSystemWatch() override;
    void attach();
    void detach();

    void *client = nullptr; // the system's own handle, where it has one
    std::atomic<bool> shutDown{false};
    int lost = 0;
};
