/*
 * Defines the curl_ functions under libcurl's own names and passes each call on to the real
 * library, which is opened at run time. Load fills one table of function pointers, Curl() keeps
 * that table for the life of the process, and each forwarder asks CurlLibrary::Open() before it
 * goes through a pointer. When the library or one of the functions is absent, a forwarder answers
 * with a failure value or does nothing.
 */
#include "CurlLibrary.h"

// The names below are the functions themselves, not curl.h's type-checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {
using GenericFunction = void (*)();

// After a failed load some pointers may be set and others null, so a caller has to test Loaded and
// not a single pointer.
struct Functions {
  CURLcode (*GlobalInit)(long) = nullptr;
  void (*GlobalCleanup)() = nullptr;
  CURL* (*EasyInit)() = nullptr;
  void (*EasyCleanup)(CURL*) = nullptr;
  void (*EasyReset)(CURL*) = nullptr;
  CURLcode (*EasySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*EasyPerform)(CURL*) = nullptr;
  CURLcode (*EasyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*EasyStrerror)(CURLcode) = nullptr;
  curl_slist* (*SlistAppend)(curl_slist*, const char*) = nullptr;
  void (*SlistFreeAll)(curl_slist*) = nullptr;
  bool Loaded = false;
  std::string Error;
};

template <class F>
bool Bind(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

Functions Load() {
  Functions f;
  // RTLD_NOW resolves the library's symbols here, so an unresolved one makes the open fail instead
  // of a later call. RTLD_LOCAL keeps its names out of the global scope, where the forwarders
  // below bear the same ones.
  void* library = dlopen(CurlLibrary::kName, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror may return null, which a std::string must not be built from.
    const char* why = dlerror();
    f.Error = why ? why : "cannot be opened";
    return f;
  }
  // The chain stops at the first function that is missing. The handle is not closed afterwards, so
  // the pointers stay valid until the process ends.
  f.Loaded = Bind(library, "curl_global_init", f.GlobalInit) &&
             Bind(library, "curl_global_cleanup", f.GlobalCleanup) &&
             Bind(library, "curl_easy_init", f.EasyInit) &&
             Bind(library, "curl_easy_cleanup", f.EasyCleanup) &&
             Bind(library, "curl_easy_reset", f.EasyReset) &&
             Bind(library, "curl_easy_setopt", f.EasySetopt) &&
             Bind(library, "curl_easy_perform", f.EasyPerform) &&
             Bind(library, "curl_easy_getinfo", f.EasyGetinfo) &&
             Bind(library, "curl_easy_strerror", f.EasyStrerror) &&
             Bind(library, "curl_slist_append", f.SlistAppend) &&
             Bind(library, "curl_slist_free_all", f.SlistFreeAll);
  if (!f.Loaded) f.Error = std::string(CurlLibrary::kName) + " lacks a function the game calls";
  return f;
}

// Loaded once, on first use, from any thread (a function-local static is initialised once).
const Functions& Curl() {
  static const Functions functions = Load();
  return functions;
}
}  // namespace

bool CurlLibrary::Open() { return Curl().Loaded; }

const std::string& CurlLibrary::Error() { return Curl().Error; }

extern "C" {
CURLcode curl_global_init(long flags) {
  return CurlLibrary::Open() ? Curl().GlobalInit(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup() {
  if (CurlLibrary::Open()) Curl().GlobalCleanup();
}

CURL* curl_easy_init() { return CurlLibrary::Open() ? Curl().EasyInit() : nullptr; }

void curl_easy_cleanup(CURL* curl) {
  // A null handle, as a failed curl_easy_init gives, is passed over without opening the library
  // just for this.
  if (curl && CurlLibrary::Open()) Curl().EasyCleanup(curl);
}

void curl_easy_reset(CURL* curl) {
  if (curl && CurlLibrary::Open()) Curl().EasyReset(curl);
}

// libcurl reads the one argument after the option by the option's range (curl.h's
// CURLOPTTYPE_*), and so is it read here to be passed on.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  if (!CurlLibrary::Open()) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode rc;
  // The bases rise in steps of 10000, so the first bound above the option tells its type:
  // CURLOPT_URL is 10002, not below 10000 but below 20000, and is read as a pointer. Reading an
  // argument as the wrong type is undefined, so the order of these tests matters.
  if (option < CURLOPTTYPE_OBJECTPOINT)
    rc = Curl().EasySetopt(curl, option, va_arg(args, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    rc = Curl().EasySetopt(curl, option, va_arg(args, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    rc = Curl().EasySetopt(curl, option, va_arg(args, GenericFunction));
  else if (option < CURLOPTTYPE_BLOB)
    rc = Curl().EasySetopt(curl, option, va_arg(args, curl_off_t));
  else
    rc = Curl().EasySetopt(curl, option, va_arg(args, void*));
  va_end(args);
  return rc;
}

CURLcode curl_easy_perform(CURL* curl) {
  return CurlLibrary::Open() ? Curl().EasyPerform(curl) : CURLE_FAILED_INIT;
}

// Every CURLINFO takes a pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  if (!CurlLibrary::Open()) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  const CURLcode rc = Curl().EasyGetinfo(curl, info, va_arg(args, void*));
  va_end(args);
  return rc;
}

const char* curl_easy_strerror(CURLcode code) {
  return CurlLibrary::Open() ? Curl().EasyStrerror(code) : "libcurl could not be opened";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return CurlLibrary::Open() ? Curl().SlistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (list && CurlLibrary::Open()) Curl().SlistFreeAll(list);
}
}
