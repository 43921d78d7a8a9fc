// Every built-in of the language this runtime provides, installed at once.
#pragma once

namespace ql::script {

// Operators and comparisons, by-reference parameters, user properties,
// lists, arrays, execute and evaluate, and system properties.
void installLanguage();

}  // namespace ql::script
