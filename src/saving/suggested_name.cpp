#include "saving/suggested_name.hpp"

#include "text/unicode.hpp"

namespace saving {

std::string suggested_name(std::string_view path) {
  while (path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // "." names the folder it stands in, no file, just as ".." does.
  if (last.empty() || last == "." || last == "..") return "file";
  return text::decode_utf8_lossy(last);
}

}  // namespace saving
