// The emulator's bootloader takes an image whatever the MIDI system cut it into, and only
// the enter-bootloader message of the device sends it there.
#include "deviceemulator.h"
#include "emulator_bootloader.h"
#include "testsupport.h"

#include <QCryptographicHash>

class TestEmulatorBootloader : public QObject
{
    Q_OBJECT
private slots:
    void imageFromPieces_data()
    {
        QTest::addColumn<int>("span");
        QTest::newRow("whole") << 0;
        QTest::newRow("4096-byte spans") << 4096;
        QTest::newRow("one byte more than half") << 501;
    }
    void imageFromPieces()
    {
        QFETCH(int, span);
        DeviceEmulator device(QStringLiteral("Velkora Bootloader Test"));
        EmulatorBootloader &bl = device.bootloader();
        EmulatorBootloader::Switches sw;
        sw.takesImage = false; // no restart: nothing here has ports to drop
        bl.setSwitches(sw);
        QByteArray image = QByteArray::fromHex("f0000f3a7a19");
        for (int i = 0; i < 1000; ++i)
            image.append(char(i % 128));
        image.append(char(0xF7));
        const int pieces = span ? (image.size() + span - 1) / span : 1;
        for (int p = 0; p < pieces; ++p)
            QVERIFY(bl.handle(span ? image.mid(p * span, span) : image, true));
        QCOMPARE(bl.images(), 1);
        QCOMPARE(bl.lastImageEvents(), pieces);
        QCOMPARE(bl.lastImageLength(), image.size());
        QCOMPARE(bl.lastImageSha256(), QCryptographicHash::hash(image, QCryptographicHash::Sha256));
    }

    void onlyTheDevicesCommandEntersTheBootloader()
    {
        DeviceEmulator device(QStringLiteral("Velkora Bootloader Test"));
        EmulatorBootloader &bl = device.bootloader();
        EmulatorBootloader::Switches sw;
        sw.entersBootloader = false; // counted, not acted on
        bl.setSwitches(sw);
        QByteArray other = EmulatorBootloader::enterBootloaderMessage;
        other[5] = 0x1E; // another product's
        QVERIFY(!bl.handle(other, false));
        QVERIFY(!bl.handle(QByteArray::fromHex("f07e7f0601f7"), true)); // identity requests are not the image
        QVERIFY(bl.handle(EmulatorBootloader::enterBootloaderMessage, false));
        QCOMPARE(bl.enterCommands(), 1);
        QCOMPARE(bl.images(), 0);
    }
};

VELKORA_TEST_MAIN(TestEmulatorBootloader)
#include "tst_emulatorbootloader.moc"
