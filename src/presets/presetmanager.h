#pragma once

#include <QObject>
#include <QVariantMap>

class QWidget;

using ParamMap = QVariantMap;

// Placeholder of the preset library; replaced by the full library.
class PresetManager : public QObject
{
    Q_OBJECT
public:
    explicit PresetManager(QWidget *parent = nullptr);

    ParamMap editBuffer;
    bool presetReceivedFlag = false;

signals:
    void signalSysExEncodePreset(QVariantMap preset, uchar presetNumChar);
};
