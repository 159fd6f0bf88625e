// Feeds arbitrary bytes to the codec's receiving slots. Besides the sanitizers it checks
// that only a whole preset dump changes the edit buffer or the received-preset flag.

#include "mididevicemanager.h"
#include "presetmanager.h"
#include "sysexencdecode.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// The corrupt-preset dialog is modal; nobody is there to click it away.
class QuietCodec : public SysExEncDecode
{
protected:
    void showCorruptPresetDialog(const QString &) override {}
};

struct Receiver
{
    MidiDeviceManager link;
    PresetManager library;
    QuietCodec codec;

    Receiver()
    {
        codec.deviceManager = &link;
        codec.presetManager = &library;
        codec.editBuffer = &library.editBuffer;
    }
};

Receiver *receiver = nullptr;

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

bool isWholePresetDump(const QByteArray &m)
{
    return m.size() >= 593 && uchar(m.at(0)) == 0xF0 && m.at(1) == 0x00 && uchar(m.at(m.size() - 1)) == 0xF7;
}

// The preset library keeps its file and settings in a folder of this run only.
void isolateData(const QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QLatin1String("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QLatin1String("/config")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QLatin1String("/config"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(silence);
    static int argc = 1;
    static char name[] = "fuzz_sysexreceive";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    static QTemporaryDir dir;
    isolateData(dir);
    receiver = new Receiver;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    // The first byte picks the road; the framed roads reach the decoders quickly.
    const uint8_t road = data[0];
    const QByteArray payload = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    SysExEncDecode &codec = receiver->codec;
    receiver->link.fwUpdateRequested = road & 0x80;
    receiver->library.presetReceivedFlag = false;

    QByteArray message;
    switch (road & 0x03) {
    case 0:
        message = payload; // exactly as it came: ASan sees any read past its end
        break;
    case 1:
        message = QByteArray::fromHex("f0000f3a7a190001") + payload + QByteArray(1, char(0xF7));
        break;
    case 2:
        message = QByteArray::fromHex("f07e002000000000") + payload + QByteArray(1, char(0xF7));
        break;
    case 3: {
        const ParamMap before = receiver->library.editBuffer;
        codec.slotProcessPreset(payload);
        codec.slotProcessGlobals(payload);
        codec.slotDecodeGlobals(payload);
        codec.slotRestoreGlobals(payload);
        if (!isWholePresetDump(payload) && receiver->library.editBuffer != before)
            std::abort();
        return 0;
    }
    }

    const ParamMap before = receiver->library.editBuffer;
    codec.slotProcessSysEx(message);
    if (!isWholePresetDump(message)
        && (receiver->library.presetReceivedFlag || receiver->library.editBuffer != before))
        std::abort();
    return 0;
}
