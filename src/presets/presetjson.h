#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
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

// The members that the top-level object of a JSON text names more than once, each once, in
// the order of their second appearance; a parsed document keeps only the last. A text that is
// not valid JSON is read safely, for what it is worth.
QStringList repeatedMembers(const QByteArray &json);
// The same text with only the last member of each name, as a parser keeps them; the text
// itself when no name repeats. (Qt's parser leaks the members it drops.)
QByteArray lastOfEachMember(const QByteArray &json);

// Writes the bytes to the file whole or not at all: on failure the file keeps its previous
// content and *reason holds the system's reason.
bool saveWhole(const QString &path, const QByteArray &bytes, QString *reason);

} // namespace PresetJson
