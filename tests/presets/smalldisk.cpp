/*
 * Gives a test process a mount namespace of its own, then mounts size-limited tmpfs folders in it
 * so that writes can run out of space. enterPrivateMounts must run first and keeps its outcome in
 * the two globals below, which available reports. mount, unmount and freeBytes act in whatever
 * namespace the process is in, so their mounts stay private only after enterPrivateMounts has
 * succeeded.
 */
#include "smalldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Reason enterPrivateMounts failed; empty while no step has failed.
QString failure;
bool entered = false;

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// True only when the file opened and every byte of the text was written.
bool writeProc(const char *path, const QByteArray &text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

namespace SmallDisk {

// Root needs only a new mount namespace. Any other user also needs a user namespace, in which it
// becomes id 0 and may mount. For uid 1000 the map written is "0 1000 1": id 0 inside is id 1000
// outside, one id long. setgroups is denied before gid_map is written, and the || chain stops at
// the first write that fails.
bool enterPrivateMounts(QString *why)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            failure = systemError("unshare(CLONE_NEWNS)");
    } else if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        failure = systemError("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    } else if (!writeProc("/proc/self/setgroups", "deny")
               || !writeProc("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
               || !writeProc("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1")) {
        failure = QStringLiteral("the user namespace's id maps could not be written");
    }
    // Mounts made here must not travel back to the mounts they were copied from.
    if (failure.isEmpty() && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        failure = systemError("making the mounts private");
    // Success means no step above set a failure.
    entered = failure.isEmpty();
    if (why)
        *why = failure;
    return entered;
}

bool available(QString *why)
{
    if (why)
        *why = entered ? QString() : failure;
    return entered;
}

// For 65536 bytes the options are "size=65536,mode=0700". On failure, why gets errno's text.
bool mount(const QString &folder, qint64 bytes, QString *why)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        == 0)
        return true;
    if (why)
        *why = systemError("mounting a tmpfs");
    return false;
}

// MNT_DETACH takes the mount away at once, even while files on it are still open.
void unmount(const QString &folder)
{
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

// Space an unprivileged writer may still use: available blocks times fragment size, so 16 blocks
// of 4096 bytes give 65536. Returns -1 when statvfs fails.
qint64 freeBytes(const QString &folder)
{
    struct statvfs info;
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace SmallDisk
