/*
 * Finds the local user guide page. It tries the installed location first, then the executable's
 * own folder, and returns the first path that is an existing file.
 */
#include "userguide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef VELKORA_GUIDE_FROM_BIN
// The guide folder, relative to the executable's folder and replaceable at build time. cleanPath
// folds the "..", so bin/../share/... becomes share/... beside bin.
#define VELKORA_GUIDE_FROM_BIN "../share/doc/velkora-editor"
#endif

namespace {
const char guideName[] = "user-guide.html";
}

QString installedUserGuidePath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QLatin1String(VELKORA_GUIDE_FROM_BIN) + QLatin1Char('/')
                           + QLatin1String(guideName));
}

QString userGuidePath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(guideName);
    for (const QString &path : {installedUserGuidePath(), beside}) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}
