// Log records of the core, each with a target such as "velstrand_lib" or
// "velstrand_lib::crypto". The desktop shell installs its own sink (level
// filter, standard output and the log file); without one, warnings and
// errors go to standard error. Never log secrets or command arguments.
#pragma once

#include <functional>
#include <string_view>

namespace velstrand::log {

enum class Level { Trace, Debug, Info, Warn, Error };

using Sink = std::function<void(Level level, std::string_view target, std::string_view message)>;

// Replaces the sink for the whole process; an empty function restores the
// default. Not thread-safe against concurrent writes: call at start-up.
void set_sink(Sink sink);

void write(Level level, std::string_view target, std::string_view message);

inline void info(std::string_view target, std::string_view message) {
  write(Level::Info, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
  write(Level::Warn, target, message);
}
inline void error(std::string_view target, std::string_view message) {
  write(Level::Error, target, message);
}

std::string_view level_name(Level level);  // "TRACE" ... "ERROR"

}  // namespace velstrand::log
