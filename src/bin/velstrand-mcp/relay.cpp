#include "relay.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "json_rewrite.h"
#include "text.h"

namespace velstrand::mcp {

namespace {

IoFailure invalid_utf8() { return IoFailure{"InvalidData", "stream did not contain valid UTF-8"}; }

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // Reads the next line without its "\n" (and one "\r" before it). Sets
  // `at_end` instead when the stream ends before a new line starts.
  IoStatus read_line(std::string& line, bool& at_end) {
    line.clear();
    at_end = false;
    bool ended_by_newline = false;
    for (;;) {
      if (pos_ == len_) {
        ssize_t n;
        do {
          n = ::read(fd_, buf_, sizeof buf_);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return IoFailure::from_errno(errno);
        if (n == 0) break;
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
      }
      const char* start = buf_ + pos_;
      const auto* newline = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
      const std::size_t take =
          newline ? static_cast<std::size_t>(newline - start) + 1 : len_ - pos_;
      line.append(start, take);
      pos_ += take;
      if (newline) {
        ended_by_newline = true;
        break;
      }
    }
    if (line.empty()) {
      at_end = true;
      return std::nullopt;
    }
    if (!is_valid_utf8(line)) return invalid_utf8();
    if (ended_by_newline) {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return std::nullopt;
  }

 private:
  int fd_;
  char buf_[8192];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// Sends the line and its "\n" in one call: as two sends, Nagle's algorithm
// holds the lone "\n" until the server's delayed acknowledgement of the line,
// some 40 ms per message on loopback.
IoStatus send_line(int fd, std::string_view text) {
  char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {&newline, 1}};
  iovec* part = parts;
  std::size_t count = 2;
  while (count > 0) {
    msghdr msg{};
    msg.msg_iov = part;
    msg.msg_iovlen = count;
    ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoFailure::from_errno(errno);
    }
    while (count > 0 && static_cast<std::size_t>(n) >= part->iov_len) {
      n -= static_cast<ssize_t>(part->iov_len);
      ++part;
      --count;
    }
    if (count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + n;
      part->iov_len -= static_cast<std::size_t>(n);
    }
  }
  return std::nullopt;
}

IoStatus write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoFailure::from_errno(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

IoStatus run_relay(std::string_view token, int socket_fd, int in_fd, int out_fd) {
  LineReader messages(in_fd);
  LineReader answers(socket_fd);
  std::string message;
  std::string answer;
  bool at_end = false;
  for (;;) {
    if (auto failure = messages.read_line(message, at_end)) return failure;
    if (at_end) return std::nullopt;
    if (is_blank_line(message)) continue;

    const std::optional<std::string> rewritten = inject_token(message, token);
    if (auto failure = send_line(socket_fd, rewritten ? *rewritten : message)) return failure;

    if (auto failure = answers.read_line(answer, at_end)) return failure;
    if (at_end) return std::nullopt;
    // Standard output is unbuffered here, so each line is out once written.
    if (auto failure = write_all(out_fd, answer)) return failure;
    if (auto failure = write_all(out_fd, "\n")) return failure;
  }
}

}  // namespace velstrand::mcp
