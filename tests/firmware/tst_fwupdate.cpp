// The firmware-update window offscreen: its form, its pages and buttons, the
// console and the three signals it gives the main window and the device link.

#include "fwupdate.h"
#include "testsupport.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>

namespace {
const QString appVersionText = QStringLiteral("Application Firmware Version: 2.0.3\n\n");
const QByteArray appVersion("\x02\x00\x03", 3);
}

class FwUpdateTest : public QObject
{
    Q_OBJECT
private:
    // Each test gets its own dialog through init and cleanup, so no state carries from one test to
    // the next.
    std::unique_ptr<fwUpdate> dialog;

    // Finds a child by object name. A missing name stops the whole run with qFatal instead of
    // crashing on a null pointer later.
    template <typename T> T *child(const char *name)
    {
        T *widget = dialog->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no %s in the dialog", name);
        return widget;
    }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    // Page 0 holds the warning text with Ok and Cancel; page 1 holds the console, progress bar and
    // result buttons.
    int page() { return child<QStackedWidget>("stack")->currentIndex(); }
    QString console() { return child<QTextEdit>("console")->toPlainText(); }
    int bar() { return child<QProgressBar>("progressBar")->value(); }

private slots:
    void init()
    {
        // The dialog is shown here so the isVisible checks after a close mean something.
        dialog = std::make_unique<fwUpdate>(nullptr, QStringLiteral("Velkora"), appVersionText, appVersion);
        dialog->show();
    }
    void cleanup() { dialog.reset(); }

    void form_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hidden");
        // Geometries are in parent coordinates; the stack fills the whole 400 by 280 dialog.
        QTest::newRow("stack") << "stack" << QRect(0, 0, 400, 280) << "" << false;
        QTest::newRow("textBrowser") << "textBrowser" << QRect(25, 10, 350, 221) << "" << false;
        QTest::newRow("butt_cancel") << "butt_cancel" << QRect(110, 240, 80, 24) << "Cancel" << false;
        QTest::newRow("butt_ok") << "butt_ok" << QRect(210, 240, 80, 24) << "Ok" << false;
        QTest::newRow("console") << "console" << QRect(9, 10, 371, 191) << "" << false;
        QTest::newRow("progressBar") << "progressBar" << QRect(50, 210, 300, 16) << "" << false;
        // Done and Retry start hidden and appear only once an update has a result.
        QTest::newRow("butt_done") << "butt_done" << QRect(160, 240, 80, 24) << "Done" << true;
        QTest::newRow("interrupt_warning") << "interrupt_warning" << QRect(50, 240, 301, 16)
                                           << "DO NOT interrupt the firmware update!" << false;
        QTest::newRow("butt_retry") << "butt_retry" << QRect(230, 240, 80, 24) << "Retry" << true;
    }
    void form()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(bool, hidden);
        QWidget *widget = dialog->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), place);
        QCOMPARE(widget->isHidden(), hidden);
        if (auto *b = qobject_cast<QPushButton *>(widget)) {
            QCOMPARE(b->text(), text);
            // No button may be auto-default, so none becomes the dialog's default button just by
            // taking focus.
            QVERIFY(!b->autoDefault());
        }
        // The only label checked is the interrupt warning: centred, red text.
        if (auto *l = qobject_cast<QLabel *>(widget)) {
            QCOMPARE(l->text(), text);
            QCOMPARE(l->alignment(), Qt::AlignCenter);
            QCOMPARE(l->styleSheet(), QStringLiteral("color: rgb(255, 0, 0);"));
        }
    }

    void windowAndStart()
    {
        QCOMPARE(dialog->objectName(), QStringLiteral("fwUpdate"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Velkora"));
        QCOMPARE(dialog->size(), QSize(400, 280));
        QCOMPARE(page(), 0);
        QCOMPARE(bar(), 0);
        auto *progress = child<QProgressBar>("progressBar");
        QCOMPARE(progress->minimum(), 0);
        QCOMPARE(progress->maximum(), 100);
        QVERIFY(child<QTextEdit>("console")->isReadOnly());
        QVERIFY(child<QTextEdit>("console")->styleSheet().contains(QLatin1String("\"Lucida Grande\"")));
        QVERIFY(child<QTextEdit>("console")->styleSheet().contains(QLatin1String("10pt")));
        QCOMPARE(dialog->fwVersionText, appVersionText);
        QVERIFY(!dialog->updateSuccessful);
        // Cancel is grey; the red sheet does not exist, so Ok, Done and Retry look plain.
        QVERIFY(button("butt_cancel")->styleSheet().contains(QLatin1String("rgba(150, 150, 150, 255)")));
        QVERIFY(button("butt_cancel")->styleSheet().contains(QLatin1String("rgba(67, 67, 67, 255)")));
        for (const char *name : {"butt_ok", "butt_done", "butt_retry"})
            QVERIFY2(button(name)->styleSheet().isEmpty(), name);
    }

    void warningText()
    {
        QTextDocument *doc = child<QTextBrowser>("textBrowser")->document();
        QStringList paragraphs;
        // Walks every paragraph of the warning, including the empty ones that separate the text,
        // and checks that each is centred.
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
            paragraphs << block.text();
            // An empty paragraph has no fragment whose format could be read, so only its text is
            // recorded.
            if (block.text().isEmpty())
                continue;
            const QTextCharFormat format = block.begin().fragment().charFormat();
            QCOMPARE(format.fontFamily(), QStringLiteral(".SF NS Text"));
            QCOMPARE(format.fontPointSize(), 13.0);
            // Exactly the paragraph that starts "DO NOT" is underlined; all others must not be.
            QCOMPARE(format.fontUnderline(), block.text().startsWith(QLatin1String("DO NOT")));
        }
        QCOMPARE(paragraphs,
                 QStringList({"Your firmware is out of date!", "",
                              "It is highly recommended that you close all other programs and connect your device "
                              "directly to your computer's USB port (no hub).",
                              "", "DO NOT disconnect your device during the update!", "",
                              "Clicking OK will begin the update process.", "",
                              "Clicking Cancel will abort the process. This editor will not be able to communicate "
                              "with your device until you update the firmware."}));
    }

    void okShowsProgressAndAsks()
    {
        QSignalSpy request(dialog.get(), SIGNAL(signalRequestFwUpdate()));
        // One click on Ok both asks for the update (one signal) and moves to the progress page.
        QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
        QCOMPARE(request.count(), 1);
        QCOMPARE(page(), 1);
        QVERIFY(!child<QLabel>("interrupt_warning")->isHidden());
        QVERIFY(button("butt_done")->isHidden());
        QVERIFY(button("butt_retry")->isHidden());
    }

    void consoleTakesTextsAsTheyCome()
    {
        dialog->slotAppendTextToConsole(QStringLiteral("Device Bootloader Version: 1.0.2\n\n"));
        dialog->slotAppendTextToConsole(QStringLiteral("Device Firmware Version: 1.9.0"));
        dialog->slotAppendTextToConsole(QStringLiteral("abc"));
        dialog->slotAppendTextToConsole(QStringLiteral("def"));
        // The console adds nothing between texts: they run straight on, as in "1.9.0abcdef".
        QCOMPARE(console(), QStringLiteral("Device Bootloader Version: 1.0.2\n\nDevice Firmware Version: 1.9.0abcdef"));
        dialog->slotClearText();
        QCOMPARE(console(), QString());
    }

    void successThenDone()
    {
        QSignalSpy success(dialog.get(), SIGNAL(signalFwUpdateSuccess()));
        QSignalSpy closed(dialog.get(), SIGNAL(signalFwUpdateSuccessCloseDialog(bool)));
        QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
        // The bar is left at 90 to show that a success sets it to 100 by itself.
        dialog->slotUpdateProgressBar(90);
        dialog->slotAppendTextToConsole(QStringLiteral("\nRestoring Globals..."));
        dialog->slotFwUpdateComplete(true);
        QCOMPARE(success.count(), 1);
        QCOMPARE(bar(), 100);
        QVERIFY(dialog->updateSuccessful);
        // The success line ends with three newlines, and its version comes from the version bytes.
        QVERIFY(console().endsWith(QLatin1String("\nRestoring Globals...\nFirmware successfully updated to version 2.0.3\n\n\n")));
        QVERIFY(child<QLabel>("interrupt_warning")->isHidden());
        QVERIFY(button("butt_retry")->isHidden());
        QVERIFY(!button("butt_done")->isHidden());
        QCOMPARE(button("butt_done")->text(), QStringLiteral("Done"));
        QCOMPARE(button("butt_done")->geometry(), QRect(160, 240, 80, 24));

        // Done after a success reports true, hides the dialog and resets the page, console, result
        // and Done button.
        QTest::mouseClick(button("butt_done"), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toBool(), true);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->updateSuccessful);
        QCOMPARE(page(), 0);
        QCOMPARE(console(), QString());
        QVERIFY(button("butt_done")->isHidden());
        // A success close leaves the warning hidden for a later update.
        QVERIFY(child<QLabel>("interrupt_warning")->isHidden());
    }

    void successTextFromTheVersionBytes()
    {
        // The text that goes with the dialog ends differently; the bytes decide.
        fwUpdate other(nullptr, QStringLiteral("Velkora"), QStringLiteral("Application Firmware Version: 12.10.3\n\n"),
                       QByteArray("\x0C\x0A\x03", 3));
        // This dialog is never shown. Its success text must follow the bytes 0C 0A 03 as 12.10.3,
        // whatever the version text says.
        other.slotFwUpdateComplete(true);
        QVERIFY(other.findChild<QTextEdit *>(QStringLiteral("console"))
                    ->toPlainText()
                    .endsWith(QLatin1String("updated to version 12.10.3\n\n\n")));
    }

    void failureThenRetryThenAbort()
    {
        QSignalSpy request(dialog.get(), SIGNAL(signalRequestFwUpdate()));
        QSignalSpy closed(dialog.get(), SIGNAL(signalFwUpdateSuccessCloseDialog(bool)));
        QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
        dialog->slotUpdateProgressBar(10);
        // A failure leaves the bar where it stood, here 10.
        dialog->slotFwUpdateComplete(false);
        QVERIFY(!dialog->updateSuccessful);
        QCOMPARE(bar(), 10);
        // The failure text ends with the support address and a single trailing space.
        QVERIFY(console().endsWith(QStringLiteral("\nFirmware update failed.\nIf you continue to have issues, "
                                                  "copy/paste this log and open a support ticket at:\n\n")
                                   + QLatin1String(fwUpdate::supportAddress) + QLatin1Char(' ')));
        QVERIFY(child<QLabel>("interrupt_warning")->isHidden());
        // On failure the Done button is relabelled Abort and moved left to x = 110, where Cancel
        // sits on the first page.
        QCOMPARE(button("butt_done")->text(), QStringLiteral("Abort"));
        QCOMPARE(button("butt_done")->geometry(), QRect(110, 240, 80, 24));
        QVERIFY(!button("butt_done")->isHidden());
        QVERIFY(!button("butt_retry")->isHidden());
        QCOMPARE(button("butt_retry")->geometry(), QRect(230, 240, 80, 24));

        // Retry asks again (a second request) and stays on the progress page with the console text
        // and the bar as they were.
        QTest::mouseClick(button("butt_retry"), Qt::LeftButton);
        QCOMPARE(request.count(), 2);
        QCOMPARE(page(), 1);
        QVERIFY(!console().isEmpty());
        QCOMPARE(bar(), 10);
        QVERIFY(!button("butt_done")->isHidden());
        QVERIFY(!button("butt_retry")->isHidden());

        // Abort reports false, and restores the Done label and place and the visible warning for
        // the next showing.
        QTest::mouseClick(button("butt_done"), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toBool(), false);
        QCOMPARE(page(), 0);
        QCOMPARE(console(), QString());
        QVERIFY(button("butt_done")->isHidden());
        QVERIFY(button("butt_retry")->isHidden());
        QCOMPARE(button("butt_done")->text(), QStringLiteral("Done"));
        QCOMPARE(button("butt_done")->geometry(), QRect(160, 240, 80, 24));
        QVERIFY(!child<QLabel>("interrupt_warning")->isHidden());
    }

    // Cancel on the first page, and the window's own close during an update,
    // are both a failure close.
    void closesWithoutSuccess_data()
    {
        QTest::addColumn<bool>("started");
        QTest::newRow("cancel") << false;
        QTest::newRow("window closed while running") << true;
    }
    void closesWithoutSuccess()
    {
        QFETCH(bool, started);
        QSignalSpy closed(dialog.get(), SIGNAL(signalFwUpdateSuccessCloseDialog(bool)));
        if (started) {
            QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
            dialog->slotAppendTextToConsole(QStringLiteral("\nBacking up Velkora global settings..."));
            // close() stands for the window's own close button while the update is running.
            dialog->close();
        } else {
            QTest::mouseClick(button("butt_cancel"), Qt::LeftButton);
        }
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toBool(), false);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(page(), 0);
        QCOMPARE(console(), QString());
    }

    // Escape, pressed on the dialog, is the close button: the close handling runs with
    // the result of the moment, and the dialog is left as every close leaves it.
    void escapeClosesAsTheCloseButton_data()
    {
        // The stage says how far the dialog gets before Escape; only stage 2 has a success to
        // report.
        QTest::addColumn<int>("stage"); // 0 first page, 1 running, 2 succeeded, 3 failed
        QTest::addColumn<bool>("success");
        QTest::newRow("first page") << 0 << false;
        QTest::newRow("running") << 1 << false;
        QTest::newRow("succeeded") << 2 << true;
        QTest::newRow("failed") << 3 << false;
    }
    void escapeClosesAsTheCloseButton()
    {
        QFETCH(int, stage);
        QFETCH(bool, success);
        QSignalSpy closed(dialog.get(), SIGNAL(signalFwUpdateSuccessCloseDialog(bool)));
        if (stage > 0) {
            QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
            dialog->slotAppendTextToConsole(QStringLiteral("\nBacking up Velkora global settings..."));
        }
        // Stage 2 finishes with success and stage 3 with failure; stages 0 and 1 never finish.
        if (stage > 1)
            dialog->slotFwUpdateComplete(stage == 2);
        // Escape goes to the dialog itself, which must close it just as the close button does.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toBool(), success);
        QVERIFY(!dialog->isVisible());
        // The success result is cleared by the close even when true was just reported.
        QVERIFY(!dialog->updateSuccessful);
        QCOMPARE(page(), 0);
        QCOMPARE(console(), QString());
        QVERIFY(button("butt_done")->isHidden());
        QVERIFY(button("butt_retry")->isHidden());
    }

    // However the last showing ended, the next one starts as the first did: first page,
    // no result, the progress page's buttons and warning as built; a close then reports
    // no earlier success.
    void everyShowingStartsFresh_data()
    {
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<bool>("escape"); // else Done or Abort
        QTest::newRow("success, Done") << true << false;
        QTest::newRow("success, Escape") << true << true;
        QTest::newRow("failure, Abort") << false << false;
        QTest::newRow("failure, Escape") << false << true;
    }
    void everyShowingStartsFresh()
    {
        QFETCH(bool, succeeded);
        QFETCH(bool, escape);
        // The first showing always reaches a result, so the reset after it is checked from a
        // finished state.
        QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
        dialog->slotUpdateProgressBar(50);
        dialog->slotFwUpdateComplete(succeeded);
        if (escape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(button("butt_done"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());

        // The spy is made after the first close, so it counts only the close of the second
        // showing.
        QSignalSpy closed(dialog.get(), SIGNAL(signalFwUpdateSuccessCloseDialog(bool)));
        // Showing again must bring back the first page, bar 0, hidden result buttons, the Done
        // label and place, and the warning.
        dialog->show();
        QCOMPARE(page(), 0);
        QVERIFY(!dialog->updateSuccessful);
        QCOMPARE(bar(), 0);
        QVERIFY(button("butt_done")->isHidden());
        QCOMPARE(button("butt_done")->text(), QStringLiteral("Done"));
        QCOMPARE(button("butt_done")->geometry(), QRect(160, 240, 80, 24));
        QVERIFY(button("butt_retry")->isHidden());
        QVERIFY(!child<QLabel>("interrupt_warning")->isHidden());
        // Cancel on the new showing must report false, proving an earlier success did not carry
        // over.
        QTest::mouseClick(button("butt_cancel"), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toBool(), false);
    }
};

VELKORA_TEST_MAIN(FwUpdateTest)
#include "tst_fwupdate.moc"
