// The firmware image the editor carries, and the link's start-up check that
// keeps an image of another form from ever going to the device.

#include "firmwaretestsupport.h"
#include "mididevicemanager.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

using namespace FirmwareTest;

namespace {
// The carried version as three bytes, 2.0.3, which also picks the carried image's resource path.
const QByteArray carried = carriedVersion();
}

class FirmwareImageTest : public QObject
{
    Q_OBJECT
    // What the link loads from a file holding these bytes.
    static QByteArray loadedFromFile(const QByteArray &bytes)
    {
        // The temporary directory and its file go away when this returns. "unwritable" is returned
        // on a failed write so that it can neither pass as a refused image (empty) nor match any
        // test image.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("image.syx")));
        if (!file.open(QIODevice::WriteOnly))
            return QByteArray("unwritable");
        file.write(bytes);
        file.close();
        MidiDeviceManager link;
        // Loading goes through the link's own file slot. The tests below expect fwImage left empty
        // whenever the file's contents are refused.
        link.slotOpenFirmwareFile(file.fileName());
        return link.fwImage;
    }

private slots:
    void initTestCase() { VelkoraFirmware::initResources(); }

    void carriedImageHasTheDevicesForm()
    {
        QCOMPARE(VelkoraFirmware::imagePath(carried), QStringLiteral(":/resources/firmware/Velkora_Firmware_v2.0.3.syx"));
        const QByteArray image = carriedImage();
        // The exact size of the carried image; any other file at that path fails here.
        QCOMPARE(image.size(), 113211);
        QVERIFY(image.startsWith(QByteArray::fromHex("f0000f3a7a19")));
        QCOMPARE(quint8(image.back()), quint8(0xF7));
        // Every byte between the opening F0 and the closing F7 must have its top bit clear.
        for (int i = 1; i < image.size() - 1; ++i)
            QVERIFY2(!(quint8(image[i]) & 0x80), qPrintable(QString::number(i)));
        QCOMPARE(MidiDeviceManager::firmwareImageFault(image), QString());
    }

    void linkLoadsTheCarriedImage()
    {
        MidiDeviceManager link;
        link.slotOpenFirmwareFile(VelkoraFirmware::imagePath(carried));
        QCOMPARE(link.fwImage, carriedImage());
    }

    // Any one SysEx message with the device's header and a 7-bit payload is an image,
    // whatever its size; the link loads it unchanged.
    void imagesOfTheFormAreTaken_data()
    {
        QTest::addColumn<QByteArray>("image");
        const QByteArray good = carriedImage();
        const QByteArray head = QByteArray::fromHex("f0000f3a7a19");
        QTest::newRow("one payload byte") << head + QByteArray::fromHex("00f7");
        // Dropping the last two bytes and adding F7 back gives one byte fewer. The next row drops
        // only the F7 and adds 00 F7, giving one byte more.
        QTest::newRow("one byte short") << good.left(good.size() - 2) + QByteArray(1, char(0xF7));
        QTest::newRow("one byte long") << good.left(good.size() - 1) + QByteArray::fromHex("00f7");
        QByteArray large = head;
        for (int i = 0; i < 200000; ++i)
            large.append(char((i * 7) & 0x7F));
        // 6 header bytes plus 200000 payload bytes plus F7 is 200,007 bytes.
        QTest::newRow("200,007 bytes") << large + QByteArray(1, char(0xF7));
    }
    void imagesOfTheFormAreTaken()
    {
        QFETCH(QByteArray, image);
        QCOMPARE(MidiDeviceManager::firmwareImageFault(image), QString());
        QCOMPARE(loadedFromFile(image), image);
    }

    void malformedImagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("image");
        const QByteArray good = carriedImage();
        const QByteArray head = QByteArray::fromHex("f0000f3a7a19");
        QTest::newRow("empty") << QByteArray();
        // A header and F7 with no payload between them is refused, unlike the one-payload-byte row
        // above.
        QTest::newRow("header and F7 only") << head + QByteArray(1, char(0xF7));
        QTest::newRow("header only") << head;
        QTest::newRow("not a SysEx message") << QByteArray::fromHex("00000f3a7a190000f7");
        // Two complete messages in one file are refused even though each alone has the right form.
        QTest::newRow("two messages") << head + QByteArray::fromHex("0102f7") + head + QByteArray::fromHex("0304f7");
        QByteArray bytes = good;
        bytes[5] = 0x1A;
        QTest::newRow("another product") << bytes;
        bytes = good;
        bytes[bytes.size() - 1] = 0x00;
        QTest::newRow("no F7") << bytes;
        bytes = good;
        // Index 60000 lies well inside the 113211-byte image, away from header and end.
        bytes[60000] = char(0x80);
        QTest::newRow("an 8-bit byte inside") << bytes;
    }
    void malformedImagesAreRefused()
    {
        QFETCH(QByteArray, image);
        QVERIFY(!MidiDeviceManager::firmwareImageFault(image).isEmpty());
        QVERIFY(loadedFromFile(image).isEmpty());
    }

    void missingFileLeavesNoImage()
    {
        MidiDeviceManager link;
        // No resource exists at this path, and fwImage must stay empty.
        link.slotOpenFirmwareFile(QStringLiteral(":/resources/firmware/Velkora_Firmware_v9.9.9.syx"));
        QVERIFY(link.fwImage.isEmpty());
    }
};

VELKORA_TEST_MAIN(FirmwareImageTest)
#include "tst_firmwareimage.moc"
