#pragma once

// Helpers for tests that run over the MIDI system against the emulator.

#include "mididevicemanager.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <mutex>

namespace MidiTest {

// Waits for `done`, running the event loop, and calls `retry` every
// `retryMs` meanwhile: the test server can lose a cycle's MIDI now and then.
bool waitUntil(const std::function<bool()> &done, int timeoutMs, const std::function<void()> &retry = {},
               int retryMs = 1000);

// Skips the calling test when no MIDI system answers.
#define VELKORA_REQUIRE_MIDI()                                                                                        \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        if (!MidiPlatform::systemReachable(&why_))                                                                     \
            QSKIP(qPrintable(QStringLiteral("needs a MIDI system (the test command starts JACK): ") + why_));          \
    } while (0)

// A JACK server of the test's own, made the process's default, that the test can stop and
// start again. Detached from the test: a server that is its own client's child does not come
// back well after a restart.
class PrivateJackServer
{
public:
    // Empty when the server can run here, else why it cannot (missing programs, or JACK's
    // few servers per machine all taken).
    QString start();
    bool restart() { return start().isEmpty(); }
    bool stop();
    // Frames per period of the next start (1024 unless set).
    void setPeriod(int frames) { period = frames; }
    ~PrivateJackServer();

private:
    QString name;
    qint64 pid = 0;
    int period = 1024;
};

// Starts `server`, or skips the calling test where it cannot run here.
#define VELKORA_START_PRIVATE_JACK(server)                                                                            \
    do {                                                                                                               \
        const QString why_ = (server).start();                                                                         \
        if (!why_.isEmpty())                                                                                           \
            QSKIP(qPrintable(why_));                                                                                   \
    } while (0)

// Records debug lines (from any thread) while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    bool contains(const QString &text) const;
    int count(const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QtMessageHandler previous = nullptr;
    mutable std::mutex lock;
    QStringList lines;
};

// Turns every signal of a link into a line of text, on the GUI thread.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    explicit LinkRecorder(MidiDeviceManager *link);
    QStringList events;
    QList<QByteArray> sysEx;
    QList<QByteArray> sysExVectors;
    QList<bool> connectedFlagAtSignal;
    bool connectedOnGuiThread = true;
    int count(const QString &prefix) const;
    void clear();

public slots:
    void feedbackLoop(MidiDeviceManager *);
    void firmwareDetected(MidiDeviceManager *, bool);
    void stopPolling();
    void bootloaderMode(bool);
    void connectedChanged(bool);
    void console(QString);
    void firmwareUpdateComplete(bool);
    void rxSysExBA(QByteArray);
    void rxSysExVector(std::vector<unsigned char> *);
    void raw(uchar, uchar, uchar, uchar);
    void noteOff(uchar, uchar, uchar);
    void noteOn(uchar, uchar, uchar);
    void polyAT(uchar, uchar, uchar);
    void controlChange(uchar, uchar, uchar);
    void rpn(uchar, int, int, uchar);
    void nrpn(uchar, int, int, uchar);
    void progChange(uchar, uchar);
    void aftertouch(uchar, uchar);
    void pitchBend(uchar, int);
    void mtc(uchar, uchar);
    void songPosition(uchar, uchar);
    void songSelect(uchar);
    void tuneReq();
    void clock();
    void start();
    void cont();
    void stop();
    void actSense();
    void sysReset();

private:
    MidiDeviceManager *link;
};

} // namespace MidiTest
