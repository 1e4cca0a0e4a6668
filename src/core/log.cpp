/*
 * Passes each record to one process-wide sink, which starts as a standard error writer and can be
 * replaced.
 */
#include "core/log.h"

#include <cstdio>
#include <string>

namespace velstrand::log {

namespace {

void default_sink(Level level, std::string_view target, std::string_view message) {
  // Relies on Level being declared from least to most severe.
  if (level < Level::Warn) return;
  std::string line = "[";
  line += target;
  line += "][";
  line += level_name(level);
  line += "] ";
  line += message;
  line += '\n';
  // One call for the finished line keeps its pieces together.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

Sink& current() {
  static Sink sink = default_sink;
  return sink;
}

}  // namespace

// An empty function is never stored, so write() can call the sink unchecked.
void set_sink(Sink sink) { current() = sink ? std::move(sink) : Sink(default_sink); }

void write(Level level, std::string_view target, std::string_view message) {
  current()(level, target, message);
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace:
      return "TRACE";
    case Level::Debug:
      return "DEBUG";
    case Level::Info:
      return "INFO";
    case Level::Warn:
      return "WARN";
    case Level::Error:
      return "ERROR";
  }
  // Reached only for a value outside the enum.
  return "INFO";
}

}  // namespace velstrand::log
