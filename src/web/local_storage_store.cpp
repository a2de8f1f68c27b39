/*
 * Keeps files as entries of the browser's localStorage, reached through small JavaScript
 * functions, or in a map in memory once the storage has been refused. Only seeding makes that
 * switch, and it is not undone; so SeedWhenAbsent should run before the first Read or Replace,
 * which report a refusal as a Failure instead of changing over. Both places use the same entry
 * names, but nothing is copied from one to the other.
 */
#include "web/local_storage_store.h"

#include <emscripten.h>

#include <cstdlib>
#include <optional>

#include "display/failure.h"

namespace glimpt {

namespace {

constexpr const char* kModule = "SHELL";

// Bytes are kept one per character (Latin-1), so any text comes back as it was written.
// Returns the length of the entry, -1 when there is none, -2 when the
// storage refused (its message then waits in Module.glimptStorageError).
EM_JS(int, glimpt_storage_length, (const char* key), {
  try {
    var value = window.localStorage.getItem(UTF8ToString(key));
    // An empty entry has length 0 and counts as present; only null means there is none.
    return value === null ? -1 : value.length;
  } catch (e) {
    Module.glimptStorageError = String(e && e.message ? e.message : e);
    return -2;
  }
});

// Writes exactly length bytes and no terminating zero, so out must have room for the length that
// glimpt_storage_length gave just before.
EM_JS(void, glimpt_storage_copy, (const char* key, char* out, int length), {
  var value = window.localStorage.getItem(UTF8ToString(key)) || "";
  for (var i = 0; i < length; ++i) HEAPU8[out + i] = value.charCodeAt(i) & 255;
});

// The length is passed along, so zero bytes within the text are kept. Returns 0, or -2 when the
// storage refused.
EM_JS(int, glimpt_storage_set, (const char* key, const char* bytes, int length), {
  var text = "";
  for (var i = 0; i < length; ++i) text += String.fromCharCode(HEAPU8[bytes + i]);
  try {
    window.localStorage.setItem(UTF8ToString(key), text);
    return 0;
  } catch (e) {
    Module.glimptStorageError = String(e && e.message ? e.message : e);
    return -2;
  }
});

// The message of the last refusal, malloc'd.
EM_JS(char*, glimpt_storage_error, (), {
  var text = Module.glimptStorageError || "the browser's storage is not available";
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// Call it straight after a refused call, since the next refusal overwrites the message. The text
// is copied before its buffer is freed.
std::string TakeStorageError() {
  char* text = glimpt_storage_error();
  std::string message = text;
  std::free(text);
  return message;
}

}  // namespace

std::string LocalStorageFileStore::EntryName(const std::filesystem::path& file) {
  return "glimpt10/" + file.generic_string();
}

void LocalStorageFileStore::LoseStorage(const std::string& why) {
  persistent_ = false;
  storage_problem_ = why;
}

bool LocalStorageFileStore::SeedWhenAbsent(const std::filesystem::path& file, std::string_view text) {
  const std::string key = EntryName(file);
  if (persistent_) {
    const int length = glimpt_storage_length(key.c_str());
    if (length >= 0) return false;
    // Reading may work where writing is refused, so a failed write also leads to memory, as a
    // length of -2 does. The text is then seeded there below.
    if (length == -1 && glimpt_storage_set(key.c_str(), text.data(), static_cast<int>(text.size())) == 0) return true;
    LoseStorage(TakeStorageError());
  }
  if (memory_.count(key)) return false;
  memory_[key] = std::string(text);
  return true;
}

std::string LocalStorageFileStore::Read(const std::filesystem::path& file) {
  const std::string key = EntryName(file);
  if (persistent_) {
    const int length = glimpt_storage_length(key.c_str());
    if (length == -1) throw Failure(kFileNotFound, kModule);
    if (length == -2) throw Failure(TakeStorageError(), kModule);
    // Sized beforehand, because the copy fills the string's own buffer.
    std::string text(static_cast<size_t>(length), '\0');
    glimpt_storage_copy(key.c_str(), text.data(), length);
    return text;
  }
  const auto found = memory_.find(key);
  if (found == memory_.end()) throw Failure(kFileNotFound, kModule);
  return found->second;
}

void LocalStorageFileStore::Replace(const std::filesystem::path& file, std::string_view text) {
  const std::string key = EntryName(file);
  if (persistent_) {
    // A refusal (storage full) leaves the old entry as it was.
    if (glimpt_storage_set(key.c_str(), text.data(), static_cast<int>(text.size())) != 0) {
      // The store stays persistent here: going over to memory would hide the entries already
      // saved.
      throw Failure(TakeStorageError(), kModule);
    }
    return;
  }
  memory_[key] = std::string(text);
}

}  // namespace glimpt
