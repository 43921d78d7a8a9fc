// Shared internals of the path layer, the profile routines and the file table.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/profile.h"
#include "platform/types.h"

namespace ql::platform::dos::detail {

// Host path of a profile file: a bare name lives in the configuration folder
// (matched without regard to case), any other name goes through the path layer.
UINT profilePath(std::string_view name, std::string& host);

// The parsed profile at a host path, from the cache while the file's identity,
// size and time stamp are unchanged. A missing file is an empty document. Null
// when the file exists but cannot be read.
std::shared_ptr<const profile::Document> loadProfile(const std::string& host);
// Writes the document beside the file and renames it over; updates the cache.
bool storeProfile(const std::string& host, const profile::Document& doc);
void dropProfileCache();

// resolve and qualify that also give the host root of the drive the path
// lies on (empty for a host path), from the same drive-table look-up.
UINT resolveOnRoot(std::string_view dosPath, std::string& hostPath, std::string* dosForm, std::string& root);
UINT qualifyOnRoot(std::string_view dosPath, std::string& dosForm, std::string& root);

// The run of path work under way: 0 outside every PathBatch, else a number
// that differs from every earlier run's.
unsigned pathBatch();
// Makes the run look at the drive map again (a profile was written).
void pathBatchRecheck();

// Creates a folder and its missing parents with the given mode.
bool makeFolders(const std::string& path, unsigned mode);

// Closes every handle of the file table (tests).
void closeAllFiles();

}  // namespace ql::platform::dos::detail
