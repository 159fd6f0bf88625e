/*
 * Registers the forms resource bundle, reads style sheets out of the resources, and maps font
 * families to substitutes. These are plain setup calls that need no particular order, except that
 * initResources must run before readStyleSheet can find a path inside the bundle.
 */
#include "formresources.h"

#include <QFile>
#include <QFont>

// Q_INIT_RESOURCE must be expanded outside any namespace.
static void initFormsQrc()
{
    Q_INIT_RESOURCE(forms);
}

namespace VelkoraForms {

void initResources()
{
    initFormsQrc();
}

QString readStyleSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    // Text ends at the first NUL byte, so bytes "a{}\0xy" read as "a{}".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes);
}

void installFontSubstitutions()
{
    // Qt tries the substitutes in list order when the named family is not installed.
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    QFont::insertSubstitutions(QStringLiteral("Droid Sans"),
                               {QStringLiteral("Noto Sans"), QStringLiteral("Open Sans")});
    QFont::insertSubstitutions(QStringLiteral("Open Sans"), {QStringLiteral("Noto Sans")});
}

} // namespace VelkoraForms
