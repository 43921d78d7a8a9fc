// The store client of the builder and the describer is the session's book
// client (session/book.h): a new book or one opened from a file, closed again
// without saving when it goes.
#pragma once

#include "session/book.h"

namespace ql::bookdesc {

using BookClient = ql::session::BookClient;

}  // namespace ql::bookdesc
