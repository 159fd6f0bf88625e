#include "mididevicemanager.h"

MidiDeviceManager::MidiDeviceManager(QObject *parent) : QObject(parent) {}
