#pragma once
// The body of a unit reply as Beast reads it. A declared length is reserved
// at once. A body of unknown length (chunked, or until the unit closes) is
// kept in a small first piece and then in pieces mapped from the system, and
// joined at its end. A reply that runs up to its cap and is dropped so never
// grows a large block on the heap: such blocks, freed on whichever task
// thread read them, stay in that thread's allocator pool (a unit that sends
// endless replies left megabytes behind per thread); mapped pieces go back
// to the system when they are dropped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

namespace helix::client {

// Most replies of unknown length fit the first piece, which is an ordinary
// string; the rest go into mapped pieces.
inline constexpr std::size_t FIRST_PIECE = 64 * 1024;
inline constexpr std::size_t MAPPED_PIECE = 1024 * 1024;

class ReplyBytes {
 public:
  ReplyBytes();
  ~ReplyBytes();
  ReplyBytes(ReplyBytes&&) noexcept;
  ReplyBytes& operator=(ReplyBytes&&) noexcept;

  // Makes room for a body of a known length, all in one string.
  void expect(std::uint64_t length);
  // False when no memory could be had for the bytes.
  bool append(std::string_view bytes);
  std::size_t size() const { return size_; }
  // The largest block on the heap, and the pieces mapped, for tests.
  std::size_t heap_block() const { return first_.capacity(); }
  std::size_t mapped_pieces() const;
  // The whole body; leaves this empty.
  std::string take();

 private:
  struct Mapped;
  std::string first_;
  std::vector<Mapped> more_;
  std::size_t size_ = 0;
  bool declared_ = false;
};

struct ReplyBody {
  using value_type = ReplyBytes;

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec) {
      if (length) body_.expect(*length);
      ec = {};
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
      std::size_t n = 0;
      ec = {};
      for (const auto b : boost::beast::buffers_range_ref(buffers)) {
        if (!body_.append(std::string_view(static_cast<const char*>(b.data()), b.size()))) {
          ec = boost::beast::http::error::buffer_overflow;
          return n;
        }
        n += b.size();
      }
      return n;
    }

    void finish(boost::beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

}  // namespace helix::client
