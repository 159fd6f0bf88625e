#pragma once

#include "midiplatform.h"

#include <QMap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

// Watches the host's MIDI port lists and reports ports that appear
// (CONNECT), disappear (DISCONNECT) or move to another number (CHANGED).
// Names are the ports' own names (portNameFix); the editor's own ports are
// never reported. Runs on the GUI thread only.
class ZEM_Ports : public QWidget
{
    Q_OBJECT
public:
    enum PortDirection : uchar { In = 0, Out = 1 };
    enum PortEvent : uchar { Connect = 0, Disconnect = 1, Changed = 2 };

    explicit ZEM_Ports(QWidget *parent = nullptr);
    ~ZEM_Ports() override;

    QStringList directionNames;
    QStringList eventNames;
    quint32 lastInCount = 0;
    quint32 lastOutCount = 0;
    QMap<QString, int> inPorts;
    QMap<QString, int> outPorts;
    QTimer *portPollTimer = nullptr;

    void pollPorts(uchar direction);
    void listMaps();
    int getInPortNumber(QString name);
    int getOutPortNumber(QString name);
    QString portNameFix(QString name);

signals:
    void signalPortUpdated(QString, uchar, uchar, int);

public slots:
    void slotPollDevices();
    void slotCreateVirtualIn(QString portName);
    void slotCreateVirtualOut(QString portName);
    void slotMidiSystemLost();

private:
    bool makeProbes();
    void warnNoSystem(const QString &why);
    // The system's names of every port of one direction, in port order.
    QStringList systemNames(uchar direction);
    int portNumber(uchar direction, const QString &name);

    MidiPlatform::ErrorTrap trap{QStringLiteral("Ports")};
    std::unique_ptr<RtMidiIn> probeIn;
    std::unique_ptr<RtMidiOut> probeOut;
    std::unique_ptr<RtMidiIn> virtualIn;
    std::unique_ptr<RtMidiOut> virtualOut;
    QStringList lastInNames;
    QStringList lastOutNames;
    bool probesFailedLogged = false;
    bool systemChecked = false;
    bool systemWarned = false;
    bool rescanFailed = false;
};
