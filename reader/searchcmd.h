// The search commands of scripts (built-ins 49 and 257) over the Find
// dialog's search of the book's fields.
#pragma once

namespace ql::reader {

void installSearchCommands();

}  // namespace ql::reader
