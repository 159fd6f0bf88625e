#pragma once

namespace VelkoraForms {

// Registers the form's pictures and style sheets; a static library's resources are not
// registered on their own. Safe to call more than once.
void initResources();

// The form names the fonts of the platform it was drawn on ("Arial", "Droid Sans",
// "Open Sans"); map them to the metric-compatible free fonts the editor installs.
void installFontSubstitutions();

} // namespace VelkoraForms
