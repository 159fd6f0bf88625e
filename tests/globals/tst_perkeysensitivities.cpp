// The per-key sensitivities window: its keyboard layout, the sliders' range, values kept as
// the device sent them, the overlay that keeps edits out, and one send per gesture.

#include "perkeysensitivities.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QSlider>

class PerKeySensitivitiesTest : public QObject
{
    Q_OBJECT
private slots:
    void windowAndForm()
    {
        PerKeySensitivities w;
        QCOMPARE(w.objectName(), QStringLiteral("PerKeySensitivities"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Per Key Sensitivities"));
        QCOMPARE(w.minimumSize(), QSize(932, 250));
        QCOMPARE(w.maximumSize(), QSize(932, 250));
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags & Qt::Tool);
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(w.ui->ResetPerKeySensitivities->text(), QStringLiteral("Reset All Keys"));
        QCOMPARE(w.ui->ResetPerKeySensitivities->geometry(), QRect(815, 40, 81, 31));
        QCOMPARE(w.ui->masterFrame->geometry(), QRect(-10, -10, 951, 271));
        QCOMPARE(w.ui->masterFrame->text(), QStringLiteral("Receiving Data..."));
        QCOMPARE(w.findChildren<QLabel *>().size(), 25 * 3 + 1);
        for (int key = 1; key <= 25; ++key) {
            QSlider *s = w.slider(key);
            QVERIFY(s);
            QCOMPARE(s->objectName(), PerKeySensitivities::sliderName(key));
            QCOMPARE(s->parentWidget()->objectName(), QStringLiteral("key_%1").arg(key, 2, 10, QLatin1Char('0')));
            QCOMPARE(s->geometry(), QRect(16, 10, 17, 81));
            QCOMPARE(s->orientation(), Qt::Vertical);
            QCOMPARE(s->minimum(), 32);
            QCOMPARE(s->maximum(), 96);
            QCOMPARE(s->value(), 64);
            QCOMPARE(s->pageStep(), 10);
            QVERIFY(!s->invertedAppearance());
            // The slider lies in front of its key's labels.
            QCOMPARE(s->parentWidget()->children().last(), s);
        }
        QVERIFY(!w.slider(0) && !w.slider(26));
    }

    // Naturals in the lower row from the left, sharps above, as the device's keys.
    void keyLayout_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("lowest C") << 1 << QPoint(10, 120);
        QTest::newRow("C sharp") << 2 << QPoint(30, 10);
        QTest::newRow("E") << 5 << QPoint(130, 120);
        QTest::newRow("F") << 6 << QPoint(190, 120);
        QTest::newRow("F sharp") << 7 << QPoint(210, 10);
        QTest::newRow("second C sharp") << 14 << QPoint(460, 10);
        QTest::newRow("A sharp above") << 23 << QPoint(750, 10);
        QTest::newRow("top C") << 25 << QPoint(850, 120);
    }

    void keyLayout()
    {
        QFETCH(int, key);
        QFETCH(QPoint, at);
        PerKeySensitivities w;
        QCOMPARE(w.slider(key)->parentWidget()->geometry(), QRect(at, QSize(49, 101)));
    }

    // A value out of range shows at the range's end, and goes back as it came until edited.
    void receivedValuesKept_data()
    {
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("shown");
        QTest::newRow("in range") << 40 << 40;
        QTest::newRow("byte 200 read as -56") << -56 << 32;
        QTest::newRow("above") << 120 << 96;
    }

    void receivedValuesKept()
    {
        QFETCH(int, received);
        QFETCH(int, shown);
        PerKeySensitivities w;
        w.showReceived(3, received);
        QCOMPARE(w.slider(3)->value(), shown);
        QCOMPARE(w.valueForDevice(3), received);
        w.slotEnable(true);
        w.slider(3)->setFocus();
        QTest::keyClick(w.slider(3), Qt::Key_Up);
        // Up at the top moves nothing: the received value stays.
        QCOMPARE(w.valueForDevice(3), shown < 96 ? shown + 1 : received);
        w.showReceived(3, received);
        w.setAll(64);
        QCOMPARE(w.valueForDevice(3), 64);
    }

    // Before the device's values the overlay covers every key and the keys take no keys.
    void overlayKeepsEditsOut()
    {
        PerKeySensitivities w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy sends(&w, SIGNAL(signalSendToBoard()));
        QVERIFY(w.ui->masterFrame->isVisible());
        QCOMPARE(w.childAt(w.ui->keyboard->mapTo(&w, w.slider(1)->parentWidget()->geometry().center()))->objectName(),
                 QStringLiteral("masterFrame"));
        QTest::keyClick(w.slider(1), Qt::Key_Up);
        QTest::mouseClick(w.ui->ResetPerKeySensitivities, Qt::LeftButton);
        QCOMPARE(w.slider(1)->value(), 64);

        w.slotEnable(true);
        QVERIFY(!w.ui->masterFrame->isVisible());
        w.setUnavailableText(QStringLiteral("No reply from the device"));
        w.slotEnable(false);
        QVERIFY(w.ui->masterFrame->isVisible());
        QCOMPARE(w.ui->masterFrame->text(), QStringLiteral("No reply from the device"));
        QTest::qWait(300);
        QCOMPARE(sends.size(), 0);
    }

    // Keys, wheel and page clicks send once the gesture rests; a drag sends on release only.
    void oneSendPerGesture()
    {
        PerKeySensitivities w;
        w.slotEnable(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy sends(&w, SIGNAL(signalSendToBoard()));
        QSlider *s = w.slider(5);
        QSignalSpy released(s, SIGNAL(sliderReleased()));

        s->setFocus();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(s, Qt::Key_Up, Qt::NoModifier, 20);
        QCOMPARE(s->value(), 68);
        QCOMPARE(sends.size(), 0);
        QVERIFY(sends.wait(1000));
        QTest::qWait(300);
        QCOMPARE(sends.size(), 1);

        QWheelEvent wheel(QPointF(8, 40), s->mapToGlobal(QPoint(8, 40)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s, &wheel);
        QVERIFY(s->value() > 68);
        QVERIFY(sends.wait(1000));
        QCOMPARE(sends.size(), 2);

        // A click on the groove below the handle steps a page down.
        QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(8, 78));
        QVERIFY(s->value() < 70);
        QVERIFY(sends.wait(1000));
        QCOMPARE(sends.size(), 3);

        // Setting a slider from the device sends nothing.
        w.showReceived(5, 50);
        QTest::qWait(300);
        QCOMPARE(sends.size(), 3);
        QCOMPARE(released.size(), 0);
    }
};

VELKORA_TEST_MAIN(PerKeySensitivitiesTest)
#include "tst_perkeysensitivities.moc"
