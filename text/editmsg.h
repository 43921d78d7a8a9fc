// The field messages of editing, undo, the clipboard and search (see
// editmsg.cpp): the field class hands them here.
#pragma once

#include "store/dispatch.h"
#include "text/field.h"

// The reader's text-style commands: a = a style change kind of
// charformat.h, b = its value; on the focused field's selection (or the
// text typed next), else on the whole field.
enum : WORD { FLDMSG_CHANGESTYLE = 0x30F3 };

extern "C" {
// TRUE when the message is one of these (its answer in *result).
BOOL FLDEDITMESSAGE(CDBSTATUS* st, WORD number, OBJARG a, OBJARG b, DWORD* result);
}
