// The drawing routines the window layer calls.
#pragma once

#include "platform/gdi.h"
#include "platform/surface.h"


#define QL_DT_CENTER DT_CENTER
#define QL_DT_VCENTER DT_VCENTER
#define QL_DT_SINGLELINE DT_SINGLELINE
#define QL_DT_NOPREFIX DT_NOPREFIX
#define QL_TRANSPARENT TRANSPARENT
