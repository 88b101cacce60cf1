/*
 * Resolves libcurl's functions at run time with dlopen and dlsym and hands out one shared table of
 * them. The first caller fills the table while others wait in call_once, and a failure is
 * remembered as null, so loading is not tried again.
 */
#include "outside/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace outside {

namespace {

// The library's own name with its ABI version, as the build linked against.
constexpr const char* LIBRARY = "libcurl.so.4";

template <typename Fn>
bool bind(void* handle, const char* name, Fn& fn) {
  // dlsym gives an untyped address; Fn, deduced from the table's field, supplies the function
  // type, so name and field must belong together.
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  return fn != nullptr;
}

const CurlLibrary* load() {
  // Never closed: transfers and their callbacks may run until the process ends.
  void* handle = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static CurlLibrary lib;
  // The chain ends at the first name not found and leaves the later fields null; such a table is
  // not handed out.
  const bool found = bind(handle, "curl_global_init", lib.global_init) &&
                     bind(handle, "curl_easy_init", lib.easy_init) &&
                     bind(handle, "curl_easy_setopt", lib.easy_setopt) &&
                     bind(handle, "curl_easy_getinfo", lib.easy_getinfo) &&
                     bind(handle, "curl_easy_strerror", lib.easy_strerror) &&
                     bind(handle, "curl_easy_cleanup", lib.easy_cleanup) &&
                     bind(handle, "curl_slist_append", lib.slist_append) &&
                     bind(handle, "curl_slist_free_all", lib.slist_free_all) &&
                     bind(handle, "curl_multi_init", lib.multi_init) &&
                     bind(handle, "curl_multi_add_handle", lib.multi_add_handle) &&
                     bind(handle, "curl_multi_remove_handle", lib.multi_remove_handle) &&
                     bind(handle, "curl_multi_perform", lib.multi_perform) &&
                     bind(handle, "curl_multi_info_read", lib.multi_info_read) &&
                     bind(handle, "curl_multi_poll", lib.multi_poll) &&
                     bind(handle, "curl_multi_wakeup", lib.multi_wakeup) &&
                     bind(handle, "curl_multi_cleanup", lib.multi_cleanup);
  // curl_global_init is called through the table, so it runs only once every name was found, and
  // before any other libcurl function.
  if (!found || lib.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &lib;
}

}  // namespace

const CurlLibrary* curl_library() {
  static std::once_flag once;
  static const CurlLibrary* loaded = nullptr;
  std::call_once(once, [] { loaded = load(); });
  return loaded;
}

}  // namespace outside
