// The password prompt of protected books. A book is protected when its
// third book text (property 0x4051, selector 3) holds a password form
// (script/passhash.h): the password itself is never kept, in the book or
// anywhere else. Any other text there protects nothing.
//
// Unlocking: the passwords of `syspasswords` are tried first; then the user
// is asked (the ask dialog with hidden typing). A book unlocked once stays
// unlocked for the run, by its path and form (a new password asks again).
// The book of the main window is the shell's to check when it goes to it;
// the shell says which that is through the main-book test.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"
#include "store/dispatch.h"
#include "store/propids.h"
#include "values/value.h"

namespace ql::script {

constexpr WORD kBookPasswordSlot = 3;
constexpr WORD kIdWrongPassword = 4003;  // "Ce mot de passe est incorrect."
constexpr WORD kIdPasswordPrompt = 4004;

enum class PasswordAnswer { Accepted, Wrong, Cancelled };

// The password form the book of `bookRef` holds, or "" when it holds none.
std::string bookPasswordForm(DWORD bookRef);
// Protects the book with `password` (the empty text takes the protection
// away); the book is marked changed. False with the store's status.
bool setBookPassword(CDBSTATUS* st, DWORD bookRef, std::string_view password);

// Asks for the password of `form`: `syspasswords` first, then the dialog
// naming `bookName`. Never remembers anything.
PasswordAnswer askPassword(const std::string& form, const std::string& bookName);
// Accepted at once when the book is unprotected or already unlocked; else
// asks, and remembers the book unlocked when accepted.
PasswordAnswer unlockBook(DWORD bookRef);
// True when `a` lets the book be used; else raises the refusal's error on
// `ctx`: 2/4003 for a wrong password, class 1 (the user chose) when the
// prompt was cancelled.
bool raiseForAnswer(PLCONTEXT* ctx, PasswordAnswer a);
// Forgets every unlocked book (a new start, tests).
void forgetUnlockedBooks();
// Book references made from object texts pass the same check (installed
// with the language).
void installBookPasswordCheck();

// The shell's test of "this is the main window's book"; null: none is.
using MainBookTest = bool (*)(DWORD bookRef);
MainBookTest setMainBookTest(MainBookTest test);

}  // namespace ql::script

extern "C" {
// TRUE when the referenced book may be used: the main window's book, an
// unprotected book, or one whose password is given. A refusal releases the
// reference and raises the error: 2/4003 for a wrong password, class 1 (the
// user chose) when the prompt is cancelled.
BOOL PLBOOKREFCHECK(PLCONTEXT* ctx, DWORD ref);
}
