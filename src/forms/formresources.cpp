#include "formresources.h"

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

void installFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    QFont::insertSubstitutions(QStringLiteral("Droid Sans"),
                               {QStringLiteral("Noto Sans"), QStringLiteral("Open Sans")});
    QFont::insertSubstitutions(QStringLiteral("Open Sans"), {QStringLiteral("Noto Sans")});
}

} // namespace VelkoraForms
