// Plane geometry for drawn shapes and hit testing.
//
// Angles are integers in 1/128 of a degree (a full turn is 46,080), 0 along
// the positive x axis and growing counterclockwise on a screen whose y axis
// points down. Coordinates are 16-bit signed in the caller's unit. The work
// is done in double precision; every conversion back to an integer truncates
// toward zero.
#pragma once

#include "platform/types.h"

extern "C" {

// Angle of the vector (dx, dy) in 1/128 degree, 0 to 46,079.
DWORD GDIATAN2(SHORT dy, SHORT dx);

// The point of the ellipse with centre `centre` and radii rx, ry at `angle`.
// Angles of a full turn or more give the point of their remainder.
POINT GDIELLIPSEPOINTFROMANGLE(POINT centre, LONG rx, LONG ry, WORD angle);

// 1 in the low half when (x, y) lies on the segment (x1, y1)-(x2, y2) drawn
// with a pen of `width`, else 0. The high half is 0.
DWORD PTONLINE(SHORT x1, SHORT y1, SHORT x2, SHORT y2, SHORT x, SHORT y, SHORT width);

// Fills points[0..n-1] with the vertices of a regular polygon around
// `centre` whose first vertex is `first`, each following counterclockwise
// on the screen. n of 0 or less (or a null array) writes nothing.
void COMPUTEPOLYPOINTS(POINT centre, POINT first, SHORT n, POINT* points);

// Codes of GDIATOF.
#define GDIATOF_DOUBLE 0    // a number that is not a 16-bit whole number: *value
#define GDIATOF_INTEGER 1   // a whole number from -32768 to 32767: *integer
#define GDIATOF_NONUMBER 2  // no number at the start of the text
#define GDIATOF_BADNUMBER 3 // a number out of range, or followed by other characters
#define GDIATOF_INVALID 4   // the floating-point unit reported an invalid operation

// Reads a number from text (leading and trailing white space allowed).
SHORT GDIATOF(SHORT* integer, double* value, LPCSTR text);

}  // extern "C"
