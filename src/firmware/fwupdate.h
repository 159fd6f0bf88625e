#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QCloseEvent;
class QShowEvent;
namespace Ui {
class fwUpdate;
}

// The firmware-update window: a confirmation page (warning, Cancel, Ok) and a
// progress page (console, bar, Done or Abort and Retry). It holds no update
// logic: Ok and Retry ask the device link to start, the link fills the
// console, the bar and the result, and a close tells the main window whether
// the update succeeded.
class fwUpdate : public QDialog
{
    Q_OBJECT
public:
    // `fwVersion` is the carried version as bytes (major, minor, patch); the
    // success text is written from it.
    fwUpdate(QWidget *parent, QString name, QString fwVersionText, QByteArray fwVersion = QByteArray());
    ~fwUpdate() override;

    const QString deviceName;
    const QString fwVersionText;
    const QByteArray fwVersion;
    bool updateSuccessful = false;

    // The web address the failure text sends the user to.
    static const char *const supportAddress;

signals:
    void signalRequestFwUpdate();
    void signalFwUpdateSuccess();
    void signalFwUpdateSuccessCloseDialog(bool);

public slots:
    void slotRequestFwUpdate();
    void slotAppendTextToConsole(QString thisText);
    void slotUpdateProgressBar(int thisPercent);
    void slotClearText();
    void slotFwUpdateTimeout();
    void slotFwUpdateComplete(bool success);
    void closeEvent(QCloseEvent *event) override;
    // Escape closes as the close button does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeDone();
    void startFresh();

    Ui::fwUpdate *ui;
    QString redButtonStyle;
    QString grayButtonStyle;
};
