// Every built-in of the language this runtime provides, installed at once.
#pragma once

namespace ql::script {

// Operators and comparisons, by-reference parameters, user properties and
// lists.
void installLanguage();

}  // namespace ql::script
