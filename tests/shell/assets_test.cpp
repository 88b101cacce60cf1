// ctest-label: shell
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
// A build without the desktop program reports a skipped test here, so the missing coverage stays
// visible in the results.
TEST(ShellAssets, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/assets.hpp"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "kit/temp_dir.hpp"
#include "shell/asset_hash.hpp"

namespace {

namespace fs = std::filesystem;

const shell::Context& context() { return shell::embedded_context(); }

TEST(ShellAssets, RequestPathsServeTheirFileOrTheEntryPage) {
  struct Case {
    const char* request;
    const char* served;
    const char* type;
  };
  // A request is tried as a file first, then with ".html" added, as "/200" shows, and otherwise
  // gets the entry page. An unknown path is therefore no error.
  const Case cases[] = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/404.html", "/404.html", "text/html"},
      {"/200", "/200.html", "text/html"},
      // Names no file: the entry page, typed as the page it is, not by the
      // request's own extension.
      {"/nope", "/index.html", "text/html"},
      {"/nope.png", "/index.html", "text/html"},
      {"/licences", "/index.html", "text/html"},
      {"/appearance.js", "/appearance.js", "text/javascript"},
      {"/assets/app.css", "/assets/app.css", "text/css"},
      {"/favicon.png", "/favicon.png", "image/png"},
      {"/licences/figtree.txt", "/licences/figtree.txt", "text/plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto served = shell::serve(context(), c.request);
    // Stops before the dereferences below, which need a value.
    ASSERT_TRUE(served) << served.error();
    EXPECT_EQ(served->path, c.served);
    EXPECT_EQ(served->content_type, c.type);
  }
  // "/404.html" and "/200.html" hold the entry page itself.
  EXPECT_EQ(shell::serve(context(), "/404.html")->body, shell::serve(context(), "/")->body);
}

TEST(ShellAssets, HtmlSuffixAndFolderIndexComeBeforeTheFallback) {
  const std::vector<std::string> paths{"/index.html", "/about.html", "/docs/index.html", "/app.js"};
  auto hash = shell::build_perfect_hash(paths);
  ASSERT_TRUE(hash);
  std::vector<shell::AssetEntry> entries;
  // The hash stores positions in paths, so the entries must be added in that same order. The
  // numbers can stay zero because resolving looks at paths only and never reads a body.
  for (const auto& p : paths) entries.push_back({p, 0, 0, 0, 0, 0});
  const shell::AssetTable table{entries, hash->slots, hash->seed, {}, {}};
  // "/docs" finds "/docs/index.html", but "/docs/" with its slash falls through to the entry page.
  // Case matters, and no suffix other than ".html" is added, so "/app" doesn't find "/app.js".
  const std::pair<const char*, const char*> cases[] = {
      {"/about", "/about.html"},     {"/about.html", "/about.html"}, {"/docs", "/docs/index.html"},
      {"/app.js", "/app.js"},        {"/app", "/index.html"},        {"/docs/", "/index.html"},
      {"/ABOUT", "/index.html"},     {"/about.htm", "/index.html"},
  };
  for (const auto& [request, served] : cases) {
    const shell::AssetEntry* e = shell::resolve_asset(table, request, "/index.html");
    ASSERT_NE(e, nullptr) << request;
    EXPECT_EQ(e->path, served) << request;
  }
  // If the fallback itself isn't in the table the result is null, so a caller has to check for it.
  EXPECT_EQ(shell::resolve_asset(table, "/x", "/missing.html"), nullptr);
}

TEST(ShellAssets, EveryEmbeddedFileDecompressesToItsSource) {
  const fs::path dist = DORVANE_UI_SNAPSHOT;
  std::set<std::string> on_disk;
  // The paths get a leading slash and forward slashes to match the form in which the table stores
  // them.
  for (const auto& item : fs::recursive_directory_iterator(dist))
    if (item.is_regular_file()) on_disk.insert("/" + fs::relative(item.path(), dist).generic_string());
  std::set<std::string> embedded;
  for (const auto& e : context().assets.entries) embedded.emplace(e.path);
  // Comparing whole sets catches both a file that was never embedded and an entry whose source is
  // gone.
  EXPECT_EQ(embedded, on_disk);
  EXPECT_TRUE(on_disk.contains("/index.html"));
  EXPECT_TRUE(on_disk.contains("/appearance.js"));

  for (const auto& e : context().assets.entries) {
    SCOPED_TRACE(std::string(e.path));
    // Every path is found through the hash, not only by a scan.
    EXPECT_EQ(shell::find_asset(context().assets, e.path), &e);
    auto bytes = shell::decompress(context().assets, e);
    ASSERT_TRUE(bytes) << bytes.error();
    // The leading slash is cut off because joining a folder with an absolute path drops the
    // folder: dist / "/index.html" would be just "/index.html".
    const std::string source = kit::read_file(dist / std::string(e.path).substr(1));
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), source);
    // Small or already packed files may not shrink, so an entry may be up to 15 bytes larger than
    // its source, but no more.
    EXPECT_LT(e.compressed_size, e.size + 16);
  }
}

TEST(ShellAssets, HtmlRepliesCarryThePolicyAndOthersDoNot) {
  const std::string expected = std::string(context().csp) + "; script-src 'self'";
  // "/nope" names no file and gets the entry page. It must carry the policy too, so the policy
  // depends on what is served and not on the request.
  for (const char* page : {"/", "/404.html", "/nope"}) {
    auto served = shell::serve(context(), page);
    ASSERT_TRUE(served);
    ASSERT_TRUE(served->csp) << page;
    // This page has no inline scripts, so no hashes follow 'self'.
    EXPECT_EQ(*served->csp, expected) << page;
  }
  EXPECT_EQ(context().csp,
            "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; connect-src 'self' ipc:");
  for (const char* file : {"/appearance.js", "/assets/app.css", "/favicon.png"})
    EXPECT_FALSE(shell::serve(context(), file)->csp) << file;

  // Each hash is put in quotes and follows 'self' in the given order, as the expected text shows.
  const std::string_view hashes[] = {"sha256-AAA=", "sha256-BBB="};
  EXPECT_EQ(shell::page_policy("default-src 'self'", hashes),
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
}

TEST(ShellAssets, DamagedEntriesFailAsValues) {
  const std::vector<std::string> paths{"/index.html"};
  auto hash = shell::build_perfect_hash(paths);
  const std::uint8_t junk[] = {0xff, 0xfe, 0x00, 0x13};
  // The entry lies within the four bytes of junk, so this failure comes from the content, which
  // doesn't decompress.
  const shell::AssetEntry bad[] = {{"/index.html", 0, 4, 100, 0, 0}};
  const shell::AssetTable table{bad, hash->slots, hash->seed, junk, {}};
  EXPECT_FALSE(shell::decompress(table, bad[0]));
  // Starting at 2 and taking 4 bytes would end at 6, beyond the four there are. The range has to
  // be checked before the data is read.
  const shell::AssetEntry outside{"/index.html", 2, 4, 100, 0, 0};
  EXPECT_FALSE(shell::decompress(table, outside));
  // Only the assets of the copy are replaced, so the request still resolves to its entry and then
  // fails on the damaged body. serve() has to pass that on as an error.
  shell::Context broken = context();
  broken.assets = table;
  EXPECT_FALSE(shell::serve(broken, "/"));
}

TEST(ShellAssets, PerfectHashGivesEveryKeyItsOwnSlot) {
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i) keys.push_back("/assets/chunk-" + std::to_string(i) + ".js");
  auto hash = shell::build_perfect_hash(keys);
  ASSERT_TRUE(hash);
  // A single set bit means the number of slots is a power of two.
  EXPECT_EQ(std::popcount(hash->slots.size()), 1);
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(hash->slots[shell::slot_of(keys[i], hash->seed, hash->slots.size())], static_cast<int>(i));
  // Equal keys land in the same slot under every seed, so the builder must give up on duplicates
  // instead of searching for a seed without end.
  EXPECT_FALSE(shell::build_perfect_hash({"/a", "/b", "/a"}));
}

}  // namespace
#endif
