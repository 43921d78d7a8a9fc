// The field messages of editing, undo, the clipboard and search (see
// editmsg.cpp): the field class hands them here.
#pragma once

#include "store/dispatch.h"
#include "text/field.h"

extern "C" {
// TRUE when the message is one of these (its answer in *result).
BOOL FLDEDITMESSAGE(CDBSTATUS* st, WORD number, OBJARG a, OBJARG b, DWORD* result);
}
