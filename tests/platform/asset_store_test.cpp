// The embedded pages: byte-exact round trip through Brotli, the page
// server's lookup order and fallback, and the content types.
#include "platform/asset_store.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using velstrand::platform::AssetEntry;
using velstrand::platform::AssetStore;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// BrotliEncoderCompress uses size both ways: it holds the room in out on entry and the compressed
// length on return. The resize afterwards matters, because without it the string would keep its
// unused zero bytes as part of the stream.
std::string brotli(const std::string& in) {
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size()) + 64;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, in.size(),
                                    reinterpret_cast<const uint8_t*>(in.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A small store of our own: key -> (stored bytes, original bytes).
class FixtureStore {
 public:
  // Fills packed_ completely before taking any pointer, since each entry points straight into the
  // bytes of a string in packed_. Map nodes stay where they are, so the pointers hold as long as
  // packed_ is not changed. A copied FixtureStore would still point into the strings of the one it
  // was copied from. A key given in both maps ends up with its raw bytes, as raw is stored second.
  FixtureStore(std::map<std::string, std::string> files,
               std::map<std::string, std::string> raw = {}) {
    for (auto& [k, v] : files) packed_[k] = brotli(v);
    for (auto& [k, v] : raw) packed_[k] = v;  // stored as is: not a valid stream
    // Walking the map gives the entries in ascending key order.
    for (auto& [k, v] : packed_) {
      entries_.push_back({k, reinterpret_cast<const unsigned char*>(v.data()), v.size()});
    }
  }
  // The entries handed over point into packed_, so this object has to outlive the use of the store
  // it returns.
  AssetStore store() const { return AssetStore(entries_); }

 private:
  std::map<std::string, std::string> packed_;  // sorted by key
  std::vector<AssetEntry> entries_;
};

// The eight bytes of the PNG signature, then filler that is no picture at all, so a type of
// image/png can only have come from the signature.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

// Built on the first call and then shared by the tests. By then kPng is initialised, as tests run
// after the namespace-scope constants are set up. The second map holds the one entry that cannot
// be decompressed.
const FixtureStore& fixture() {
  static const FixtureStore f({{"/index.html", "<!doctype html><title>entry</title>"},
                               {"/about.html", "about"},
                               {"/docs/index.html", "docs"},
                               {"/assets/index-Dyb96_zV.js", "export const x = 1;"},
                               {"/assets/a b.css", "body{}"},
                               {"/assets/logo.svg", "<svg/>"},
                               {"/assets/picture.bin", kPng},
                               {"/assets/data.json", "{}"},
                               {"/assets/mod.mjs", "export{}"},
                               {"/assets/blob.xyz", "???"}},
                              {{"/assets/broken.js", "not a brotli stream"}});
  return f;
}

}  // namespace

// Compares in both directions: the loop proves that each file on disk is in the store with the
// same bytes, and the equal counts prove that the store has no entry beyond those files.
TEST(EmbeddedAssets, EveryFileOfThePageBuildRoundTripsByteForByte) {
  const AssetStore store = velstrand::platform::embedded_asset_store();
  const fs::path dist = VELSTRAND_UI_DIST;
  std::vector<std::string> keys;
  for (const auto& e : fs::recursive_directory_iterator(dist)) {
    if (!e.is_regular_file()) continue;
    const std::string key = "/" + fs::relative(e.path(), dist).generic_string();
    keys.push_back(key);
    auto bytes = store.lookup_asset(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files; the key is
    // enough to find the culprit.
    EXPECT_TRUE(*bytes == read_file(e.path())) << key;
  }
  // With an empty dist folder the loop would check nothing, and an empty store would then pass the
  // count as well.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.size(), store.entries().size());
  // Stored compressed, each entry smaller than its file for the big ones.
  for (const AssetEntry& e : store.entries()) {
    auto plain = store.lookup_asset(e.key);
    // Small files are left out because the overhead of the format can outweigh what compression
    // saves on them.
    if (plain->size() > 4096) {
      EXPECT_LT(e.size, plain->size()) << e.key;
    }
  }
}

TEST(EmbeddedAssets, EntryDocumentIsServedForTheRoot) {
  // serve_asset needs no qualification: it is found through the namespace of its AssetStore
  // argument.
  auto served = serve_asset(velstrand::platform::embedded_asset_store(), "/");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->path, "/index.html");
  EXPECT_EQ(served->content_type, "text/html");
  EXPECT_EQ(served->bytes, read_file(fs::path(VELSTRAND_UI_DIST) / "index.html"));
}

TEST(AssetStore, LookupIsExactAndDecompressesEachTime) {
  AssetStore s = fixture().store();
  EXPECT_EQ(s.lookup_asset("/about.html"), "about");
  // A different case or a missing leading slash is a miss; lookup_asset does no normalising and
  // has no fallback, which belong to serve_asset.
  EXPECT_EQ(s.lookup_asset("/About.html"), std::nullopt);
  EXPECT_EQ(s.lookup_asset("about.html"), std::nullopt);
  EXPECT_EQ(s.lookup_asset("/nothing"), std::nullopt);
  // The key exists, but its bytes do not decompress, and that reads the same as a missing key.
  EXPECT_EQ(s.lookup_asset("/assets/broken.js"), std::nullopt);
  auto a = s.lookup_asset("/assets/index-Dyb96_zV.js");
  auto b = s.lookup_asset("/assets/index-Dyb96_zV.js");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // Both results are alive here, so different addresses show that each lookup made its own buffer.
  EXPECT_NE(a->data(), b->data());
}

TEST(AssetStore, ServerFollowsTheLookupOrderAndFallsBackToTheEntryDocument) {
  struct Case {
    const char* request;
    const char* served_key;
    const char* content_type;
  };
  // "/about" finds its file by adding .html and "/docs" by adding /index.html. "/stores" matches
  // nothing and gets the entry document, as does "/INDEX.HTML", which only looks like a direct
  // hit. "%20" is decoded before the lookup. picture.bin gets its type from its content, while
  // blob.xyz is served as itself under the default type. broken.js has an entry, but one that
  // cannot be decompressed, so it falls back too.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/stores", "/index.html", "text/html"},
      {"/INDEX.HTML", "/index.html", "text/html"},
      {"/assets/index-Dyb96_zV.js", "/assets/index-Dyb96_zV.js", "text/javascript"},
      {"/assets/a%20b.css", "/assets/a b.css", "text/css"},
      {"/assets/logo.svg", "/assets/logo.svg", "image/svg+xml"},
      {"/assets/picture.bin", "/assets/picture.bin", "image/png"},
      {"/assets/data.json", "/assets/data.json", "application/json"},
      {"/assets/mod.mjs", "/assets/mod.mjs", "text/javascript"},
      {"/assets/blob.xyz", "/assets/blob.xyz", "text/html"},
      {"/assets/broken.js", "/index.html", "text/html"},
  };
  AssetStore s = fixture().store();
  for (const Case& c : cases) {
    auto served = serve_asset(s, c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->path, c.served_key) << c.request;
    EXPECT_EQ(served->content_type, c.content_type) << c.request;
  }
}

// The fallback needs /index.html in the store. Without it a request for the root yields nothing,
// while a file that matches directly is still served.
TEST(AssetStore, NothingIsServedWithoutAnEntryDocument) {
  FixtureStore f(std::map<std::string, std::string>{{"/assets/x.js", "1"}});
  EXPECT_FALSE(serve_asset(f.store(), "/"));
  EXPECT_TRUE(serve_asset(f.store(), "/assets/x.js"));
}

TEST(ContentType, SignatureWinsOverExtensionExceptForSvg) {
  EXPECT_EQ(velstrand::platform::content_type_for("/a.js", kPng), "image/png");
  // The same PNG bytes as the line above, but here the .svg extension decides.
  EXPECT_EQ(velstrand::platform::content_type_for("/a.svg", kPng), "image/svg+xml");
  EXPECT_EQ(velstrand::platform::content_type_for("/a.woff2", "wOF2xxxx"), "font/woff2");
  // Neither a known signature nor an extension: the type falls back to text/html.
  EXPECT_EQ(velstrand::platform::content_type_for("/noext", "text"), "text/html");
}
