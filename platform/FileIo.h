#pragma once
// Whole files and descriptors read and written the plain way, for the program's writers (locked
// files, complete files) and for every reader of a whole file (settings, the archive's site,
// imported lists).

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// Writes all of `bytes` to `fd`, going on after interruptions and short writes; false (errno
// set) when a write fails.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

// The folder part of a path: "." for a bare name, "/" for a name at the root.
[[nodiscard]] std::string FolderOf(const std::string& fileName);

// The whole content of the file at `path`, or nothing when there is no such file (ENOENT,
// ENOTDIR). Any other failure raises EFileError, a folder (EISDIR) or another file that is no
// regular file (EINVAL: a pipe is never waited on) among them.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace tessaly
