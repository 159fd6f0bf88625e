#pragma once

#include "deviceemulator.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <array>
#include <memory>
#include <mutex>

class SysExEncDecode;

// The device's preset memory on the emulator: four slots (0 to 3) and the
// edit buffer (99). A valid 601-byte preset message is stored in the slot it
// names; the 25-byte preset request is answered with that slot's 593-byte
// dump. A preset message or request that is malformed (length, header line,
// CRC, checksum, slot) is refused with a reason and changes nothing, as the
// device ignores it. It also counts Active Sensing and other short messages.
// Everything runs on the emulator's receive thread, under its own lock.
class EmulatorPresets
{
public:
    static constexpr int editBufferSlot = 99;
    static constexpr int presetMessageSize = 601;
    static constexpr int presetRequestSize = 25;
    static constexpr int presetDumpSize = 593;
    static constexpr int parameterBytes = 506;

    struct Event
    {
        qint64 atMs;
        QString what; // "stored", "answered", "held" or "refused: <reason>"
        int slot;     // -1 where the message named none
    };

    // Gives the emulator this behaviour; the memory lives as long as either holds it.
    static std::shared_ptr<EmulatorPresets> install(DeviceEmulator *emulator);

    static bool isSlot(int slot);
    // The 25-byte request the editor sends for a slot.
    static QByteArray presetRequest(int slot);
    // Why a message of the preset kind is malformed; empty when it is valid.
    static QString presetMessageFault(const QByteArray &message);
    static QString presetRequestFault(const QByteArray &message);

    ~EmulatorPresets();

    // The 506 parameter bytes a slot holds, or a preset put there (encoded
    // as the editor encodes it).
    QByteArray parameters(int slot) const;
    void setParameters(int slot, const QByteArray &bytes);
    void setPreset(int slot, const QVariantMap &preset);
    // The dump the device answers for the slot, and its parameters decoded
    // as the editor decodes them.
    QByteArray dump(int slot) const;
    QVariantMap decoded(int slot) const;

    QList<Event> events() const;
    int stored(int slot) const;
    int refused() const;
    int activeSensing() const;
    QList<qint64> activeSensingTimes() const;
    // Short messages other than Active Sensing, in arrival order.
    QList<QByteArray> shortMessages() const;
    void clearCounts();

    // A device that answers late: while held, each request is logged "held" and its dump kept
    // (as the slot holds it then) instead of sent; takeHeldAnswers hands them out, in order, for
    // the caller to send when the late answer should come.
    void holdAnswers(bool hold);
    QList<QByteArray> takeHeldAnswers();

private:
    EmulatorPresets();
    QList<QByteArray> receive(const QByteArray &bytes);
    static int slotIndex(int slot);
    QByteArray dumpLocked(int slot) const;
    QList<QByteArray> holdAnswer(qint64 now, int slot);

    mutable std::mutex lock;
    std::unique_ptr<SysExEncDecode> codec; // its CRC and packing, used under `lock`
    QElapsedTimer clock;
    std::array<QByteArray, 5> memory;
    QList<Event> log;
    QList<qint64> senseTimes;
    QList<QByteArray> shorts;
    bool answersHeld = false;
    QList<QByteArray> heldAnswers;
};
