#pragma once

#include <QString>
#include <QStringList>

#include <array>

// A response curve: entry i is the output for input i, both 0 to 127.
using curveTable = std::array<unsigned char, 128>;

namespace CurveTables {

// The six curves the device holds fixed, named by their menu texts.
const curveTable &linear();
const curveTable &logarithmic();
const curveTable &sine();
const curveTable &cosine();
const curveTable &exponential();
const curveTable &invert();

// The eight menu texts, the six fixed curves first, then "Custom 1" and "Custom 2".
QStringList names();

} // namespace CurveTables
