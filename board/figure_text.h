// The one text form of a figure in every format of tallystats and the history: the shortest
// decimal that reads back as the same 32-bit float, so that a parser gets
// the file's value and a person reads 3 and 0.25, not 17 digits of noise.
// Below 1E+16 in magnitude it is plain decimal, however many zeros a tiny
// value needs; from there on, digits and a decimal exponent ("1e+16",
// "3.4028235e+38"). -0 is written "0"; negative values keep their sign.
// Infinities and NaNs never come from a statistics file (the load raises
// "Overflow", and no text reads as a NaN), and are not written.
#pragma once

#include <string>

namespace board {

std::string figureText(float value);

}  // namespace board
