// Failures that JACK never reports: a driver that refuses to send, or that
// cannot deliver input once its port is open. The link gets port objects
// whose driver part fails on purpose; RtMidi's own error reporting and the
// link's handling of it stay real.

#include "mididevicemanager.h"
#include "miditestsupport.h"
#include "testsupport.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace MidiTest;

namespace {
const std::string driverText = "the device went away";

// A port that is always there and opens; what it fails at is chosen.
template <typename Api>
class FakeDriver : public Api
{
public:
    using Api::Api;
    RtMidi::Api getCurrentApi() override { return RtMidi::RTMIDI_DUMMY; }
    void openPort(unsigned, const std::string &) override
    {
        this->connected_ = true;
        ++opens;
    }
    void openVirtualPort(const std::string &) override {}
    void closePort() override
    {
        this->connected_ = false;
        ++closes;
    }
    void setClientName(const std::string &) override {}
    void setPortName(const std::string &) override {}
    unsigned getPortCount() override { return 1; }
    std::string getPortName(unsigned) override { return "Fake Port"; }
    int opens = 0;
    int closes = 0;

protected:
    void initialize(const std::string &) override {}
};

class FailingOutDriver : public FakeDriver<MidiOutApi>
{
public:
    explicit FailingOutDriver(RtMidiError::Type failure) : failure(failure) {}
    void sendMessage(const unsigned char *, size_t) override { error(failure, driverText); }

private:
    RtMidiError::Type failure;
};

class FailingInDriver : public FakeDriver<MidiInApi>
{
public:
    enum class Failure { CallbackTaken, IgnoreTypesRefused };
    explicit FailingInDriver(Failure failure) : FakeDriver<MidiInApi>(100), failure(failure) {}
    void openPort(unsigned port, const std::string &name) override
    {
        FakeDriver<MidiInApi>::openPort(port, name);
        // Something else holds the port's callback: RtMidi then only warns.
        if (failure == Failure::CallbackTaken)
            inputData_.usingCallback = true;
    }
    void ignoreTypes(bool, bool, bool) override
    {
        if (failure == Failure::IgnoreTypesRefused)
            error(RtMidiError::DRIVER_ERROR, driverText);
    }
    bool callbackInstalled() const { return inputData_.usingCallback; }

private:
    Failure failure;
};

// An input that the test feeds by hand, the way RtMidi's JACK input thread does: it checks that
// a callback is set, then calls it. It notes what the port's close and the client's end found.
class DeliveringInDriver : public FakeDriver<MidiInApi>
{
public:
    struct Record
    {
        std::atomic<bool> delivering{false}; // set by the receiver of what was delivered
        std::atomic<bool> closedWhileDelivering{false};
        std::atomic<bool> callbackAtEnd{false};
    };
    explicit DeliveringInDriver(Record *record) : FakeDriver<MidiInApi>(100), record(record) {}
    ~DeliveringInDriver() override { record->callbackAtEnd = inputData_.usingCallback; }
    void deliver(std::vector<unsigned char> message)
    {
        if (inputData_.usingCallback)
            inputData_.userCallback(0.0, &message, inputData_.userData);
    }
    void closePort() override
    {
        if (record->delivering)
            record->closedWhileDelivering = true;
        FakeDriver<MidiInApi>::closePort();
    }

private:
    Record *record;
};

// Stays a while inside the link's input callback, as a log line or a busy system does.
class SlowReceiver : public QObject
{
    Q_OBJECT
public:
    explicit SlowReceiver(DeliveringInDriver::Record *record) : record(record) {}
    std::atomic<bool> entered{false};
public slots:
    void slotNoteOn(uchar, uchar, uchar)
    {
        record->delivering = true;
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        record->delivering = false;
    }

private:
    DeliveringInDriver::Record *record;
};

// RtMidi's port objects around a fake driver.
class FakeOut : public RtMidiOut
{
public:
    explicit FakeOut(MidiOutApi *driver) : RtMidiOut(RtMidi::UNIX_JACK, "Fake Output Client")
    {
        delete rtapi_;
        rtapi_ = driver;
    }
};

class FakeIn : public RtMidiIn
{
public:
    explicit FakeIn(MidiInApi *driver) : RtMidiIn(RtMidi::UNIX_JACK, "Fake Input Client")
    {
        delete rtapi_;
        rtapi_ = driver;
    }
};
} // namespace

class MidiLinkTestAccess
{
public:
    static void useOutput(MidiDeviceManager &link, std::unique_ptr<RtMidiOut> port)
    {
        link.outTrap.install(*port);
        link.midiOut = std::move(port);
    }
    static void useInput(MidiDeviceManager &link, std::unique_ptr<RtMidiIn> port)
    {
        link.inTrap.install(*port);
        link.midiIn = std::move(port);
    }
};

Q_DECLARE_METATYPE(RtMidiError::Type)

class DriverFailuresTest : public QObject
{
    Q_OBJECT
private slots:
    // A send error ends a firmware update: the enter-bootloader message, or the
    // image for a device already in its bootloader.
    void sendErrorEndsFirmwareUpdate_data()
    {
        QTest::addColumn<bool>("inBootloader");
        QTest::addColumn<QString>("consoleEnd");
        QTest::newRow("enter-bootloader message") << false << "\nThe enter bootloader command could not be sent.\n";
        QTest::newRow("image") << true << "\nThe firmware image could not be sent.\n";
    }
    void sendErrorEndsFirmwareUpdate()
    {
        QFETCH(bool, inBootloader);
        QFETCH(QString, consoleEnd);
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        try {
            MidiLinkTestAccess::useOutput(link, std::make_unique<FakeOut>(new FailingOutDriver(RtMidiError::DRIVER_ERROR)));
        } catch (const RtMidiError &e) {
            QSKIP(qPrintable(QStringLiteral("RtMidi cannot make a port object here: ")
                             + QString::fromStdString(e.getMessage())));
        }
        link.updatePortOut(0);
        QVERIFY(link.out_open);
        link.fwImage = QByteArray::fromHex("f0000f3a7a190102f7");
        link.bootloaderMode = inBootloader;
        LinkRecorder recorder(&link);
        link.slotRequestFirmwareUpdate();
        // Outside the bootloader the backup comes first; the codec's word that it has come.
        if (!inBootloader)
            link.slotRequestFirmwareUpdate();
        QVERIFY(waitUntil([&] { return recorder.count(QStringLiteral("firmwareUpdateComplete")) > 0; }, 5000));
        QCOMPARE(recorder.events.last(), QStringLiteral("firmwareUpdateComplete(false)"));
        QVERIFY(recorder.events.contains(QStringLiteral("console(SYSEX SEND ERR:%1)").arg(QString::fromStdString(driverText))));
        QVERIFY(recorder.events.contains(QStringLiteral("console(%1)").arg(consoleEnd)));
        QCOMPARE(link.fwUpdateState(), MidiDeviceManager::FwUpdateState::Failed);
        QVERIFY(link.ioGate);
    }

    void sendErrorsReachTheConsole_data()
    {
        QTest::addColumn<bool>("sysEx");
        QTest::addColumn<RtMidiError::Type>("failure");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("SysEx, driver error") << true << RtMidiError::DRIVER_ERROR << "SYSEX SEND ERR:";
        QTest::newRow("SysEx, only a warning") << true << RtMidiError::WARNING << "SYSEX SEND ERR:";
        QTest::newRow("short, driver error") << false << RtMidiError::DRIVER_ERROR << "MIDI SEND ERR:";
        QTest::newRow("short, only a warning") << false << RtMidiError::WARNING << "MIDI SEND ERR:";
    }

    void sendErrorsReachTheConsole()
    {
        QFETCH(bool, sysEx);
        QFETCH(RtMidiError::Type, failure);
        QFETCH(QString, prefix);

        LogCapture capture;
        MidiDeviceManager link(nullptr, 25, QStringLiteral("Velkora"));
        try {
            MidiLinkTestAccess::useOutput(link, std::make_unique<FakeOut>(new FailingOutDriver(failure)));
        } catch (const RtMidiError &e) {
            QSKIP(qPrintable(QStringLiteral("RtMidi cannot make a port object here: ")
                             + QString::fromStdString(e.getMessage())));
        }
        link.updatePortOut(0);
        QVERIFY(link.out_open);
        LinkRecorder recorder(&link);

        if (sysEx)
            link.slotSendSysExBA(QByteArray("\xF0\x7E\x7F\x06\x01\xF7", 6));
        else
            link.slotSendMIDI(0xFE);
        QTest::qWait(10);

        const QString text = QString::fromStdString(driverText);
        QCOMPARE(recorder.events, QStringList{QStringLiteral("console(%1%2)").arg(prefix, text)});
        QVERIFY(capture.contains(QStringLiteral("Velkora: %1 %2").arg(prefix, text)));
        QVERIFY(link.ioGate);
        // The link goes on: the next send is tried, and fails alike.
        recorder.clear();
        link.slotSendMIDI(0x90, 60, 100, 0);
        QTest::qWait(10);
        QCOMPARE(recorder.events, QStringList{QStringLiteral("console(MIDI SEND ERR:%1)").arg(text)});
    }

    void inputThatCannotDeliverIsClosedAgain_data()
    {
        QTest::addColumn<bool>("callbackTaken");
        QTest::addColumn<QString>("logged");
        QTest::newRow("callback cannot be installed") << true << "a callback function is already set";
        QTest::newRow("message types refused") << false << QString::fromStdString(driverText);
    }

    void inputThatCannotDeliverIsClosedAgain()
    {
        QFETCH(bool, callbackTaken);
        QFETCH(QString, logged);
        const auto failure = callbackTaken ? FailingInDriver::Failure::CallbackTaken
                                           : FailingInDriver::Failure::IgnoreTypesRefused;

        LogCapture capture;
        // The thru link would report itself connected on a good open.
        MidiDeviceManager link(nullptr, 0, QStringLiteral("MIDI Thru"));
        auto *driver = new FailingInDriver(failure);
        try {
            MidiLinkTestAccess::useInput(link, std::make_unique<FakeIn>(driver));
        } catch (const RtMidiError &e) {
            QSKIP(qPrintable(QStringLiteral("RtMidi cannot make a port object here: ")
                             + QString::fromStdString(e.getMessage())));
        }
        LinkRecorder recorder(&link);
        link.updatePortIn(0);

        QCOMPARE(driver->opens, 1);
        QVERIFY2(!driver->isPortOpen(), "the port stays open after a failed open");
        QVERIFY(!link.in_open && !link.callbackSet && !link.connected);
        if (failure == FailingInDriver::Failure::IgnoreTypesRefused)
            QVERIFY(!driver->callbackInstalled());
        QVERIFY(capture.contains(QStringLiteral("MIDI Thru: OPEN MIDI IN ERR: ")));
        QVERIFY(capture.contains(logged));
        QTest::qWait(10);
        QCOMPARE(recorder.events, QStringList{"connected(false)"});
    }

    // A callback running when the port is closed or the link goes finishes first, and RtMidi's
    // callback stays set until the client ends: RtMidi's input thread reads "a callback is set"
    // and the callback itself apart, and JACK ends a client's thread wherever it is.
    void closingWaitsForTheRunningCallback_data()
    {
        QTest::addColumn<bool>("destroyLink");
        QTest::newRow("port closed") << false;
        QTest::newRow("link destroyed") << true;
    }

    void closingWaitsForTheRunningCallback()
    {
        QFETCH(bool, destroyLink);
        DeliveringInDriver::Record record;
        auto link = std::make_unique<MidiDeviceManager>(nullptr, 0, QStringLiteral("MIDI Thru"));
        auto *driver = new DeliveringInDriver(&record);
        try {
            MidiLinkTestAccess::useInput(*link, std::make_unique<FakeIn>(driver));
        } catch (const RtMidiError &e) {
            QSKIP(qPrintable(QStringLiteral("RtMidi cannot make a port object here: ")
                             + QString::fromStdString(e.getMessage())));
        }
        link->updatePortIn(0);
        QVERIFY(link->in_open && link->callbackSet);
        SlowReceiver receiver(&record);
        QVERIFY(connect(link.get(), SIGNAL(signalRxMidi_noteOn(uchar, uchar, uchar)), &receiver,
                        SLOT(slotNoteOn(uchar, uchar, uchar)), Qt::DirectConnection));

        std::thread input([driver] { driver->deliver({0x90, 60, 100}); });
        while (!receiver.entered)
            std::this_thread::yield();
        if (destroyLink)
            link.reset();
        else
            link->slotCloseMidiIn();
        const bool closedWhileDelivering = record.closedWhileDelivering;
        input.join();
        link.reset();

        QVERIFY2(!closedWhileDelivering, "the port closed while the callback was running");
        QVERIFY2(record.callbackAtEnd, "the callback was taken away while the client ran");
    }
};

VELKORA_TEST_MAIN(DriverFailuresTest)
#include "tst_driverfailures.moc"
