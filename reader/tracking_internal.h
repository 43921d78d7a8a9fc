// What the parts of the tracking share: the state handlers, the program-wide
// state of the message in progress, and small helpers over references.
#pragma once

#include "reader/tracking.h"

namespace ql::reader::track {

// The state handler of the window's current state.
DWORD runState(TRACKWINDOW* w, UINT message, WPARAM wParam, LPARAM lParam);
// Message 0x401: the window's tracking starts, idle.
void initTracking(TRACKWINDOW* w);
// The press or drag in progress ends without its closing messages.
void dropPress(TRACKWINDOW* w);

// The status byte of the message in progress; cancel() stores 255 there.
void cancel();
bool cancelled();

// The window whose object had the pointer last (for MouseLeave).
TRACKWINDOW*& lastPointerWindow();

// Sends a mouse message to an object (the page when `object` is none),
// with what the hit test told of it; FALSE when the sequence is cancelled.
BOOL sendMouse(TRACKWINDOW* w, POINT page, WORD message, const TRACKHIT& object);
// A script message with arguments of the caller's to an object or the page.
BOOL sendScript(TRACKWINDOW* w, DWORD target, WORD message, WORD count, const VALUE* args, VALUE* result);

// Drops a reference held in a field and sets it to none.
void release(DWORD& ref);
void release(TRACKHIT& hit);
bool sameObject(DWORD a, DWORD b);

// Point and keys of a mouse message.
POINT clientPoint(LPARAM lParam);
bool isButtonDown(UINT message);
bool isLeft(UINT message);
bool isDoubleClick(UINT message);

// Releases the capture when this window holds it.
void releaseCapture(TRACKWINDOW* w);

// The time now.
DWORD now();

// The press's own timer on the client window: ticks every kTickMs while a
// press or drag lasts and the window asks for them; gone when it ends, so
// that nothing of the press outlives it (a modal box after it waits on
// input alone).
constexpr DWORD kTickMs = 55;
constexpr UINT kTickTimer = 0x7A11;
void startTicks(TRACKWINDOW* w);
void stopTicks(TRACKWINDOW* w);

}  // namespace ql::reader::track
