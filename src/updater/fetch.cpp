/*
 * Downloads an https address into memory with libcurl. https_get refuses other schemes, sets up
 * one handle and runs the transfer; curl then calls on_write for each piece, which enforces the
 * size cap, reports progress and appends to the body. A Transfer on the stack of https_get carries
 * the state between them. The progress callbacks run inside the blocking call, on the caller's
 * thread.
 */
#include "updater/fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace velstrand::updater {

namespace {

struct Transfer {
  const FetchOptions* options;
  CURL* curl;
  std::string body;
  bool started = false;
  bool too_big = false;
};

void announce_start(Transfer& t) {
  if (t.started) return;
  t.started = true;
  if (!t.options->on_start) return;
  curl_off_t length = -1;
  // curl reports -1 for an unknown length, which is passed on as no length.
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  t.options->on_start(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Tested before appending, so the body never exceeds the cap: with a cap of 10 and 8 bytes held,
  // 2 more fit but 3 end the transfer.
  if (t.body.size() + n > t.options->max_bytes) {
    t.too_big = true;
    return 0;  // ends the transfer with a write error
  }
  announce_start(t);
  t.body.append(data, n);
  if (t.options->on_chunk && n > 0) t.options->on_chunk(n);
  return n;
}

void global_init() {
  // The once flag keeps threads that start downloads together from initialising curl twice.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool is_https_url(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  // The scheme alone, with nothing after it, is refused.
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    // The cast is needed because tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  return true;
}

Result<std::string> https_get(const std::string& url, const FetchOptions& options) {
  if (!is_https_url(url)) return AppError::custom("只允许 https 地址: " + url);
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return AppError::custom("无法初始化网络请求");
  Transfer t{&options, curl.get(), {}, false, false};
  char errbuf[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  // Without this, the error page of a 404 would be returned as the downloaded content.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  if (options.total_timeout_s > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, options.total_timeout_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_timeout_s);
  // Stops early when the announced length is over the cap; on_write covers bodies of unknown
  // length.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "velstrand-updater");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(c);
  // Comes before the general check, since the stop in on_write would otherwise show up as a mere
  // write error.
  if (t.too_big || rc == CURLE_FILESIZE_EXCEEDED) {
    return AppError::custom("下载内容超过大小上限（" + std::to_string(options.max_bytes) +
                            " 字节）");
  }
  if (rc != CURLE_OK) {
    std::string why = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    return AppError::custom(why);
  }
  // An empty body may bring no chunk, so the start is announced here; otherwise this does nothing.
  announce_start(t);
  return std::move(t.body);
}

}  // namespace velstrand::updater
