#pragma once

#include <QObject>
#include <atomic>

// Placeholder of the device link; replaced by the full link.
class MidiDeviceManager : public QObject
{
    Q_OBJECT
public:
    explicit MidiDeviceManager(QObject *parent = nullptr);

    std::atomic<bool> fwUpdateRequested{false};
};
