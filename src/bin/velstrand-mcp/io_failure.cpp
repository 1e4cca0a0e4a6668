/*
 * Turns an errno value into a failure record with a kind name, the system's message and the
 * number, and formats such a record as one line of text.
 */
#include "io_failure.h"

#include <cerrno>
#include <cstring>

namespace velstrand::mcp {

namespace {

const char* kind_name(int code) {
  switch (code) {
    case EPERM:
    case EACCES:
      return "PermissionDenied";
    case ENOENT:
      return "NotFound";
    case ECONNREFUSED:
      return "ConnectionRefused";
    case ECONNRESET:
      return "ConnectionReset";
    case ECONNABORTED:
      return "ConnectionAborted";
    case EHOSTUNREACH:
      return "HostUnreachable";
    case ENETUNREACH:
      return "NetworkUnreachable";
    case ENETDOWN:
      return "NetworkDown";
    case ENOTCONN:
      return "NotConnected";
    case EADDRINUSE:
      return "AddrInUse";
    case EADDRNOTAVAIL:
      return "AddrNotAvailable";
    case EPIPE:
      return "BrokenPipe";
    // On Linux EWOULDBLOCK has the same value, so a separate case for it would not compile.
    case EAGAIN:
      return "WouldBlock";
    case ETIMEDOUT:
      return "TimedOut";
    case EINTR:
      return "Interrupted";
    case EINVAL:
      return "InvalidInput";
    case ENOSPC:
      return "StorageFull";
    default:
      return "Other";
  }
}

}  // namespace

IoFailure IoFailure::from_errno(int code) {
  return IoFailure{kind_name(code), std::strerror(code), code};
}

std::string IoFailure::describe() const {
  std::string text = kind + ": " + message;
  // Code 0 means no system error number, so the suffix is left out. On Linux, ECONNREFUSED gives
  // "ConnectionRefused: Connection refused (os error 111)".
  if (os_code != 0) text += " (os error " + std::to_string(os_code) + ")";
  return text;
}

}  // namespace velstrand::mcp
