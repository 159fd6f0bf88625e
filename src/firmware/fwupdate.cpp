/*
 * Runs one firmware update as a two-page dialog: page 0 asks for confirmation, page 1 shows
 * progress and the log. OK and Retry both flip to page 1 and emit signalRequestFwUpdate; the
 * updater then feeds console text, percentages, timeouts and the final result into the slots.
 * updateSuccessful is set only by a successful completion. closeEvent reports it through
 * signalFwUpdateSuccessCloseDialog and then clears it. Each new showing resets the pages and
 * buttons, so one instance can be shown again for another attempt.
 */
#include "fwupdate.h"

#include "firmwareresources.h"
#include "formresources.h"
#include "ui_fwupdate.h"

#include <QCloseEvent>
#include <QDebug>
#include <QScrollBar>
#include <QShowEvent>

const char *const fwUpdate::supportAddress = "https://zembra-instruments.com/support";

namespace {

// Done stands alone at x 160; as Abort it moves 50 pixels left.
const QRect donePlace(160, 240, 80, 24);
const QRect abortPlace(110, 240, 80, 24);

} // namespace

fwUpdate::fwUpdate(QWidget *parent, QString name, QString fwVersionText, QByteArray fwVersion)
    : QDialog(parent),
      deviceName(std::move(name)),
      fwVersionText(std::move(fwVersionText)),
      fwVersion(std::move(fwVersion)),
      ui(new Ui::fwUpdate)
{
    qDebug().noquote() << QStringLiteral("Create new fwUpdate window: ") + deviceName;

    // The style sheets are read from resource paths, so the resources are registered first.
    VelkoraFirmware::initResources();
    redButtonStyle = VelkoraForms::readStyleSheet(QStringLiteral(":/stylesheets/resources/stylesheets/RedButtonStyleSheet.qss"));
    grayButtonStyle = VelkoraForms::readStyleSheet(QStringLiteral(":/stylesheets/resources/stylesheets/GrayButtonStyleSheet.qss"));
    qDebug() << "apply stylesheets to buttons";

    // The button style strings are already read here; the buttons themselves exist only after
    // setupUi.
    ui->setupUi(this);
    ui->stack->setCurrentIndex(0);
    ui->progressBar->setValue(0);
    ui->console->setReadOnly(true);
    ui->console->setTextInteractionFlags(ui->console->textInteractionFlags() | Qt::TextSelectableByKeyboard);
    ui->console->ensureCursorVisible();
    ui->console->verticalScrollBar()->setValue(ui->console->verticalScrollBar()->maximum());

    ui->butt_done->hide();
    ui->butt_done->setStyleSheet(redButtonStyle);
    // No button is auto-default, so Return never starts, retries or ends an update by itself.
    ui->butt_done->setAutoDefault(false);
    ui->butt_cancel->setStyleSheet(grayButtonStyle);
    ui->butt_cancel->setAutoDefault(false);
    ui->butt_ok->setStyleSheet(redButtonStyle);
    ui->butt_ok->setAutoDefault(false);
    ui->butt_retry->hide();
    ui->butt_retry->setStyleSheet(redButtonStyle);
    ui->butt_retry->setAutoDefault(false);

    setWindowTitle(deviceName);
    bool wired = connect(ui->butt_cancel, SIGNAL(clicked()), this, SLOT(close()));
    // connect returns a QMetaObject::Connection; bool() is true only when the connection was made.
    wired &= bool(connect(ui->butt_done, SIGNAL(clicked()), this, SLOT(close())));
    wired &= bool(connect(ui->butt_ok, SIGNAL(clicked()), this, SLOT(slotRequestFwUpdate())));
    wired &= bool(connect(ui->butt_retry, SIGNAL(clicked()), this, SLOT(slotRequestFwUpdate())));
    if (!wired)
        qWarning() << "fwUpdate: a button is not wired";
}

fwUpdate::~fwUpdate()
{
    delete ui;
}

// Undoes the Abort text and position that a timeout or failure gave the same button.
void fwUpdate::placeDone()
{
    ui->butt_done->setText(QStringLiteral("Done"));
    ui->butt_done->setGeometry(donePlace);
}

// As at construction: whatever ended the last showing, a new one begins on the
// confirmation page with no result.
void fwUpdate::startFresh()
{
    ui->stack->setCurrentIndex(0);
    ui->progressBar->setValue(0);
    ui->butt_done->hide();
    placeDone();
    ui->butt_retry->hide();
    ui->interrupt_warning->show();
    updateSuccessful = false;
}

// Spontaneous show events come from the window system, such as a restore from minimised; only a
// show from code starts fresh.
void fwUpdate::showEvent(QShowEvent *event)
{
    // A window restored from the taskbar is the same showing.
    if (!event->spontaneous())
        startFresh();
    QDialog::showEvent(event);
}

void fwUpdate::reject()
{
    // QDialog's reject only hides: the close handling would not run.
    close();
}

void fwUpdate::slotRequestFwUpdate()
{
    // The progress page is shown before the request goes out, so the first text and percentage
    // land on a visible page.
    ui->stack->setCurrentIndex(1);
    emit signalRequestFwUpdate();
    qDebug() << "fwupdate window - emit signalRequestFwUpdate";
}

void fwUpdate::slotAppendTextToConsole(QString thisText)
{
    qDebug().noquote() << QStringLiteral("slotAppendTextToConsole called - thisText: ") + thisText;
    // At the end, whatever the user clicked into meanwhile.
    QTextCursor cursor = ui->console->textCursor();
    // The cursor moves to the end before inserting, or the text would go wherever the user last
    // clicked.
    cursor.movePosition(QTextCursor::End);
    ui->console->setTextCursor(cursor);
    ui->console->insertPlainText(thisText);
    ui->console->verticalScrollBar()->setValue(ui->console->verticalScrollBar()->maximum());
}

void fwUpdate::slotUpdateProgressBar(int thisPercent)
{
    ui->progressBar->setValue(thisPercent);
}

void fwUpdate::slotClearText()
{
    qDebug() << "slotClearText called";
    ui->console->clear();
}

// Also the end of every failed completion: the warning goes, Done becomes Abort at abortPlace, and
// Retry appears to send the request again.
void fwUpdate::slotFwUpdateTimeout()
{
    ui->interrupt_warning->hide();
    ui->butt_done->setGeometry(abortPlace);
    ui->butt_done->setText(QStringLiteral("Abort"));
    ui->butt_done->show();
    ui->butt_retry->show();
}

void fwUpdate::slotFwUpdateComplete(bool success)
{
    if (success) {
        qDebug() << "updateSuccessful = true";
        updateSuccessful = true;
        // Set to 100 whatever percentage was last reported.
        ui->progressBar->setValue(100);
        slotAppendTextToConsole(QStringLiteral("\nFirmware successfully updated to version ") + VelkoraFirmware::versionText(fwVersion)
                                + QStringLiteral("\n\n\n"));
        ui->interrupt_warning->hide();
        ui->butt_retry->hide();
        placeDone();
        ui->butt_done->show();
        emit signalFwUpdateSuccess();
        return;
    }
    updateSuccessful = false;
    slotAppendTextToConsole(QStringLiteral("\nFirmware update failed.\nIf you continue to have issues, copy/paste this "
                                           "log and open a support ticket at:\n\n")
                            + QLatin1String(supportAddress) + QLatin1Char(' '));
    slotFwUpdateTimeout();
}

void fwUpdate::closeEvent(QCloseEvent *event)
{
    qDebug() << "closeEvent";
    // The result is emitted before the pages are reset, and the event is always accepted, so a
    // close is never refused, even during an update.
    if (updateSuccessful) {
        qDebug() << "SuccessClose";
        emit signalFwUpdateSuccessCloseDialog(true);
        ui->butt_done->hide();
        ui->stack->setCurrentIndex(0);
    } else {
        qDebug() << "FailClose";
        emit signalFwUpdateSuccessCloseDialog(false);
        ui->butt_retry->hide();
        ui->butt_done->hide();
        placeDone();
        ui->interrupt_warning->show();
        ui->stack->setCurrentIndex(0);
    }
    // The log is cleared, so the next showing begins with an empty console.
    slotClearText();
    updateSuccessful = false;
    event->accept();
}
