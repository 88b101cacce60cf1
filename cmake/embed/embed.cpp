// Build-time generator of the application context: reads config/ and the
// built page, compresses every page file with brotli, hashes the pages' inline
// scripts for the security policy, lays the files out in a perfect-hash table
// and writes it all as one C++ source. The program then reads no file at run
// time.
//
//   dorvane_embed --dist DIR --context FILE --capability FILE --out FILE.cpp
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include "shell/asset_hash.hpp"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "dorvane_embed: " << message << '\n';
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ordered_json read_json(const fs::path& path) {
  try {
    return ordered_json::parse(read_file(path));
  } catch (const std::exception& e) {
    fail(path.string() + ": " + e.what());
  }
}

std::string compress(const std::string& bytes, const std::string& path) {
  const bool text = !(path.ends_with(".woff2") || path.ends_with(".png") || path.ends_with(".woff"));
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                             text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    fail("brotli could not compress " + path);
  out.resize(size);
  return out;
}

std::string sha256_source(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("sha256-") + b64;
}

std::string lower(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The bodies of a page's inline scripts (script elements without a src), which
// the policy lets run only by their hashes.
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> out;
  const std::string low = lower(html);
  std::size_t at = 0;
  while ((at = low.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = low.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::string tag = low.substr(at, tag_end - at);
    const std::size_t close = low.find("</script", tag_end);
    if (close == std::string::npos) break;
    static const std::regex src_attribute(R"(\ssrc\s*=)");
    const bool external = std::regex_search(tag, src_attribute);
    const std::string body = html.substr(tag_end + 1, close - tag_end - 1);
    if (!external && !body.empty()) out.push_back(body);
    at = close;
  }
  return out;
}

// A C++ string literal for any bytes. Octal escapes take at most three digits,
// so a digit after one cannot run into it the way it would after \x.
std::string literal(std::string_view bytes) {
  std::string out = "\"";
  std::size_t line = 0;
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
    if (++line == 96) {
      out += "\"\n    \"";
      line = 0;
    }
  }
  out += '"';
  return out;
}

std::string text_of(const ordered_json& j, const char* key) {
  if (!j.contains(key) || !j[key].is_string()) fail(std::string("the configuration lacks the text ") + key);
  return j[key].get<std::string>();
}

int int_of(const ordered_json& j, const char* key) {
  if (!j.contains(key) || !j[key].is_number_integer()) fail(std::string("the configuration lacks the number ") + key);
  return j[key].get<int>();
}

struct File {
  std::string path;
  std::string compressed;
  std::size_t size = 0;
  std::vector<std::string> hashes;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  for (const char* need : {"--dist", "--context", "--capability", "--out"})
    if (!args.contains(need)) fail(std::string("missing ") + need);
  if (sodium_init() < 0) fail("libsodium did not start");

  const fs::path dist = args["--dist"];
  const ordered_json context = read_json(args["--context"]);
  const ordered_json capability = read_json(args["--capability"]);
  if (!fs::is_directory(dist)) fail(dist.string() + " is not a folder (build the page first)");

  std::vector<File> files;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    File f;
    f.path = "/" + fs::relative(item.path(), dist).generic_string();
    const std::string bytes = read_file(item.path());
    f.size = bytes.size();
    f.compressed = compress(bytes, f.path);
    if (f.path.ends_with(".html"))
      for (const auto& script : inline_scripts(bytes)) f.hashes.push_back(sha256_source(script));
    files.push_back(std::move(f));
  }
  std::ranges::sort(files, {}, &File::path);

  const std::string entry_page = text_of(context, "entryPage");
  if (std::ranges::find(files, entry_page, &File::path) == files.end())
    fail("the page has no entry " + entry_page + " in " + dist.string());

  std::vector<std::string> keys;
  for (const auto& f : files) keys.push_back(f.path);
  const auto table = shell::build_perfect_hash(keys);
  if (!table) fail("two page files share a path");

  const ordered_json& window = context.at("window");
  std::ostringstream o;
  o << "// Generated by dorvane_embed from config/ and the built page. Do not edit.\n"
    << "#include <array>\n#include <cstdint>\n#include <string_view>\n\n"
    << "#include \"shell/context.hpp\"\n\nnamespace shell {\n\nnamespace {\n\n"
    << "using namespace std::string_view_literals;\n\n";

  std::string blob;
  o << "constexpr std::array<AssetEntry, " << files.size() << "> entries{{\n";
  std::size_t hash_index = 0;
  std::vector<std::string> all_hashes;
  for (const auto& f : files) {
    o << "    {" << literal(f.path) << "sv, " << blob.size() << ", " << f.compressed.size() << ", "
      << f.size << ", " << hash_index << ", " << f.hashes.size() << "},\n";
    blob += f.compressed;
    hash_index += f.hashes.size();
    all_hashes.insert(all_hashes.end(), f.hashes.begin(), f.hashes.end());
  }
  o << "}};\n\n";

  o << "constexpr std::array<std::int32_t, " << table->slots.size() << "> slots{{";
  for (std::size_t i = 0; i < table->slots.size(); ++i) o << (i % 16 ? " " : "\n    ") << table->slots[i] << ',';
  o << "\n}};\n\n";

  o << "constexpr std::array<std::string_view, " << all_hashes.size() << "> script_hashes{{\n";
  for (const auto& h : all_hashes) o << "    " << literal(h) << "sv,\n";
  o << "}};\n\n";

  o << "const char blob[] =\n    " << literal(blob) << ";\n\n";

  const auto& commands = capability.at("commands");
  o << "constexpr std::array<std::string_view, " << commands.size() << "> commands{{\n";
  for (const auto& c : commands) o << "    " << literal(c.get<std::string>()) << "sv,\n";
  o << "}};\n\n";
  const auto& operations = capability.at("windowOperations");
  o << "constexpr std::array<std::string_view, " << operations.size() << "> window_operations{{\n";
  for (const auto& c : operations) o << "    " << literal(c.get<std::string>()) << "sv,\n";
  o << "}};\n\n";
  const auto& links = capability.at("links");
  o << "constexpr std::array<Link, " << links.size() << "> links{{\n";
  for (const auto& [key, url] : links.items())
    o << "    {" << literal(key) << "sv, " << literal(url.get<std::string>()) << "sv},\n";
  o << "}};\n\n";

  const auto& help = context.at("help");
  o << "constexpr std::array<Link, " << help.size() << "> help{{\n";
  for (const auto& [key, url] : help.items())
    o << "    {" << literal(key) << "sv, " << literal(url.get<std::string>()) << "sv},\n";
  o << "}};\n\n";

  o << "}  // namespace\n\n"
    << "const Context& embedded_context() {\n"
    << "  static const Context context{\n"
    << "      Identity{" << literal(text_of(context, "productName")) << "sv, "
    << literal(text_of(context, "version")) << "sv,\n               "
    << literal(text_of(context, "description")) << "sv,\n               "
    << literal(text_of(context, "identifier")) << "sv},\n"
    << "      WindowConfig{" << literal(text_of(window, "label")) << "sv, " << literal(text_of(window, "page"))
    << "sv, " << literal(text_of(window, "title")) << "sv, " << int_of(window, "width") << ", "
    << int_of(window, "height") << ", " << int_of(window, "minWidth") << ", " << int_of(window, "minHeight")
    << ", " << (window.value("titleHidden", false) ? "true" : "false") << "},\n"
    << "      " << literal(text_of(context.at("security"), "csp")) << "sv,\n"
    << "      " << literal(entry_page) << "sv,\n"
    << "      Capability{commands, window_operations, links},\n"
    << "      AssetTable{entries, slots, " << table->seed << "ULL,\n"
    << "                 {reinterpret_cast<const std::uint8_t*>(blob), " << blob.size() << "},\n"
    << "                 script_hashes},\n"
    << "      help,\n"
    << "  };\n"
    << "  return context;\n}\n\n}  // namespace shell\n";

  // Written beside and renamed, so an interrupted run leaves no half source
  // that a later build would take as up to date.
  const fs::path out = args["--out"];
  const fs::path tmp = out.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary);
    f << o.str();
    if (!f) fail("cannot write " + tmp.string());
  }
  fs::rename(tmp, out);
  return 0;
}
