// Makes and destroys the editor's window, linked to the device emulator, again and again while
// the emulator sends, to bring out races between closing the MIDI ports and the MIDI system's
// threads. Not a benchmark and not a test: run it (a JACK server must be running) through
// scripts/link-stress.sh, which counts the processes that crashed.
//
//   link-stress [rounds] [hold-ms]   the window made, linked, held while the emulator sends
//                                    SysEx the link logs, and destroyed; `rounds` times
//   link-stress --one-message [rounds] [unplug|destroy|link|emulator]
//                                    one note per round instead, for a debugger that holds the
//                                    receiving input thread in RtMidi's callback window; 300 ms
//                                    after the note the emulator is unplugged (which closes the
//                                    link's ports), or the window goes, or the link alone; with
//                                    `emulator` the link sends the note and the emulator, whose
//                                    input is held, is unplugged
//   link-stress --preset-check [ms]  the emulator's preset check on a thread of its own while
//                                    the GUI thread makes widgets, as its JACK thread does
#include "benchsupport.h"
#include "deviceemulator.h"
#include "emulator_presets.h"
#include "mainwindow.h"
#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "zem_ports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

using MidiTest::waitUntil;

void runFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Beyond what the link takes in one piece: each one makes the link's callback write a log line.
QByteArray longSysEx()
{
    QByteArray bytes(1200, '\x11');
    bytes[0] = char(0xF0);
    bytes[bytes.size() - 1] = char(0xF7);
    return bytes;
}

// `ending` is empty for the stress rounds; else how a --one-message round ends.
int windowRounds(int rounds, int holdMs, const QString &ending = QString())
{
    const bool oneMessage = !ending.isEmpty();
    DeviceEmulator emulator;
    QString why;
    if (!emulator.plug(&why)) {
        std::fprintf(stderr, "link-stress: cannot plug the emulator: %s\n", qPrintable(why));
        return 2;
    }
    std::atomic<bool> sending{!oneMessage};
    std::thread sender([&] {
        const QByteArray sysEx = longSysEx();
        while (sending) {
            emulator.send(sysEx);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    int unlinked = 0;
    for (int round = 0; round < rounds; ++round) {
        auto *window = new MainWindow;
        if (!waitUntil([&] { return window->deviceManager->connected.load(); }, 10000))
            ++unlinked;
        if (oneMessage) {
            // The identity replies, each held by the debugger too, are all in first.
            runFor(4000);
            // Any call into JACK would wait for the held thread: the GUI thread makes none
            // between the note and the ending, as the port watcher's tick would.
            if (ending == QLatin1String("link") || ending == QLatin1String("emulator"))
                window->portWatcher->portPollTimer->stop();
            if (ending == QLatin1String("emulator"))
                window->deviceManager->slotSendMIDI(0x90, 0x3C, 0x40, 0);
            else
                emulator.send(QByteArray("\x90\x3C\x40", 3));
            runFor(300);
            if (ending == QLatin1String("link")) {
                // The link alone goes, as in the MIDI tests, before anything else changes the graph.
                delete window->deviceManager;
                window->deviceManager = nullptr;
            } else if (ending != QLatin1String("destroy")) {
                // Unplugged while the note is in the link's (or the emulator's) input: the window
                // closes the link's ports as the port watcher reports the device gone.
                emulator.unplug();
                window->portWatcher->portPollTimer->start(100);
                waitUntil([&] { return !window->deviceManager->in_open.load(); }, 3000);
                runFor(2500);
                if (!emulator.plug(&why)) {
                    std::fprintf(stderr, "link-stress: cannot plug the emulator again: %s\n", qPrintable(why));
                    return 2;
                }
            }
        } else {
            runFor(holdMs);
        }
        delete window;
        std::fprintf(stderr, "link-stress: round %d done\n", round + 1);
    }
    sending = false;
    sender.join();
    std::printf("link-stress: %d rounds, %d not linked within 10 s\n", rounds, unlinked);
    return 0;
}

int presetCheck(int ms)
{
    // Passes every check before the header line's CRC.
    QByteArray message = QByteArray::fromHex("f0000f3a7a19000100022220");
    message.append(QByteArray(EmulatorPresets::presetMessageSize - message.size() - 1, '\0'));
    message.append(char(0xF7));
    std::atomic<bool> running{true};
    std::thread checker([&] {
        while (running)
            EmulatorPresets::presetMessageFault(message);
    });
    QElapsedTimer clock;
    clock.start();
    int widgets = 0;
    while (clock.elapsed() < ms) {
        delete new QLineEdit;
        ++widgets;
    }
    running = false;
    checker.join();
    std::printf("link-stress: %d widgets made beside the preset check\n", widgets);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchSupport::isolateHome(home);
    QApplication app(argc, argv);
    BenchSupport::setUpApplication(home);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--preset-check"))
        return presetCheck(args.value(1, QStringLiteral("2000")).toInt());
    if (!MidiPlatform::systemReachable()) {
        std::fprintf(stderr, "link-stress: start a JACK server first\n");
        return 2;
    }
    if (!args.isEmpty() && args.first() == QLatin1String("--one-message"))
        return windowRounds(args.value(1, QStringLiteral("1")).toInt(), 0, args.value(2, QStringLiteral("unplug")));
    return windowRounds(args.value(0, QStringLiteral("20")).toInt(), args.value(1, QStringLiteral("50")).toInt(),
                        QString());
}
