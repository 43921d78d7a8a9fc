// Books made from JSON descriptions, and descriptions printed from books.
//
// A description names the book's size, properties, script and resources,
// its backgrounds and its pages in order, and on each the objects in drawing
// order (first lowest), each with its type, its properties (the texts a
// script would assign) and its script; groups hold their members. Building
// stops at the first fault with one message that names the JSON path of the
// faulty part (`pages[0].objects[2].fillcolor: ...`) and writes nothing; the
// output file is replaced only when the whole book was built and saved.
// Describing prints a description that builds a book with the same objects,
// properties, scripts and resources.
#pragma once

#include <string>

namespace ql::bookdesc {

// Builds the book described by `json` into `outPath`. Files named by the
// description (images, resources) are relative to `baseDir`. False with the
// message in `error`; then `outPath` is as it was.
bool buildBook(const std::string& json, const std::string& baseDir, const std::string& outPath,
               std::string* error);
// The same with the description read from a file (its folder is the base).
bool buildBookFile(const std::string& descPath, const std::string& outPath, std::string* error);

// Prints a description of the book at `bookPath` into `json`. The bitmaps the
// book holds are written as BMP files into `filesDir`, which the description
// names relative to itself, so it must be written into that folder. Notes
// for the reader of the description (what it cannot give) go to `notes`.
bool describeBook(const std::string& bookPath, const std::string& filesDir, std::string* json, std::string* notes,
                  std::string* error);

}  // namespace ql::bookdesc
