#include "zem_ports.h"

#include "midisystemwatch.h"

#include <QDebug>
#include <QSet>

ZEM_Ports::ZEM_Ports(QWidget *parent) : QWidget(parent)
{
    // A widget only to be owned (and so stopped) with its window; never shown, never in the
    // way of a click.
    setVisible(false);
    makeProbes();
    portPollTimer = new QTimer(this);
    connect(portPollTimer, SIGNAL(timeout()), this, SLOT(slotPollDevices()));
    if (!connect(MidiSystemWatch::instance(), SIGNAL(signalSystemLost()), this, SLOT(slotMidiSystemLost())))
        qWarning() << "Ports: cannot follow the MIDI system; a restarted system needs an editor restart";
    directionNames << QStringLiteral("IN") << QStringLiteral("OUT");
    eventNames << QStringLiteral("CONNECT") << QStringLiteral("DISCONNECT") << QStringLiteral("CHANGED");
}

ZEM_Ports::~ZEM_Ports() = default;

// The probes are made once and kept: their lists are live on ALSA and
// JACK, and making a JACK client costs the server a cycle or more, far too
// much for every tick. They are made anew only after a failure.
bool ZEM_Ports::makeProbes()
{
    if (probeIn && probeOut)
        return true;
    QString why;
    auto in = MidiPlatform::makeIn(MidiPlatform::inputClientName, 100, trap, &why);
    auto out = in ? MidiPlatform::makeOut(MidiPlatform::outputClientName, trap, &why) : nullptr;
    if (!in || !out) {
        if (!probesFailedLogged)
            qDebug().noquote() << QStringLiteral("Ports: cannot read the MIDI port lists:") << why;
        probesFailedLogged = true;
        warnNoSystem(why);
        return false;
    }
    probesFailedLogged = false;
    probeIn = std::move(in);
    probeOut = std::move(out);
    return true;
}

// The one line that tells a user why no device shows up: a warning, so that it is seen where
// debug output is filtered away, and said once.
void ZEM_Ports::warnNoSystem(const QString &why)
{
    if (systemWarned)
        return;
    systemWarned = true;
    qWarning().noquote() << QStringLiteral("MIDI: no MIDI system can be reached (%1); the editor goes on "
                                           "without a device")
                                .arg(why);
}

QStringList ZEM_Ports::systemNames(uchar direction)
{
    QStringList names;
    RtMidi *probe = direction == In ? static_cast<RtMidi *>(probeIn.get()) : static_cast<RtMidi *>(probeOut.get());
    if (!probe)
        return names;
    trap.arm();
    const unsigned count = probe->getPortCount();
    trap.rethrow();
    for (unsigned i = 0; i < count; ++i) {
        names << QString::fromStdString(probe->getPortName(i));
        trap.rethrow();
    }
    return names;
}

void ZEM_Ports::slotPollDevices()
{
    MidiSystemWatch *watch = MidiSystemWatch::instance();
    const int generation = watch->generation();
    watch->check();
    if (watch->generation() != generation)
        return;
    if (!makeProbes())
        return;
    QStringList inNames;
    QStringList outNames;
    try {
        inNames = systemNames(In);
        outNames = systemNames(Out);
    } catch (const RtMidiError &e) {
        // No reports from a failed tick; the next one starts afresh.
        qDebug().noquote() << QStringLiteral("Ports: reading the port lists failed:")
                           << QString::fromStdString(e.getMessage());
        probeIn.reset();
        probeOut.reset();
        return;
    }
    // Empty lists at the first look may mean that no MIDI system runs at all (JACK lists
    // nothing without a server); only then is the system asked, once.
    if (!systemChecked) {
        systemChecked = true;
        QString why;
        if (inNames.isEmpty() && outNames.isEmpty() && !MidiPlatform::systemReachable(&why))
            warnNoSystem(why);
    }
    // Any difference counts, not only a count: a port can be replaced by
    // another between two ticks.
    if (inNames == lastInNames && outNames == lastOutNames)
        return;
    rescanFailed = false;
    pollPorts(In);
    pollPorts(Out);
    // Keep the old lists so that the next tick rescans.
    if (rescanFailed)
        return;
    lastInNames = inNames;
    lastOutNames = outNames;
    lastInCount = quint32(inNames.size());
    lastOutCount = quint32(outNames.size());
    listMaps();
}

// The system's ports went with it: each is reported gone, as an unplug
// would, and the dead probes go before the next tick makes new ones.
void ZEM_Ports::slotMidiSystemLost()
{
    probeIn.reset();
    probeOut.reset();
    virtualIn.reset();
    virtualOut.reset();
    for (uchar dir : {uchar(In), uchar(Out)}) {
        QMap<QString, int> &ports = dir == In ? inPorts : outPorts;
        const QMap<QString, int> gone = ports;
        ports.clear();
        for (auto it = gone.cbegin(); it != gone.cend(); ++it)
            emit signalPortUpdated(it.key(), dir, Disconnect, it.value());
    }
    lastInNames.clear();
    lastOutNames.clear();
    lastInCount = 0;
    lastOutCount = 0;
}

void ZEM_Ports::pollPorts(uchar direction)
{
    const uchar dir = direction == In ? In : Out;
    QMap<QString, int> &ports = dir == In ? inPorts : outPorts;
    QStringList names;
    try {
        names = systemNames(dir);
    } catch (const RtMidiError &e) {
        qDebug().noquote() << QStringLiteral("Ports: rescanning failed:") << QString::fromStdString(e.getMessage());
        rescanFailed = true;
        return;
    }
    QSet<QString> seen;
    for (int i = 0; i < names.size(); ++i) {
        if (MidiPlatform::isOwnPort(names[i]))
            continue;
        const QString name = portNameFix(names[i]);
        seen.insert(name);
        if (!ports.contains(name)) {
            emit signalPortUpdated(name, dir, Connect, i);
            ports.insert(name, i);
        }
    }
    for (auto it = ports.begin(); it != ports.end();) {
        const QString name = it.key();
        const int stored = it.value();
        const int now = seen.contains(name) ? portNumber(dir, name) : -1;
        // A port that is gone by the time it is looked up is gone.
        if (now < 0) {
            it = ports.erase(it);
            emit signalPortUpdated(name, dir, Disconnect, stored);
            continue;
        }
        if (now != stored) {
            it.value() = now;
            emit signalPortUpdated(name, dir, Changed, now);
        }
        ++it;
    }
}

void ZEM_Ports::listMaps()
{
    qDebug() << "#################################";
    qDebug() << "listMap inputs - count: " << inPorts.size();
    for (auto it = inPorts.cbegin(); it != inPorts.cend(); ++it)
        qDebug() << "Name: " << it.key() << " Port: " << it.value();
    qDebug() << "\nlistMap outputs - count: " << outPorts.size();
    for (auto it = outPorts.cbegin(); it != outPorts.cend(); ++it)
        qDebug() << "Name: " << it.key() << " Port: " << it.value();
    qDebug() << "#################################\n\n";
}

int ZEM_Ports::portNumber(uchar direction, const QString &name)
{
    QStringList names;
    try {
        names = systemNames(direction);
    } catch (const RtMidiError &e) {
        qDebug().noquote() << QStringLiteral("Ports: port lookup failed:") << QString::fromStdString(e.getMessage());
        return -1;
    }
    for (int i = 0; i < names.size(); ++i) {
        if (!MidiPlatform::isOwnPort(names[i]) && portNameFix(names[i]) == name)
            return i;
    }
    return -1;
}

int ZEM_Ports::getInPortNumber(QString name)
{
    return portNumber(In, name);
}

int ZEM_Ports::getOutPortNumber(QString name)
{
    return portNumber(Out, name);
}

QString ZEM_Ports::portNameFix(QString name)
{
    return MidiPlatform::portNameFix(name);
}

namespace {

template <typename Port, typename Make>
void openVirtual(std::unique_ptr<Port> &port, Make make, MidiPlatform::ErrorTrap &trap, const QString &portName)
{
    QString why;
    if (!port)
        port = make(&why);
    try {
        if (!port)
            throw RtMidiError(why.toStdString(), RtMidiError::DRIVER_ERROR);
        trap.arm();
        port->openVirtualPort(portName.toStdString());
        trap.rethrow();
    } catch (const RtMidiError &e) {
        qDebug().noquote() << "openVirtualPort error:" << QString::fromStdString(e.getMessage());
    }
}

} // namespace

void ZEM_Ports::slotCreateVirtualIn(QString portName)
{
    qDebug() << "slotCreateVirtualIn called";
    openVirtual(virtualIn, [this](QString *why) {
        return MidiPlatform::makeIn(MidiPlatform::inputClientName, 100, trap, why);
    }, trap, portName);
}

void ZEM_Ports::slotCreateVirtualOut(QString portName)
{
    qDebug() << "slotCreateVirtualOut called";
    openVirtual(virtualOut, [this](QString *why) {
        return MidiPlatform::makeOut(MidiPlatform::outputClientName, trap, why);
    }, trap, portName);
}
