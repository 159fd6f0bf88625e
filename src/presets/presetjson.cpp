/*
 * Writes preset maps as indented JSON text straight from QVariantMap values, and scans raw JSON
 * text without parsing it, to find and drop repeated top-level member names. The writer recurses
 * through appendMap and appendValue, with appendString escaping strings byte by byte, and falls
 * back to Qt's own writer for types it has no case for. The scanning helpers move a pointer over
 * white space, strings and values; topLevelMembers collects the byte offsets that repeatedMembers
 * and lastOfEachMember work from. completedPreset merges a parsed object with a defaults map, and
 * saveWhole writes bytes through QSaveFile.
 */
#include "presetjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QVector>

#include <cmath>

namespace {

void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto u = uchar(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendValue(QByteArray &out, const QVariant &value, int depth);

void appendIndent(QByteArray &out, int depth)
{
    out.append(depth * 4, ' ');
}

void appendMap(QByteArray &out, const QVariantMap &map, int depth)
{
    // An empty map still breaks the line and puts its closing brace at its own depth.
    if (map.isEmpty()) {
        out += "{\n";
        appendIndent(out, depth);
        out += '}';
        return;
    }
    out += "{\n";
    // The iterator moves on before the separator is chosen, so only the last member ends without a
    // comma.
    for (auto it = map.cbegin(); it != map.cend();) {
        appendIndent(out, depth + 1);
        appendString(out, it.key());
        out += ": ";
        appendValue(out, it.value(), depth + 1);
        ++it;
        out += it == map.cend() ? "\n" : ",\n";
    }
    appendIndent(out, depth);
    out += '}';
}

void appendValue(QByteArray &out, const QVariant &value, int depth)
{
    switch (int(value.type())) {
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // JSON has no NaN or infinity, so they are written as null; finite values get the shortest
        // digits that read back as the same double.
        if (!std::isfinite(d))
            out += "null";
        else
            out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return;
    }
    case QMetaType::QString:
        appendString(out, value.toString());
        return;
    case QMetaType::QVariantMap:
        appendMap(out, value.toMap(), depth);
        return;
    default:
        break;
    }
    // Anything else a hand-made file may hold: as the framework writes it.
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isNull() || json.isUndefined()) {
        out += "null";
        return;
    }
    // QJsonDocument writes only an array or an object, so the value is wrapped in a one-element
    // array and the brackets are cut off: "[1.5]" gives "1.5".
    QJsonArray wrapper;
    wrapper.append(json);
    QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    out += text.mid(1, text.size() - 2);
}

const char *skipSpace(const char *p, const char *end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    return p;
}

// p on an opening quote; returns the position after the closing one.
const char *skipString(const char *p, const char *end)
{
    // A backslash skips the character after it, so an escaped quote does not end the string; an
    // unterminated string runs to end.
    for (++p; p < end; ++p) {
        if (*p == '\\')
            ++p;
        else if (*p == '"')
            return p + 1;
    }
    return end;
}

// p on the first character of a value; returns the position after it.
const char *skipValue(const char *p, const char *end)
{
    if (p < end && *p == '"')
        return skipString(p, end);
    // A bare value ends at depth 0 on a comma, white space or a closing bracket, which is left for
    // the caller; a nested value ends just after the bracket that brings depth back to 0, and
    // brackets inside strings are skipped.
    int depth = 0;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            p = skipString(p, end);
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return p;
            if (--depth == 0)
                return p + 1;
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            return p;
        }
        ++p;
    }
    return end;
}

QString memberName(const char *begin, const char *end)
{
    const QByteArray quoted(begin, int(end - begin));
    // The text includes both quotes; without escapes, the bytes between them are the name.
    if (!quoted.contains('\\'))
        return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    // Escapes are rare in a member name: let the framework read them.
    return QJsonDocument::fromJson('[' + quoted + ']').array().at(0).toString();
}

// One top-level member as byte offsets into the text, so that lastOfEachMember can copy it out
// unchanged.
struct Member
{
    QString name;
    int begin; // the name's opening quote
    int end;   // just after the value
};

// The members of the top-level object of a valid JSON text, in text order, repeats included.
QVector<Member> topLevelMembers(const QByteArray &json)
{
    QVector<Member> members;
    const char *start = json.constData();
    const char *end = start + json.size();
    const char *p = skipSpace(start, end);
    if (p == end || *p != '{')
        return members;
    ++p;
    // Scanning stops at the first thing that does not fit name, colon, value, comma, keeping the
    // members found so far; text that does not start with an object gives none.
    while (true) {
        p = skipSpace(p, end);
        if (p == end || *p != '"')
            break;
        const char *nameEnd = skipString(p, end);
        Member member{memberName(p, nameEnd), int(p - start), 0};
        p = skipSpace(nameEnd, end);
        if (p == end || *p != ':')
            break;
        p = skipValue(skipSpace(p + 1, end), end);
        member.end = int(p - start);
        members.append(member);
        p = skipSpace(p, end);
        if (p == end || *p != ',')
            break;
        ++p;
    }
    return members;
}

} // namespace

namespace PresetJson {

QStringList repeatedMembers(const QByteArray &json)
{
    QStringList repeated;
    QSet<QString> seen;
    // A name is listed on its second appearance only; for a, b, a, b, a the result is a, b.
    for (const Member &member : topLevelMembers(json)) {
        if (seen.contains(member.name)) {
            if (!repeated.contains(member.name))
                repeated << member.name;
        } else {
            seen.insert(member.name);
        }
    }
    return repeated;
}

QByteArray lastOfEachMember(const QByteArray &json)
{
    const QVector<Member> members = topLevelMembers(json);
    QHash<QString, int> last;
    for (int i = 0; i < members.size(); ++i)
        last.insert(members.at(i).name, i);
    // Equal counts mean that no name repeats.
    if (last.size() == members.size())
        return json;
    QByteArray kept = "{";
    // Only the last occurrence of each name is copied, in text order and with its own bytes:
    // {"a":1,"b":2,"a":3} becomes {"b":2,"a":3}.
    for (int i = 0; i < members.size(); ++i) {
        if (last.value(members.at(i).name) != i)
            continue;
        if (kept.size() > 1)
            kept += ',';
        kept += json.mid(members.at(i).begin, members.at(i).end - members.at(i).begin);
    }
    return kept + '}';
}

bool saveWhole(const QString &path, const QByteArray &bytes, QString *reason)
{
    // Unbuffered, so that each write reaches the system and a failing one carries its reason.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file; the target is replaced only on commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *reason = file.errorString();
        return false;
    }
    // A disk that fills takes part of a write without an error; the next write says why.
    qint64 written = 0;
    // Writes repeat until every byte is taken; a write that takes nothing or fails ends the loop
    // with written short.
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    // commit is tried only after a full write; otherwise cancelWriting discards the temporary
    // file, after its reason has been read.
    if (written == bytes.size() && file.commit())
        return true;
    *reason = file.errorString();
    file.cancelWriting();
    return false;
}

QByteArray indented(const QVariantMap &map)
{
    QByteArray out;
    // The guess is 64 bytes per top-level member plus 16, so 656 for 10 keys, capped at 1 << 30 to
    // stay within an int.
    out.reserve(int(qMin<qint64>(qint64(map.size()) * 64 + 16, 1 << 30)));
    appendMap(out, map, 0);
    out += '\n';
    return out;
}

QVariantMap completedPreset(const QJsonObject &object, const QVariantMap &defaults,
                            bool dropUnknown, int *completed)
{
    // Both run in key order: one merged walk completes the preset, and every
    // key it shares with the defaults reuses their text.
    QVariantMap preset;
    int added = 0;
    // QJsonObject and QVariantMap both iterate in key order, so d only moves forward: defaults
    // whose keys sort before the current object key are copied in and counted, and inserting at
    // cend appends without a search.
    auto d = defaults.cbegin();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        while (d != defaults.cend() && d.key() < key) {
            preset.insert(preset.cend(), d.key(), d.value());
            ++added;
            ++d;
        }
        if (d != defaults.cend() && d.key() == key) {
            preset.insert(preset.cend(), d.key(), it.value().toVariant());
            ++d;
            continue;
        }
        // The key is not at d, yet a lookup still finds it if it sorted before d; its value then
        // replaces the default already copied, and that count is taken back.
        const auto known = defaults.constFind(key);
        if (known != defaults.cend()) {
            // Out of order after all: the default put in its place gives way.
            preset.insert(known.key(), it.value().toVariant());
            --added;
        } else if (!dropUnknown) {
            preset.insert(key, it.value().toVariant());
        }
    }
    // Defaults after the last object key complete the preset: with defaults A, B, C and an object
    // holding B and X, A and C come from the defaults, so *completed is 2, and X stays only when
    // dropUnknown is false.
    for (; d != defaults.cend(); ++d) {
        preset.insert(preset.cend(), d.key(), d.value());
        ++added;
    }
    if (completed)
        *completed = added;
    return preset;
}

} // namespace PresetJson
