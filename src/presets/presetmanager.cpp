#include "presetmanager.h"

#include <QWidget>

PresetManager::PresetManager(QWidget *parent) : QObject(parent) {}
