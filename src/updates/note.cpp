/*
 * Writes, reads and judges the small text left before an install. write_note fills a temporary
 * file, syncs it and renames it over the old note; the text that read_note returns is for
 * judge_note, which compares it with the running version. When several steps of writing fail, the
 * first failure is the one reported.
 */
#include "updates/note.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "text/unicode.hpp"

namespace updates {

namespace {

std::unexpected<std::string> system_error(int code) { return std::unexpected(std::string(std::strerror(code))); }

}  // namespace

std::expected<void, std::string> write_note(const std::filesystem::path& folder, std::string_view running,
                                            std::string_view next) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  const std::string text = std::string(running) + " " + std::string(next);
  // It lies in the same folder, so the rename stays within one file system.
  std::string temp = (folder / (std::string(NOTE_FILE) + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  std::size_t done = 0;
  int failure = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so EIO stands in and the loop ends.
      failure = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The note is only useful if it outlives a restart that follows at once.
  if (!failure && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  if (!failure && ::rename(temp.c_str(), (folder / NOTE_FILE).c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(temp.c_str());
    return system_error(failure);
  }
  return {};
}

std::optional<std::string> read_note(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte over the cap, so that 4097 bytes read tells a note that is too long from one of
  // exactly 4096.
  std::string text(NOTE_CAP + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > NOTE_CAP) return std::string();
  return text;
}

NoteVerdict judge_note(std::string_view text, std::string_view running) {
  const std::string_view trimmed = text::trim_white_space(text);
  const auto space = trimmed.find(' ');
  if (space == std::string_view::npos) return {NoteVerdict::Kind::Malformed, {}};
  const std::string_view old_version = trimmed.substr(0, space);
  const std::string_view new_version = trimmed.substr(space + 1);
  // When 1.0.0 is running, the note "1.0.0 1.0.1" means 1.0.1 did not install; "1.0.0 1.0.0"
  // counts as updated, since the text cannot show a difference.
  if (old_version == running && new_version != running)
    return {NoteVerdict::Kind::NotTaken, std::string(new_version)};
  return {NoteVerdict::Kind::Updated, std::string(running)};
}

}  // namespace updates
