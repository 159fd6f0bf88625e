#pragma once

#include <QString>

// The user guide the editor ships as a local page: beside the executable in a build tree, under
// the documentation folder once installed. Empty when neither holds it.
QString userGuidePath();
// Where the install step puts the guide, for the message that says it is missing.
QString installedUserGuidePath();
