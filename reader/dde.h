// DDE conversations, in both roles. Every conversation is one hidden child
// window of the class VorlanDDEClass; its record says whether it is a
// client or a server, its state, its partner and the transaction in
// progress. Only CF_TEXT data is exchanged.
//
// Client transactions (execute, request, poke) wait for their answer in a
// local message loop and answer a result word: 0 success, kDdeNoServer,
// kDdeNoMemory, kDdeLost, or the partner's acknowledgement status with its
// positive bit inverted (any value with bit 15 set is a refusal). A client
// conversation is kept idle for reuse after its transaction; idle ones end
// at the next idle pass of the reader's loop unless kept.
//
// A server conversation hands execute, request and poke to the handlers it
// was accepted with; each handler replies once, at once or later. Messages
// that arrive while a handler runs wait in arrival order.
#pragma once

#include <functional>
#include <string>

#include "platform/types.h"
#include "platform/user.h"
#include "values/value.h"

namespace ql::reader {

// Client result words.
constexpr WORD kDdeOk = 0, kDdeWaiting = 0x3F00, kDdeNoServer = 0x1000, kDdeNoMemory = 0x2000,
               kDdeLost = 0x0800;
// Acknowledgement status bits.
constexpr WORD kDdeAckPositive = 0x8000, kDdeAckBusy = 0x4000, kDdeAckReturnCode = 0x00FF;
// The refusal bit of a client result (the inverted positive bit).
constexpr WORD kDdeRefused = 0x8000;

// The data header of WM_DDE_DATA and WM_DDE_POKE blocks: a flag word and
// the clipboard format, then the data.
constexpr WORD kDdeFlagResponse = 0x1000, kDdeFlagRelease = 0x2000, kDdeFlagAckReq = 0x8000;
constexpr size_t kDdeHeaderBytes = 4;

// Server handlers. Each calls its reply once; a status is 0 for success,
// kDdeRefused for a refusal (with kDdeAckBusy and a return code if wanted).
using DdeReply = std::function<void(WORD status)>;
using DdeTextReply = std::function<void(const char* text, WORD status)>;
struct DdeHandlers {
  std::function<void(const std::string& commands, const DdeReply& reply)> execute;
  std::function<void(const std::string& item, const DdeTextReply& reply)> request;
  std::function<void(const std::string& item, const std::string& data, const DdeReply& reply)> poke;
};

// The conversation window class; registered once.
bool registerDdeClass(HINSTANCE instance);

// Conversation windows of a parent (both roles), for tests.
size_t ddeConversationCount(HWND parent);
// Set when a client conversation was left idle; DDETERMINATE clears it.
bool ddeIdleConversations();

// The reader as a server: answers WM_DDE_INITIATE sent to the main window
// for the application "Quillon" and the topics "System" and the current
// book's name (either may be left empty by the client). Execute runs the
// commands, request evaluates the item as an expression and answers its
// text, poke puts the data into the item (a container).
void ddeServeInitiate(HWND mainWindow, HWND client, LPARAM atoms);

// The defaults of RemoteCommand, RemoteGet and RemoteSet when no script
// takes them; false for any other message.
bool ddeRunDefault(PLCONTEXT* ctx, WORD number, WORD count, const VALUE* args);

// Installs the script commands of conversations with other programs.
void installRemoteCommands();

}  // namespace ql::reader

extern "C" {

WORD DDEEXECUTE(HWND parent, LPCSTR application, LPCSTR topic, LPCSTR commands);
// On success *output receives a new local block with the text; the caller frees it.
WORD DDEREQUEST(HWND parent, LPCSTR application, LPCSTR topic, LPCSTR item, HLOCAL* output);
WORD DDEPOKE(HWND parent, LPCSTR application, LPCSTR topic, LPCSTR item, LPCSTR text);
void DDETERMINATE(HWND parent, LPCSTR application, LPCSTR topic, BOOL all);
void DDEKEEP(HWND parent, LPCSTR application, LPCSTR topic);
// Makes a server conversation for `client` and acknowledges the initiate;
// the result of that send, 0 when the client is gone or an atom cannot be made.
LRESULT DDEACCEPTINITIATE(HWND parent, HWND client, LPCSTR application, LPCSTR topic,
                          const ql::reader::DdeHandlers& handlers);
LRESULT DDEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // extern "C"
