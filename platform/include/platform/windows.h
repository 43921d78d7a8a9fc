// The Windows 3.1 interface of the platform layer, all in one include.
#pragma once

#include "platform/types.h"
#include "platform/kernel.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/commdlg.h"
