// The picture rules' reading of web addresses, one line per case, for tests
// that hold it against another URL reader:
//   web_url_reading < CASES
// Each case is "A<TAB>url" or "R<TAB>base<TAB>url" (url read relative to
// base, as a redirect's Location is), every field with its bytes below 0x20,
// from 0x7f on, and "\" written as "\xHH". Prints per case "none", or the
// URL written out, its host and "allowed" or "refused", separated by tabs.
// Only reads: it opens no connection.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/web_url.hpp"

namespace {

std::string unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
      out.push_back(static_cast<char>(std::strtoul(std::string(field.substr(i + 2, 2)).c_str(), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out;
  for (;;) {
    const auto tab = line.find('\t');
    out.push_back(unescaped(line.substr(0, tab)));
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

std::optional<web_images::WebUrl> reading(const std::vector<std::string>& f) {
  if (f.size() == 2 && f[0] == "A") return web_images::parse_web_url(f[1]);
  if (f.size() == 3 && f[0] == "R") {
    const auto base = web_images::parse_web_url(f[1]);
    if (base) return web_images::parse_web_url(f[2], *base);
  }
  return std::nullopt;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto url = reading(fields(line));
    if (!url) {
      std::cout << "none\n";
      continue;
    }
    std::cout << url->text << '\t' << url->host << '\t' << (web_images::allowed(*url) ? "allowed" : "refused")
              << '\n';
  }
  return 0;
}
