// Makes and destroys the editor's window, linked to the device emulator, again and again while
// the emulator sends, to bring out races between closing the MIDI ports and the MIDI system's
// threads. Not a benchmark and not a test: run it (a JACK server must be running) through
// scripts/link-stress.sh, which counts the processes that crashed.
//
//   link-stress [rounds] [hold-ms]   the window made, linked, held while the emulator sends
//                                    SysEx the link logs, and destroyed; `rounds` times
//   link-stress --one-message [rounds]
//                                    as above, but the emulator sends one note per round and
//                                    the window goes 300 ms later: for a debugger that holds
//                                    the input thread in RtMidi's callback window meanwhile
//   link-stress --preset-check [ms]  the emulator's preset check on a thread of its own while
//                                    the GUI thread makes widgets, as its JACK thread does
#include "benchsupport.h"
#include "deviceemulator.h"
#include "emulator_presets.h"
#include "mainwindow.h"
#include "mididevicemanager.h"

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

bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

// Beyond what the link takes in one piece: each one makes the link's callback write a log line.
QByteArray longSysEx()
{
    QByteArray bytes(1200, '\x11');
    bytes[0] = char(0xF0);
    bytes[bytes.size() - 1] = char(0xF7);
    return bytes;
}

int windowRounds(int rounds, int holdMs, bool oneMessage)
{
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
        if (!runUntil([&] { return window->deviceManager->connected.load(); }, 10000))
            ++unlinked;
        if (oneMessage) {
            emulator.send(QByteArray("\x90\x3C\x40", 3));
            runFor(300);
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
        return windowRounds(args.value(1, QStringLiteral("1")).toInt(), 0, true);
    return windowRounds(args.value(0, QStringLiteral("20")).toInt(), args.value(1, QStringLiteral("50")).toInt(),
                        false);
}
