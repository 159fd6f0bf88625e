#include "factorypresetchecks.h"
#include "presetmanager.h"
#include "presettestsupport.h"
#include "sysexencdecode.h"
#include "sysextables.h"

#include <QSignalSpy>
#include <QtTest>

// The device answers a preset with its data alone: F0, seven header bytes, then the slot
// and parameter bytes in 7-bit chunks from offset 8, F7 (no header line, no data-line
// head, no checksum). Built here from the data line of the message the editor sends.
static QByteArray deviceReply(const QByteArray &message)
{
    QByteArray data; // A1 01 FB, slot, 506 parameter bytes, checksum
    for (int at = 16; at + 8 <= message.size() - 1; at += 8)
        for (int k = 0; k < 7; ++k)
            data.append(char(uchar(message.at(at + k)) | (((uchar(message.at(at + 7)) >> k) & 1) << 7)));
    data = data.mid(3, 507);
    data.resize(511);
    QByteArray reply = message.left(8);
    for (int g = 0; g < data.size(); g += 7) {
        uchar msb = 0;
        for (int k = 0; k < 7; ++k) {
            reply.append(char(uchar(data.at(g + k)) & 0x7F));
            msb |= uchar((uchar(data.at(g + k)) >> 7) << k);
        }
        reply.append(char(msb));
    }
    return reply + QByteArray(1, char(0xF7));
}

// The factory presets travel to the device and back unchanged.
class TestFactoryPresetCodec : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<uchar>(); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("menuName");
        for (const FactoryPreset &preset : ::factoryPresets())
            QTest::newRow(qPrintable(preset.menuName)) << preset.menuName;
    }
    void roundTrip()
    {
        QFETCH(QString, menuName);
        IsolatedStore store;
        PresetManager presets;
        QVERIFY(presets.slotLoadPresetFileIntoEditBuffer(factoryPresetResource(menuName)));
        const ParamMap preset = presets.editBuffer;

        // Every choice text is one the device has a byte for.
        const QStringList &order = SysExTables::presetKeyOrder();
        for (const QString &key : order) {
            const QVariant value = preset.value(key);
            uchar byte = 0;
            if (value.type() == QVariant::String)
                QVERIFY2(SysExTables::choiceByte(key, value.toString(), &byte),
                         qPrintable(QStringLiteral("%1 = \"%2\"").arg(key, value.toString())));
        }

        SysExEncDecode codec;
        ParamMap decoded = presets.defaultParamMap;
        codec.presetManager = &presets;
        codec.editBuffer = &decoded;
        QSignalSpy encoded(&codec, SIGNAL(signalEncodedPreset(QByteArray)));
        QSignalSpy processed(&codec, SIGNAL(signalPresetProcessed(uchar)));
        codec.slotSysExEncodePreset(preset, 99);
        QCOMPARE(encoded.count(), 1);
        const QByteArray message = encoded.first().at(0).toByteArray();
        QCOMPARE(message.size(), 601);

        ModalAnswerer answerer;
        codec.slotProcessSysEx(deviceReply(message));
        QCOMPARE(processed.count(), 1);
        QVERIFY2(answerer.messages.isEmpty(), qPrintable(answerer.messages.join('\n')));

        QStringList changed;
        for (const QString &key : order) {
            if (presets.defaultParamMap.contains(key) && decoded.value(key) != preset.value(key))
                changed << QStringLiteral("%1: %2 came back as %3")
                               .arg(key, preset.value(key).toString(), decoded.value(key).toString());
        }
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n')));
    }
};

VELKORA_TEST_MAIN(TestFactoryPresetCodec)
#include "tst_factorypresetcodec.moc"
