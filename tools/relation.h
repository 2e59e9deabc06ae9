#pragma once

#include <QString>

#include <cstdint>

// Index of the last verdict computed; kept for the whole run, across openings
// of the relationship window.
extern std::int32_t RelationIndex;

// The stroke-count relationship test, apart from its window.
namespace relation {

inline constexpr int verdictCount = 26;

// |a - b| of the two typed numbers, cut to a signed 32-bit index the way every
// handler turns a real into an integer.
std::int32_t verdictIndex(const QString &mine, const QString &theirs);

// The verdict for an index, or a null string for an index without one.
QString verdictText(std::int32_t index);

} // namespace relation
