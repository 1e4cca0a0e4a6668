// The program's own file and restarting it. The path is read from
// /proc/self/exe once at start: after an update has renamed a new file over
// it, the link would name the deleted old file instead.
#pragma once

#include <filesystem>
#include <string>

namespace velstrand::app {

// Records the running program's file; call first thing in main.
void record_program_path();
// The recorded path (empty when /proc/self/exe could not be read).
const std::filesystem::path& program_path();

// Replaces the process with the recorded program, same arguments, after
// marking every descriptor above standard error close-on-exec. Returns
// only on failure, with the error text.
std::string exec_program(char** argv);

}  // namespace velstrand::app
