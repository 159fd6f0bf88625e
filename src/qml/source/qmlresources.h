#pragma once

namespace VelkoraQml {

// Registers the curve-table scene "qrc:/qml/source/TableEditor.qml"; a static library's
// resources are not registered on their own. Safe to call more than once.
void initResources();

} // namespace VelkoraQml
