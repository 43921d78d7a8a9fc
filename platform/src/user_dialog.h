// Dialog templates as the dialog manager reads them (platform/dlgtemplate.h).
#pragma once

#include "platform/dlgtemplate.h"
