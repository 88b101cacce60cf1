/*
 * Gathers a body along one of two paths, chosen by whether expect() ran before the first append().
 * With a declared length every byte goes into first_; otherwise first_ fills up, then the pieces
 * in more_, one after another. take() joins them in that order and resets the object.
 */
#include "helix/client/reply_body.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace helix::client {

struct ReplyBytes::Mapped {
  static std::optional<Mapped> make() {
    void* at = ::mmap(nullptr, MAPPED_PIECE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return std::nullopt;
    return Mapped(static_cast<char*>(at));
  }
  explicit Mapped(char* at) : data(at) {}
  // Nulling the source keeps its destructor from unmapping a piece that now belongs here, as when
  // more_ grows.
  Mapped(Mapped&& other) noexcept : data(std::exchange(other.data, nullptr)), size(other.size) {}
  Mapped& operator=(Mapped&& other) noexcept {
    std::swap(data, other.data);
    std::swap(size, other.size);
    return *this;
  }
  ~Mapped() {
    if (data) ::munmap(data, MAPPED_PIECE);
  }

  char* data;
  std::size_t size = 0;
};

// Defaulted here because destroying or moving more_ needs Mapped complete.
ReplyBytes::ReplyBytes() = default;
ReplyBytes::~ReplyBytes() = default;
ReplyBytes::ReplyBytes(ReplyBytes&&) noexcept = default;
ReplyBytes& ReplyBytes::operator=(ReplyBytes&&) noexcept = default;

void ReplyBytes::expect(std::uint64_t length) {
  // The parser holds the body to its cap, so a declared length fits it.
  first_.reserve(static_cast<std::size_t>(length));
  declared_ = true;
}

std::size_t ReplyBytes::mapped_pieces() const { return more_.size(); }

bool ReplyBytes::append(std::string_view bytes) {
  if (declared_) {
    first_.append(bytes);
    size_ += bytes.size();
    return true;
  }
  if (first_.size() < FIRST_PIECE) {
    const std::size_t n = std::min(FIRST_PIECE - first_.size(), bytes.size());
    // Grows as a string does, but never past the first piece (a string's
    // own reserve may double past it).
    if (first_.capacity() < first_.size() + n) {
      std::string grown;
      // With 40,000 bytes filling the capacity and 1,000 more coming, doubling to 80,000 is cut to
      // 65,536.
      grown.reserve(std::min(FIRST_PIECE, std::max(2 * first_.capacity(), first_.size() + n)));
      grown.append(first_);
      first_.swap(grown);
    }
    first_.append(bytes.substr(0, n));
    size_ += n;
    bytes.remove_prefix(n);
  }
  while (!bytes.empty()) {
    // After this the last piece has room, so each pass copies at least one byte.
    if (more_.empty() || more_.back().size == MAPPED_PIECE) {
      auto piece = Mapped::make();
      // Bytes copied before the failure stay stored and counted in size_.
      if (!piece) return false;
      more_.push_back(std::move(*piece));
    }
    Mapped& last = more_.back();
    const std::size_t n = std::min(MAPPED_PIECE - last.size, bytes.size());
    std::memcpy(last.data + last.size, bytes.data(), n);
    last.size += n;
    size_ += n;
    bytes.remove_prefix(n);
  }
  return true;
}

std::string ReplyBytes::take() {
  std::string whole;
  if (more_.empty()) {
    whole = std::move(first_);
  } else {
    whole.reserve(size_);
    whole.append(first_);
    for (const auto& piece : more_) whole.append(piece.data, piece.size);
  }
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  first_ = {};
  more_.clear();
  size_ = 0;
  declared_ = false;
  return whole;
}

}  // namespace helix::client
