// Text put into a graphic object (built-in 457): the object's text becomes a
// new text, changed only over the stretch where the two differ, through the
// field's chunk property. The code of `put … into word 2 of field "Title"`
// makes the new text with the chunk routines of text values (chunks.h).
#pragma once

#include <cstddef>
#include <string>

#include "text/chunks.h"

namespace ql::script {

// Where two texts differ: `removed` characters of the old text from `at`
// (from 0) give way to `text`. Equal texts give an empty change at the end.
struct TextChange {
  size_t at = 0, removed = 0;
  std::string text;
};
TextChange textChange(const std::string& before, const std::string& after);
// The chunk property's block that makes the change in a text of `length`
// characters, with `text` the change's own text.
FLDCHUNKARG changeArg(const TextChange& change, size_t length, char* text);

// Installs built-in 457.
void installObjectTextPut();

}  // namespace ql::script
