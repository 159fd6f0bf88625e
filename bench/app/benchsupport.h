#pragma once

// What every benchmark of the main window needs: a home of its own (the user's library and
// settings are never touched), offscreen windows and the form's resources.

#include "formresources.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace BenchSupport {

// Before the application object: where the editor keeps its files, and how it draws.
inline void isolateHome(const QTemporaryDir &dir)
{
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QLatin1String("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QLatin1String("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After it: the settings in that home, and the form's resources.
inline void setUpApplication(const QTemporaryDir &dir)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Zembra Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Velkora Editor"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QLatin1String("/config"));
    VelkoraForms::initResources();
}

} // namespace BenchSupport
