// The CV-trims window: its boxes, the 250 ms send delay, received values shown without an
// echo and kept as sent, and the overlay that keeps edits out until the device has answered.

#include "cvtrimsinterface.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

class CvTrimsInterfaceTest : public QObject
{
    Q_OBJECT
private slots:
    void windowAndBoxes()
    {
        CvTrimsInterface w;
        QCOMPARE(w.windowTitle(), QStringLiteral("CV Trims"));
        QCOMPARE(w.minimumSize(), QSize(160, 350));
        QCOMPARE(w.maximumSize(), QSize(160, 350));
        QVERIFY(w.windowFlags() & Qt::Tool);
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(w.form.masterFrame->geometry(), QRect(-10, -10, 191, 361));
        QCOMPARE(w.form.masterFrame->text(), QStringLiteral("Receiving Data..."));
        QCOMPARE(w.form.label_86->text(), QStringLiteral("1.2 Volts/Octave"));
        for (QDoubleSpinBox *box : {w.form.voTrim, w.form.oneTwoVoTrim, w.form.hzVoltTrim}) {
            QCOMPARE(box->geometry(), QRect(50, 10, 42, 20));
            QCOMPARE(box->decimals(), 3);
            QCOMPARE(box->minimum(), 0.94);
            QCOMPARE(box->maximum(), 1.06);
            QCOMPARE(box->value(), 1.0);
            QCOMPARE(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
            QVERIFY(box->toolTip().contains(QLatin1String("Adjust the tracking per octave. Minimum value 0.94, maximum 1.06.")));
        }
        for (QSpinBox *box : {w.form.voOffset, w.form.oneTwoVoOffset, w.form.hzVoltOffset}) {
            QCOMPARE(box->geometry(), QRect(50, 40, 42, 20));
            QCOMPARE(box->minimum(), -127);
            QCOMPARE(box->maximum(), 127);
            QCOMPARE(box->value(), 0);
            QVERIFY(!box->wrapping());
            QVERIFY(box->toolTip().contains(QLatin1String("Voltage offset. Minimum value -127, maximum value 127.")));
        }
        // Defined before any reply: the values the boxes start with.
        QCOMPARE(w.voTrim, 1.0);
        QCOMPARE(w.hzVoltTrim, 1.0);
        QCOMPARE(w.oneTwoVoOffset, 0);
    }

    void trimToDevice_data()
    {
        QTest::addColumn<double>("trim");
        QTest::addColumn<int>("sent");
        QTest::newRow("1.03") << 1.03 << 103;
        QTest::newRow("1.06") << 1.06 << 106;
        QTest::newRow("0.94") << 0.94 << 94;
        QTest::newRow("0.945 typed") << 0.945 << 94;
        QTest::newRow("0.999") << 0.999 << 99;
        QTest::newRow("0.57") << 0.57 << 57;
        QTest::newRow("-0.05") << -0.05 << -5;
    }

    void trimToDevice()
    {
        QFETCH(double, trim);
        QFETCH(int, sent);
        QCOMPARE(CvTrimsInterface::trimToDevice(trim), sent);
    }

    // Five changes in a row give one send, 250 ms after the last; each box reaches its field.
    void sendDelay()
    {
        CvTrimsInterface w;
        w.slotEnable(true);
        QSignalSpy sends(&w, SIGNAL(signalSendToBoard()));
        QElapsedTimer sinceLast;
        const QList<double> trims = {0.95, 0.96, 0.97, 0.98, 0.945};
        for (double t : trims) {
            w.form.oneTwoVoTrim->setValue(t);
            sinceLast.start();
            QTest::qWait(50);
        }
        w.form.hzVoltOffset->setValue(-5);
        sinceLast.start();
        QVERIFY(sends.wait(1000));
        // A coarse timer may fire up to 5 % early.
        QCOMPARE(w.sendDelayTimer->interval(), 250);
        QVERIFY2(sinceLast.elapsed() >= 225, qPrintable(QString::number(sinceLast.elapsed())));
        QTest::qWait(300);
        QCOMPARE(sends.size(), 1);
        QCOMPARE(w.oneTwoVoTrim, 0.945);
        QCOMPARE(w.hzVoltOffset, -5);
        QCOMPARE(w.voTrim, 1.0);
        QCOMPARE(w.voOffset, 0);
        QCOMPARE(CvTrimsInterface::trimToDevice(w.oneTwoVoTrim), 94);

        // Typed digit by digit: one send, the field holds all three decimals.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.form.voTrim->setFocus();
        w.form.voTrim->selectAll();
        QTest::keyClicks(w.form.voTrim, QStringLiteral("0.945"), Qt::NoModifier, 30);
        QVERIFY(sends.wait(1000));
        QTest::qWait(300);
        QCOMPARE(sends.size(), 2);
        QCOMPARE(w.voTrim, 0.945);

        // The same value again is no change.
        w.form.hzVoltOffset->setValue(-5);
        QTest::qWait(300);
        QCOMPARE(sends.size(), 2);

        // Closing the window at once still sends.
        w.form.voOffset->setValue(12);
        w.close();
        QVERIFY(sends.wait(1000));
        QCOMPARE(w.voOffset, 12);
    }

    // Shown values go into the boxes without a send; out of range they show at the end and
    // the fields keep what the device holds.
    void receivedValuesShownNotEchoed()
    {
        CvTrimsInterface w;
        w.slotEnable(true);
        QSignalSpy sends(&w, SIGNAL(signalSendToBoard()));
        w.voTrim = 0.90;
        w.oneTwoVoTrim = 1.03;
        w.hzVoltTrim = 2.55;
        w.voOffset = -200;
        w.oneTwoVoOffset = 100;
        w.hzVoltOffset = -5;
        w.slotShowTrims();
        w.slotShowOffsets();
        QCOMPARE(w.form.voTrim->value(), 0.94);
        QCOMPARE(w.form.oneTwoVoTrim->value(), 1.03);
        QCOMPARE(w.form.hzVoltTrim->value(), 1.06);
        QCOMPARE(w.form.voOffset->value(), -127);
        QCOMPARE(w.form.oneTwoVoOffset->value(), 100);
        QCOMPARE(w.form.hzVoltOffset->value(), -5);
        QVERIFY(!w.sendDelayTimer->isActive());
        QTest::qWait(300);
        QCOMPARE(sends.size(), 0);
        QCOMPARE(w.voTrim, 0.90);
        QCOMPARE(w.voOffset, -200);
        QCOMPARE(w.hzVoltTrim, 2.55);
    }

    void overlay()
    {
        CvTrimsInterface w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.form.masterFrame->isVisible());
        QVERIFY(!w.form.voTrim->isEnabled());
        QCOMPARE(w.childAt(QPoint(80, 100))->objectName(), QStringLiteral("masterFrame"));
        w.slotEnable(true);
        QVERIFY(!w.form.masterFrame->isVisible());
        QVERIFY(w.form.voTrim->isEnabled());
        w.setUnavailableText(QStringLiteral("No reply from the device"));
        w.slotEnable(false);
        QVERIFY(w.form.masterFrame->isVisible());
        QCOMPARE(w.form.masterFrame->text(), QStringLiteral("No reply from the device"));
    }
};

VELKORA_TEST_MAIN(CvTrimsInterfaceTest)
#include "tst_cvtrimsinterface.moc"
