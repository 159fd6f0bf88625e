#pragma once

#include <QString>

// A small file system of a test's own, on which writes fail as on a full disk (ENOSPC): a
// tmpfs mounted in a mount namespace private to the test process, gone when the process ends.
// No mount is seen outside the process, and none is left behind by a crash.
namespace SmallDisk {

// Call first thing in main(), before any thread starts. False, with the reason, where the
// system gives a process no mount namespace of its own.
bool enterPrivateMounts(QString *why);
// Whether enterPrivateMounts succeeded, and why not.
bool available(QString *why = nullptr);

// Mounts a tmpfs of about `bytes` on the folder (made if missing).
bool mount(const QString &folder, qint64 bytes, QString *why);
void unmount(const QString &folder);
// Bytes a file on the folder's file system may still take.
qint64 freeBytes(const QString &folder);

} // namespace SmallDisk
