#pragma once

#include <QString>

namespace VelkoraForms {

// A style sheet of the resources, taken as Latin-1 up to its first NUL; a missing one reads
// as empty (the widget keeps the platform's look).
QString readStyleSheet(const QString &path);

// Registers the form's pictures and style sheets; a static library's resources are not
// registered on their own. Safe to call more than once.
void initResources();

// The form names the fonts of the platform it was drawn on ("Arial", "Droid Sans",
// "Open Sans"); map them to the metric-compatible free fonts the editor installs.
void installFontSubstitutions();

} // namespace VelkoraForms
