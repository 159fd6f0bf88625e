#pragma once

#include <QDialog>

// Asks, once the device has linked, which side wins: the editor's edit buffer
// goes to the device, or the device's is read into the editor (optionally as a
// new library preset). Its buttons call the main window's sync slots by
// signature, so the parent must be the main window.
class SyncVelkoraDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SyncVelkoraDialog(QWidget *parent);

public slots:
    void slotCenterDialog();
    void slotCancel();

private:
    QWidget *mainWindow;
};
