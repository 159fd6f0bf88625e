// velkora-emulator: the device stand-in as a program, for trying the editor
// by hand on a MIDI system without the device.
#include "deviceemulator.h"
#include "emulator_bootloader.h"
#include "emulator_presets.h"

#include <QCommandLineParser>
#include <QApplication>
#include <QDebug>

#include <csignal>

namespace {
// Logs what the emulator receives to the console. It has Q_OBJECT, so the file's own generated
// main.moc must stay included at its end.
class Printer : public QObject
{
    Q_OBJECT
public slots:
    // Shows at most the first 32 bytes as spaced hex, with "..." after longer messages. A 601-byte
    // preset message therefore prints as 32 hex pairs and "...".
    void print(QByteArray bytes)
    {
        // Active Sensing comes three times a second: counted, not printed.
        if (bytes.size() == 1 && uchar(bytes.at(0)) == 0xFE) {
            // The counter rises before the test, so a line is printed for the 1st, 101st, 201st
            // and later messages. At three a second that is about one line every 33 seconds.
            if (++activeSensing % 100 == 1)
                qInfo().noquote() << "Active Sensing received," << activeSensing << "so far";
            return;
        }
        qInfo().noquote() << "received" << bytes.size() << "bytes:" << bytes.left(32).toHex(' ')
                          << (bytes.size() > 32 ? "..." : "");
    }

private:
    int activeSensing = 0;
};

// Turns "x.y.z" into one byte per dot-separated part. Each part is masked to 7 bits so it fits a
// SysEx data byte: "2.0.3" gives 02 00 03. A part that is not a number gives 0, and "200" gives
// 200 & 0x7F = 72. "2.0" gives only two bytes.
QByteArray version(const QString &text)
{
    QByteArray bytes;
    for (const QString &part : text.split(QLatin1Char('.')))
        bytes.append(char(part.toInt() & 0x7F));
    return bytes;
}
}

int main(int argc, char **argv)
{
    // The codec that packs the preset dumps is a widget; nothing is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QApplication rather than a QCoreApplication, because the preset codec is a widget and
    // needs one.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a Velkora on the MIDI system: answers identity requests, keeps presets in slots A to D and its edit buffer, and answers preset requests."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("fw"), QStringLiteral("Firmware version (default 2.0.3)."), QStringLiteral("x.y.z"), QStringLiteral("2.0.3")},
        {QStringLiteral("bl"), QStringLiteral("Bootloader version (default 1.0.0)."), QStringLiteral("x.y.z"), QStringLiteral("1.0.0")},
        {QStringLiteral("bootloader"), QStringLiteral("Answer as the bootloader.")},
        {QStringLiteral("length"), QStringLiteral("Cut the identity reply to this many bytes."), QStringLiteral("n"), QStringLiteral("19")},
        {QStringLiteral("silent"), QStringLiteral("Do not answer identity requests.")},
        {QStringLiteral("no-bootloader"), QStringLiteral("Ignore the enter-bootloader message.")},
        {QStringLiteral("silent-bootloader"), QStringLiteral("Come back from the enter-bootloader message silent.")},
        {QStringLiteral("refuse-image"), QStringLiteral("Stay in the bootloader after an image.")},
        {QStringLiteral("away"), QStringLiteral("Milliseconds the ports are gone at a restart (default 300)."),
         QStringLiteral("ms"), QStringLiteral("300")},
        {QStringLiteral("new-fw"), QStringLiteral("Firmware version after an image (default 2.0.3)."),
         QStringLiteral("x.y.z"), QStringLiteral("2.0.3")},
    });
    // QCommandLineParser::process handles --help and stops the program on options it does not
    // know, before anything is opened.
    parser.process(app);

    DeviceEmulator emulator;
    DeviceEmulator::Identity identity;
    identity.fwVersion = version(parser.value(QStringLiteral("fw")));
    identity.blVersion = version(parser.value(QStringLiteral("bl")));
    identity.bootloader = parser.isSet(QStringLiteral("bootloader"));
    // A value that is not a number makes toInt return 0. Without the option the default of 19 is
    // used.
    identity.length = parser.value(QStringLiteral("length")).toInt();
    identity.answer = !parser.isSet(QStringLiteral("silent"));
    emulator.setIdentity(identity);
    EmulatorBootloader::Switches update;
    update.entersBootloader = !parser.isSet(QStringLiteral("no-bootloader"));
    update.bootloaderAnswers = !parser.isSet(QStringLiteral("silent-bootloader"));
    update.takesImage = !parser.isSet(QStringLiteral("refuse-image"));
    update.awayMs = parser.value(QStringLiteral("away")).toInt();
    update.newFirmware = version(parser.value(QStringLiteral("new-fw")));
    emulator.bootloader().setSwitches(update);

    // The returned pointer is kept for all of main, so the preset memory outlives the event loop
    // whatever the emulator does with its own share.
    const std::shared_ptr<EmulatorPresets> presets = EmulatorPresets::install(&emulator);

    QString why;
    // When the ports cannot be opened, the reason goes to stderr and the program exits with 1
    // before the event loop starts.
    if (!emulator.plug(&why)) {
        qCritical().noquote() << "cannot open the emulator's ports:" << why;
        return 1;
    }
    Printer printer;
    QObject::connect(&emulator, SIGNAL(messageReceived(QByteArray)), &printer, SLOT(print(QByteArray)));
    // These lambdas capture nothing, so they convert to plain signal handlers. Ctrl-C or a
    // termination request ends app.exec(), and main returns through normal scope exit.
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    qInfo().noquote() << "Velkora emulator up as" << emulator.portName << "- Ctrl-C ends it";
    return app.exec();
}

#include "main.moc"
