// Time to take one received preset dump apart into the edit buffer, and one globals
// reply into its sections. Measure in a Release build without sanitizers.

#include "mididevicemanager.h"
#include "presetmanager.h"
#include "sysexencdecode.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

QByteArray packed(const QByteArray &header, const QByteArray &data)
{
    QByteArray wire = header;
    for (int g = 0; g < data.size(); g += 7) {
        uchar msb = 0;
        for (int k = 0; k < 7; ++k) {
            const uchar b = uchar(data.at(g + k));
            wire.append(char(b & 0x7F));
            msb |= uchar((b >> 7) << k);
        }
        wire.append(char(msb));
    }
    return wire + QByteArray(1, char(0xF7));
}

// In-range values throughout, varied so that every kind of field does real work.
QByteArray presetDump()
{
    QByteArray data(511, '\0');
    for (int n = 1; n < 470; ++n)
        data[n] = char(n % 3);
    data[470] = 0x24;
    data[471] = 0x11;
    data[472] = 0x00;
    data[473] = 0x78;
    for (int t = 0; t < 3; ++t) {
        data[477 + 10 * t] = 0x21;
        data[478 + 10 * t] = 0x32;
        data[479 + 10 * t] = 0x12;
        data[485 + 10 * t] = 0x0D;
    }
    return packed(QByteArray::fromHex("f0000f3a7a190001"), data);
}

QByteArray globalsReply()
{
    QByteArray data(294, '\0');
    for (int n = 0; n < data.size(); ++n)
        data[n] = char(n);
    return packed(QByteArray::fromHex("f07e002000000000"), data);
}

struct Receiver
{
    MidiDeviceManager link;
    PresetManager library;
    SysExEncDecode codec;
    Receiver()
    {
        codec.deviceManager = &link;
        codec.presetManager = &library;
        codec.editBuffer = &library.editBuffer;
    }
};

void BM_DecodePresetDump(benchmark::State &state)
{
    Receiver r;
    const QByteArray dump = presetDump();
    r.codec.slotProcessSysEx(dump); // the edit buffer holds every key, as in the editor
    for (auto _ : state) {
        r.codec.slotProcessSysEx(dump);
        benchmark::DoNotOptimize(r.library.editBuffer);
    }
}
BENCHMARK(BM_DecodePresetDump)->Unit(benchmark::kMicrosecond);

void BM_DecodeGlobalsReply(benchmark::State &state)
{
    Receiver r;
    const QByteArray reply = globalsReply();
    for (auto _ : state)
        r.codec.slotProcessSysEx(reply);
}
BENCHMARK(BM_DecodeGlobalsReply)->Unit(benchmark::kMicrosecond);

// The preset library keeps its file and settings in a folder of this run only.
void isolateData(const QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QLatin1String("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QLatin1String("/config")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QLatin1String("/config"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    isolateData(dir);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
