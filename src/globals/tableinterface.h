#pragma once

#include "curvetables.h"
#include "ui_tableinterface.h"

#include <QMap>

#include <array>
#include <QString>
#include <QWidget>

class QFile;
class QQmlEngine;
class QQuickWidget;

// The "Tables" window: the six fixed curves and the two user curves of the device's global
// settings, drawn by the scene TableEditor.qml. The user draws on a user curve or starts it
// from a fixed one; each edit asks the main window to send the global settings. The main
// window reads and writes userTable1 and userTable2 directly.
class TableInterface : public QWidget
{
    Q_OBJECT
public:
    explicit TableInterface(QWidget *parent = nullptr);
    ~TableInterface() override;

    QQmlEngine *qmlEngine = nullptr;
    curveTable userTable1;
    curveTable userTable2;
    QQuickWidget *quickWidget = nullptr;
    QMap<QString, unsigned char *> curveTables;
    QFile *styleSheetFile = nullptr;
    QString buttonStyleSheet;
    Ui_TableViewerForm form;

    // Shows the table the menu names again, after the main window wrote the user tables.
    void refreshView();
    // Why the user tables cannot be drawn on while the window is not usable.
    void setUnavailableText(const QString &text);
    bool isUsable() const { return usable; }
    // Entries the user drew or set from a template keep what they hold over received tables
    // (table 1 or 2, entry 0 to 127), until the main window knows no reply can be older.
    bool entryEdited(int userTableNum, int entry) const;
    void forgetEdits();
    // A stroke drawn and not yet sent on its release.
    bool sendPending() const { return strokeUnsent; }

signals:
    void signalSetStep();
    void signalGetUserTables();
    void signalSendUserTables();
    void signalUpdateCol(int col, int val);
    void signalSetTableColorWriteEnabled(bool);

public slots:
    void slotDisplayUserTable(int userTableNum);
    void slotLoadTableTemplate();
    void slotMenuChanged(QString itemName);
    void slotSendTablesToBoard();
    void slotEditUserTable(int x, int y);
    void slotSetCustomTemplate();
    void slotDisplayTable(QString tableName);
    void slotEnable(bool state);
    void slotMouseClicked(int x, int y);

protected:
    // A stroke still drawn when the window goes is ended there, as a release ends it.
    void hideEvent(QHideEvent *event) override;

private:
    QList<QPushButton *> templateButtons() const;
    bool customShown() const;
    curveTable &shownUserTable();
    void redraw(const unsigned char *table);
    // Buttons, label and drawing as the menu and the window's usability say.
    void applyState(const QString &itemName);

    // The user tables hold the device's values only once its global settings have arrived.
    bool usable = false;
    std::array<std::array<bool, 128>, 2> edited{};
    bool strokeUnsent = false;
    QString unavailableText;
    QString readOnlyText;
};
