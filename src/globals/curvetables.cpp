/*
 * Builds the device's response curves as function-local statics, so each table is made once on its
 * first call and then shared by const reference. Linear, invert and cosine are computed through
 * build; the other three are literal tables. Cosine reads sine while it builds, so its first call
 * also creates sine.
 */
#include "curvetables.h"

namespace CurveTables {

namespace {

// Fills the 128 entries with entry(i) for i from 0 to 127; with the invert lambda, entry 0 gives
// 127 and entry 127 gives 0.
curveTable build(unsigned char (*entry)(int))
{
    curveTable table{};
    for (int i = 0; i < 128; ++i)
        table[size_t(i)] = entry(i);
    return table;
}

} // namespace

const curveTable &linear()
{
    // The C++ language makes the first-call initialization of a local static thread-safe, so
    // concurrent first calls still build the table once.
    static const curveTable t = build([](int i) { return (unsigned char)i; });
    return t;
}

const curveTable &invert()
{
    static const curveTable t = build([](int i) { return (unsigned char)(127 - i); });
    return t;
}

// The three shaped curves are the device's own data, not formulas.
const curveTable &exponential()
{
    // A std::array brace list fills entries in index order; the list holds 16 rows of 8, giving
    // exactly 128 values.
    static const curveTable t = {
        0,   3,   7,   10,  13,  16,  19,  22,  24,  27,  29,  32,  34,  36,  38,  40,
        42,  43,  45,  47,  49,  50,  52,  53,  55,  56,  58,  59,  60,  62,  63,  64,
        65,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  81,  81,
        82,  83,  84,  85,  85,  86,  87,  88,  89,  89,  90,  91,  92,  92,  93,  94,
        95,  95,  96,  97,  97,  98,  99,  99,  100, 101, 101, 102, 103, 103, 104, 104,
        105, 106, 106, 107, 107, 108, 108, 109, 110, 110, 111, 111, 112, 112, 113, 113,
        114, 114, 115, 115, 116, 116, 117, 117, 118, 118, 119, 119, 119, 120, 120, 121,
        121, 122, 122, 123, 123, 123, 124, 124, 125, 125, 125, 126, 126, 127, 127, 127};
    return t;
}

const curveTable &logarithmic()
{
    static const curveTable t = {
        0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   1,   1,   1,
        2,  2,   2,   2,   3,   3,   3,   4,   4,   4,   5,   5,   6,   6,   7,   7,
        8,  8,   9,   9,   10,  10,  11,  12,  12,  13,  13,  14,  15,  16,  16,  17,
        18, 19,  19,  20,  21,  22,  23,  24,  24,  25,  26,  27,  28,  29,  30,  31,
        32, 33,  34,  35,  36,  37,  38,  40,  41,  42,  43,  44,  45,  47,  48,  49,
        50, 52,  53,  54,  55,  57,  58,  60,  61,  62,  64,  65,  67,  68,  70,  71,
        73, 74,  76,  77,  79,  80,  82,  84,  85,  87,  89,  90,  92,  94,  96,  97,
        99, 101, 103, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 125, 127};
    return t;
}

const curveTable &sine()
{
    static const curveTable t = {
        0,   0,   0,   0,   0,   0,   0,   0,   1,   1,   1,   2,   2,   3,   3,   4,
        4,   5,   6,   6,   7,   8,   9,   10,  10,  11,  12,  13,  14,  15,  16,  17,
        19,  20,  21,  22,  23,  24,  26,  27,  28,  30,  31,  32,  34,  35,  37,  38,
        40,  41,  43,  44,  46,  47,  49,  50,  52,  53,  55,  56,  58,  60,  61,  63,
        64,  66,  67,  69,  71,  72,  74,  75,  77,  78,  80,  81,  83,  84,  86,  87,
        89,  90,  92,  93,  95,  96,  97,  99,  100, 101, 103, 104, 105, 106, 107, 108,
        110, 111, 112, 113, 114, 115, 116, 117, 117, 118, 119, 120, 121, 121, 122, 123,
        123, 124, 124, 125, 125, 126, 126, 126, 127, 127, 127, 127, 127, 127, 127, 127};
    return t;
}

const curveTable &cosine()
{
    // Mirrors sine vertically: sine's entry 0 is 0, so cosine's entry 0 is 127, and sine's last
    // entry is 127, so cosine's last entry is 0.
    static const curveTable t = build([](int i) { return (unsigned char)(127 - sine()[size_t(i)]); });
    return t;
}

QStringList names()
{
    // TableInterface pairs the first six texts by index with its array of fixed curves, so this
    // order must match that array.
    return {QStringLiteral("Linear"),      QStringLiteral("Logarithmic"), QStringLiteral("Sine"),
            QStringLiteral("Cosine"),      QStringLiteral("Exponential"), QStringLiteral("Invert"),
            QStringLiteral("Custom 1"),    QStringLiteral("Custom 2")};
}

} // namespace CurveTables
