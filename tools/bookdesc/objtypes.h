// The object types of descriptions: each type word with its store type and
// the keys of that type that are not property words (a picture's `image`;
// fields add `text`, `rtf` and `hotwords` here), each with the routine that
// applies it to a new object.
//
// The builder's state that those routines use is BuildContext.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/types.h"
#include "tools/bookdesc/bookclient.h"
#include "store/objfile.h"
#include "tools/bookdesc/propconv.h"

namespace ql::bookdesc {

using Json = nlohmann::ordered_json;

// A fault of the description: the JSON path of the part and the message.
struct BuildFault {
  std::string path;
  std::string message;
};
[[noreturn]] void fault(const std::string& path, const std::string& message);

// "a.b", "a[3]": the paths of members and items.
std::string keyPath(const std::string& path, const std::string& key);
std::string itemPath(const std::string& path, size_t index);
// The text of a JSON string, number or boolean (system text); a fault for
// anything else.
std::string textOf(const Json& value, const std::string& path);

struct BuildContext {
  ValueSession values;
  BookClient client;
  WORD entry = 0;  // the book entry
  HOBJFILE file = 0;
  std::string baseDir;
  // Bitmap resources made by this build, by the canonical path of their file.
  std::map<std::string, WORD> bitmapsByFile;
  // The stored number (number + 1) of the bitmap made from a file (relative
  // to the description), made when it is first named.
  WORD bitmapOf(const std::string& source, const std::string& name, const std::string& path);
};

// Compiles a script text and keeps it as the object's script (nothing for an
// empty text); a fault with the line and column when it does not compile.
void storeScript(void* object, const Json& value, const std::string& path);

using KeyRoutine = void (*)(BuildContext& ctx, void* object, const Json& value, const std::string& path);

// An OLE object's `ole` key (tools/bookdesc/oleobj.cpp), and its description:
// the object's files written as STEM.bin, STEM.bmp or STEM.wmf in filesDir;
// false for a damaged record.
void applyOle(BuildContext& ctx, void* object, const Json& value, const std::string& path);
bool describeOle(void* object, const std::string& filesDir, const std::string& stem, Json& out);

struct TypeKey {
  const char* key;
  KeyRoutine apply;
};

struct ObjectType {
  const char* word;  // the language's type word
  WORD type;         // the store's object type
  const TypeKey* keys = nullptr;
  size_t keyCount = 0;
  bool members = false;  // takes `objects`
  bool onLayer = true;   // false: only inside another object (hotwords)
};

// The type of a word (without regard to case), or null.
const ObjectType* objectTypeOf(const std::string& word);
const ObjectType* objectTypeOf(WORD type);
// The key routine of a type, or null when the key is not one of its own.
KeyRoutine typeKey(const ObjectType& t, const std::string& key);

// The resource kinds a description can make from files, with the extension
// of the files that describing writes.
struct ResourceKind {
  const char* word;
  WORD kind;
  const char* extension;
};
const ResourceKind* resourceKinds(size_t* count);
const ResourceKind* resourceKindOf(const std::string& word);

}  // namespace ql::bookdesc
