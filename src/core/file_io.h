// The two POSIX steps every safe file write here shares: writing a whole
// buffer (through short writes and EINTR) and syncing a folder so that a
// rename in it reaches the disk. Errors are errno values, so each caller
// words them in its own messages.
#pragma once

#include <filesystem>
#include <string_view>

namespace velstrand {

// Writes all of `data` to `fd`; 0, or the errno of the write that failed.
int write_all(int fd, std::string_view data);

// fsyncs the folder `dir`; 0, or the errno of the open or the sync.
int sync_folder(const std::filesystem::path& dir);

}  // namespace velstrand
