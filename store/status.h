// The status byte of the object store, its named codes and its fatal error.
// Invariant: every code the store sets is one of the names below (a check
// of the source tree refuses a bare number under store/), and a code's number
// never changes: callers, scripts and the texts of the codes rely on it.
#pragma once

#include <string>

#include "platform/types.h"

typedef BYTE CDBSTATUS;

// The store's status codes, by meaning. The number is what a caller reads
// in the status byte and what the string manager's group 6 keys its text by
// (the comment is the gist of that text), so a number never changes. 0 is
// success; every routine that fails sets one of the others.
constexpr CDBSTATUS CDBSTATUS_OK = 0;                   // "false alarm": no error
constexpr CDBSTATUS CDBSTATUS_NOT_REBUILT = 1;          // a rebuild left the segment as it was
constexpr CDBSTATUS CDBSTATUS_NO_SUCH_PAGE = 2;         // the page asked for is not in this book
constexpr CDBSTATUS CDBSTATUS_CANNOT_LOAD = 3;          // the file cannot be loaded by this program
constexpr CDBSTATUS CDBSTATUS_BAD_HEADER_OFFSET = 4;    // internal: a bad header offset
constexpr CDBSTATUS CDBSTATUS_BAD_HANDLE = 6;           // internal: a bad object handle
constexpr CDBSTATUS CDBSTATUS_NOT_IN_CONTAINER = 7;     // the object is not part of this container
constexpr CDBSTATUS CDBSTATUS_NEWER_VERSION = 9;        // the book was made by a later version
// An object reference names an object of another type: it shares its
// number (and so its text) with the later-version code.
constexpr CDBSTATUS CDBSTATUS_WRONG_TYPE = CDBSTATUS_NEWER_VERSION;
constexpr CDBSTATUS CDBSTATUS_DISK_FULL = 10;           // not enough disk space
constexpr CDBSTATUS CDBSTATUS_IO_ERROR = 11;            // a file read or write failed
constexpr CDBSTATUS CDBSTATUS_BOOK_FULL = 12;           // the book cannot take more pages
constexpr CDBSTATUS CDBSTATUS_NO_MEMORY = 13;           // not enough memory
constexpr CDBSTATUS CDBSTATUS_NOT_STARTED = 14;         // internal: the book manager is not started
constexpr CDBSTATUS CDBSTATUS_NO_LOCAL_MEMORY = 15;     // not enough local memory
constexpr CDBSTATUS CDBSTATUS_LAYER_FULL = 16;          // the page or background is full
constexpr CDBSTATUS CDBSTATUS_UNTITLED = 17;            // a book without a name cannot be saved
constexpr CDBSTATUS CDBSTATUS_BUFFER_TOO_SMALL = 18;    // internal: the buffer supplied is too small
constexpr CDBSTATUS CDBSTATUS_WRONG_STATE = 19;         // internal: not possible in the client's state
constexpr CDBSTATUS CDBSTATUS_CLIENTS_OPEN = 20;        // internal: the instance still has clients
constexpr CDBSTATUS CDBSTATUS_TOO_MANY_VIEWS = 22;      // internal: a display holds no more views
constexpr CDBSTATUS CDBSTATUS_TOO_MANY_INSTANCES = 23;  // too many instances open
constexpr CDBSTATUS CDBSTATUS_TOO_MANY_CLIENTS = 24;    // too many clients open
constexpr CDBSTATUS CDBSTATUS_BAD_HANDLE_TYPE = 29;     // internal: a handle of the wrong type
constexpr CDBSTATUS CDBSTATUS_OBJECT_IN_USE = 30;       // the object is in use and cannot be deleted
constexpr CDBSTATUS CDBSTATUS_NO_LAYER = 31;           // the page or background a view or viewer names is not there
constexpr CDBSTATUS CDBSTATUS_CANNOT_MAKE_RESOURCE = 33;// a resource (or a system object) cannot be made
constexpr CDBSTATUS CDBSTATUS_READ_ONLY = 34;           // the file can only be read
constexpr CDBSTATUS CDBSTATUS_FILE_EXISTS = 43;         // the file exists already
constexpr CDBSTATUS CDBSTATUS_RESOURCE_IN_USE = 44;     // the resource is in use and cannot be deleted
constexpr CDBSTATUS CDBSTATUS_DISK_FULL_MERGE = 46;     // not enough disk space to merge the books
constexpr CDBSTATUS CDBSTATUS_BAD_VALUE = 54;           // a value or name refused (the text: no such resource)
constexpr CDBSTATUS CDBSTATUS_SEVERAL_SELECTED = 55;    // several objects are selected
constexpr CDBSTATUS CDBSTATUS_OUT_OF_RANGE = 56;        // a number outside the command's limits
constexpr CDBSTATUS CDBSTATUS_NO_THUNK = 57;            // internal: a call-back could not be made
constexpr CDBSTATUS CDBSTATUS_STREAM_SHORT = 60;        // a read past the end of the data
constexpr CDBSTATUS CDBSTATUS_SCRIPT_NOT_WRITTEN = 61;  // the object's script cannot be written
constexpr CDBSTATUS CDBSTATUS_NONE_SELECTED = 62;       // no object is selected
constexpr CDBSTATUS CDBSTATUS_GONE = 66;                // the object, page or book no longer exists
constexpr CDBSTATUS CDBSTATUS_EMPTY_SELECTION = 67;     // the selection is empty
constexpr CDBSTATUS CDBSTATUS_HOTWORDS_FULL = 69;       // the field cannot take more hotwords
constexpr CDBSTATUS CDBSTATUS_CANNOT_MAKE_FONT = 72;    // a font of the book cannot be made
constexpr CDBSTATUS CDBSTATUS_FILE_NOT_FOUND = 73;      // the file is not found
constexpr CDBSTATUS CDBSTATUS_NAME_IN_USE = 77;         // a file of that name is in use
constexpr CDBSTATUS CDBSTATUS_CANCELLED = 78;          // the user stopped the work under way
constexpr CDBSTATUS CDBSTATUS_LAST_PAGE = 83;           // the last page of a book cannot be deleted
constexpr CDBSTATUS CDBSTATUS_CONTAINER_FULL = 87;      // the container cannot take more objects
constexpr CDBSTATUS CDBSTATUS_WORK_FILE_NAME = 101;     // the file is in use as a work file
constexpr CDBSTATUS CDBSTATUS_NO_WORK_FILE = 102;       // a work file cannot be made
constexpr CDBSTATUS CDBSTATUS_MERGE_WITH_SELF = 105;    // a book cannot be merged with itself
constexpr CDBSTATUS CDBSTATUS_GROUPS_TOO_DEEP = 106;    // groups are nested too deep
constexpr CDBSTATUS CDBSTATUS_TOO_SMALL = 111;          // a new object too small to be made
constexpr CDBSTATUS CDBSTATUS_FIELD_TOO_LONG = 114;     // a field holds at most 32,000 characters
constexpr CDBSTATUS CDBSTATUS_FIELD_TOO_MANY_LINES = 115;// a field holds at most 32,001 lines
constexpr CDBSTATUS CDBSTATUS_DAMAGED = 116;            // the book is damaged, or an internal error
constexpr CDBSTATUS CDBSTATUS_NETWORK_BOOK_BUSY = 119;  // a network book cannot be opened
constexpr CDBSTATUS CDBSTATUS_NO_NETWORK = 120;         // no network book can be reached
constexpr CDBSTATUS CDBSTATUS_SCRIPT_OTHER_VERSION = 121;// the script was compiled by another version
constexpr CDBSTATUS CDBSTATUS_HUGE_FULL = 122;          // the store of large objects is full
constexpr CDBSTATUS CDBSTATUS_PAGE_TOO_BIG = 124;       // not enough memory for a page of that size
constexpr CDBSTATUS CDBSTATUS_SCALING_IGNORED = 126;    // scaling ignored on the printer
constexpr CDBSTATUS CDBSTATUS_NOT_APPLICABLE = 127;     // the property or message does not apply to the object
constexpr CDBSTATUS CDBSTATUS_OLE_DAMAGED = 130;        // the OLE object is damaged or unusable
constexpr CDBSTATUS CDBSTATUS_RESOURCE_ALREADY_THERE = 132;// the resource is in the book already
constexpr CDBSTATUS CDBSTATUS_CANNOT_IMPORT = 134;      // the resource cannot be imported
constexpr CDBSTATUS CDBSTATUS_NO_FILTER = 135;          // no import filter for the resource kind
constexpr CDBSTATUS CDBSTATUS_OLE_BUSY = 136;           // the OLE object's program is busy
constexpr CDBSTATUS CDBSTATUS_OLE_STATIC = 137;         // the OLE object is static
constexpr CDBSTATUS CDBSTATUS_OLE_CANNOT_CREATE = 139;  // the OLE program cannot make a new object
constexpr CDBSTATUS CDBSTATUS_OLE_CANNOT_EDIT = 140;    // the OLE program cannot edit the object
constexpr CDBSTATUS CDBSTATUS_OLE_NO_SERVER = 141;      // no server can run the OLE program
constexpr CDBSTATUS CDBSTATUS_OLE_ENDED = 142;          // the OLE program ended unexpectedly
constexpr CDBSTATUS CDBSTATUS_OLE_UPDATE_FAILED = 143;  // the OLE object's update failed
constexpr CDBSTATUS CDBSTATUS_OLE_CANNOT_OPEN = 144;    // the OLE program cannot open its document
constexpr CDBSTATUS CDBSTATUS_OLE_COMMUNICATION = 145;  // talking to the OLE program failed
constexpr CDBSTATUS CDBSTATUS_OLE_NETWORK = 146;        // the linked document is on an unreachable network
constexpr CDBSTATUS CDBSTATUS_OLE_CANNOT_SHOW = 147;    // the OLE program cannot show itself
constexpr CDBSTATUS CDBSTATUS_OLE_CANNOT_ACT = 148;     // the OLE program cannot do the action
constexpr CDBSTATUS CDBSTATUS_OLE_RENAME_REFUSED = 149; // the OLE program refused the new name
constexpr CDBSTATUS CDBSTATUS_OLE_NO_PICTURE = 150;     // the OLE program gives no picture
constexpr CDBSTATUS CDBSTATUS_OLE_PICTURE_FAILED = 151; // the OLE object's picture could not be had
constexpr CDBSTATUS CDBSTATUS_OLE_EMPTY = 155;          // the OLE object is empty
constexpr CDBSTATUS CDBSTATUS_BAD_RESOURCE_REF = 157;   // a resource reference that is not valid
constexpr CDBSTATUS CDBSTATUS_NOT_SAME_CONTAINER = 163; // the selected objects are not all in one container
constexpr CDBSTATUS CDBSTATUS_OLE_NOT_REGISTERED = 181; // no program is registered for the OLE kind
constexpr CDBSTATUS CDBSTATUS_NO_CONVERTER = 182;       // the converter of older books is not there
constexpr CDBSTATUS CDBSTATUS_NO_MAIL = 189;            // electronic mail is not handled
constexpr CDBSTATUS CDBSTATUS_NO_EDITOR = 191;          // no editor is set for the resource kind
constexpr CDBSTATUS CDBSTATUS_CANNOT_START_EDITOR = 192;// the resource's editor cannot be started
constexpr CDBSTATUS CDBSTATUS_FILTER_FAILED = 202;      // a resource filter failed (its error code 1)
constexpr CDBSTATUS CDBSTATUS_NULL_CLIENT = 203;        // internal: a client handle of 0
constexpr CDBSTATUS CDBSTATUS_CANNOT_LOAD_VERSION = 237; // the file's version cannot be loaded
constexpr CDBSTATUS CDBSTATUS_BUSY = 255;               // the book (or store) is locked by another user: try again
// The reader's shell gives two numbers a meaning of its own once it has shown
// a status to the user: Retry chosen in the status box, and a failure the user
// has been told of (which shares its number with the busy code).
constexpr CDBSTATUS CDBSTATUS_RETRY = 254;
constexpr CDBSTATUS CDBSTATUS_SHOWN = CDBSTATUS_BUSY;

extern "C" {
// Records a status code of the object-file routines. Only the codes those
// routines can report are accepted; any other is an internal inconsistency.
void OBJSETERROR(BYTE code, CDBSTATUS* status);
// Shows the fatal error of an internal inconsistency and ends the program.
// Callers go through CDBFATALHERE, which names their own file and line.
[[noreturn]] void CDBFATALERROR(LPCSTR file, int line);
}

// The one way to report an internal inconsistency: the fatal error names the
// reporter's source file (without its folders) and line.
#define CDBFATALHERE() CDBFATALERROR(__FILE_NAME__, __LINE__)

namespace ql::store {
// The text the fatal error shows for a reporter's file and line.
std::string fatalErrorText(const char* file, int line);
// Where the fatal error's text goes before the program ends. The default shows
// the message box and ends the program; a test installs a hook that throws.
using FatalHook = void (*)(const std::string& text, const char* file, int line);
FatalHook setFatalHook(FatalHook hook);
// True when OBJSETERROR accepts the code.
bool isObjectFileStatus(BYTE code);
}  // namespace ql::store
