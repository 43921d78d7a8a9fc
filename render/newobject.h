// Objects made from points on the layer a client works on (see
// newobject.cpp for the rules of the points).
#pragma once

#include "platform/types.h"
#include "store/status.h"

extern "C" {
// A reference (one use) to the new object, or CDBREF_NULL with status 56
// (the type does not take that many points), 111 (too small to be drawn),
// 29 (the client works on no layer) or the creation's status.
DWORD CDBNEWOBJECT(CDBSTATUS* st, WORD client, WORD type, WORD count, const POINT* points, const void* args);
}
