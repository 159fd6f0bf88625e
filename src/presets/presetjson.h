#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QVariantMap>

// JSON of presets and libraries, written straight from the maps: the same
// indented text the framework writes, without building a JSON tree first.
namespace PresetJson {

// Indented, members in key order, four spaces per level, a final line feed.
QByteArray indented(const QVariantMap &map);

// A preset read from its JSON object, completed from the defaults; keys it
// shares with them reuse their text. Keys the defaults lack are kept unless
// dropUnknown; *completed counts the keys taken from the defaults.
QVariantMap completedPreset(const QJsonObject &object, const QVariantMap &defaults,
                            bool dropUnknown, int *completed = nullptr);

} // namespace PresetJson
