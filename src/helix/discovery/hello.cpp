/*
 * Sends a short datagram from one IPv4 UDP socket and gathers the replies in a single coroutine
 * until a deadline that the first accepted reply can bring forward. Each pass of the loop works
 * out the deadline afresh, sends the second round if it is due, then waits for a datagram or the
 * timer. A datagram must pass the content test and come from a new sender before its text is cut
 * to length and stored. The list is put in address order at the end.
 */
#include "helix/discovery/hello.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "text/unicode.hpp"

namespace helix::discovery {

namespace asio = boost::asio;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;

bool is_unit_answer(std::string_view datagram) {
  return datagram.find("Viroziv") != std::string_view::npos;
}

std::string heard_text(std::string_view datagram) {
  const std::string decoded = text::decode_utf8_lossy(datagram);
  const std::string_view trimmed = text::trim_white_space(decoded);
  std::size_t pos = 0, count = 0;
  // The limit counts code points while pos counts bytes, so the cut falls between characters: 120
  // two-byte letters keep 240 bytes.
  while (pos < trimmed.size() && count < HEARD_TEXT_LIMIT) {
    text::next_code_point(trimmed, pos);
    ++count;
  }
  return std::string(trimmed.substr(0, pos));
}

namespace {
void send_all(udp::socket& socket, const std::vector<udp::endpoint>& targets) {
  static constexpr std::array<char, 5> word{'H', 'e', 'l', 'l', 'o'};
  for (const auto& t : targets) {
    boost::system::error_code ec;
    socket.send_to(asio::buffer(word), t, 0, ec);  // a failed target is skipped
  }
}
}  // namespace

asio::awaitable<std::vector<Heard>> hello(std::vector<udp::endpoint> targets, HelloTiming timing) {
  std::vector<Heard> heard;
  if (targets.empty()) co_return heard;

  auto executor = co_await asio::this_coro::executor;
  udp::socket socket(executor);
  boost::system::error_code ec;
  socket.open(udp::v4(), ec);
  // Each step runs only if the one before succeeded, so ec holds the first failure. Without the
  // broadcast option the system refuses sends to broadcast addresses.
  if (!ec) socket.set_option(asio::socket_base::broadcast(true), ec);
  if (!ec) socket.bind(udp::endpoint(asio::ip::address_v4::any(), 0), ec);
  if (ec) co_return heard;

  send_all(socket, targets);
  const auto start = Clock::now();
  bool resent = false;
  std::optional<Clock::duration> first_answer;
  asio::steady_timer timer(executor);
  std::array<char, 512> buffer;

  for (;;) {
    Clock::duration deadline = timing.first_wait;
    if (first_answer) {
      // With the default timing, a first answer at 100 ms ends the window at 250 + 300 = 550 ms,
      // one at 400 ms at 700 ms, and one at 600 ms at 800 ms, because 900 is past first_wait.
      const Clock::duration from = std::max<Clock::duration>(*first_answer, timing.resend_at);
      deadline = std::min<Clock::duration>(from + timing.after_first, timing.first_wait);
    }
    const auto elapsed = Clock::now() - start;
    if (elapsed >= deadline) break;
    // The deadline is tested first, so a resend_at not below first_wait means no second round.
    if (!resent && elapsed >= timing.resend_at) {
      send_all(socket, targets);
      resent = true;
      continue;
    }
    const auto until = resent ? deadline : std::min<Clock::duration>(deadline, timing.resend_at);

    // Wait for one datagram or the mark, whichever is first.
    udp::endpoint sender;
    std::optional<std::size_t> got;
    timer.expires_at(start + until);
    using namespace asio::experimental::awaitable_operators;
    // as_tuple turns errors into values, so a failed receive also ends the wait. The losing
    // operation is cancelled and has finished before this returns, which lets the next pass reuse
    // buffer, sender and timer.
    auto result = co_await (
        socket.async_receive_from(asio::buffer(buffer), sender, asio::as_tuple(asio::use_awaitable)) ||
        timer.async_wait(asio::as_tuple(asio::use_awaitable)));
    if (result.index() == 0) {
      auto [rec, n] = std::get<0>(result);
      if (!rec) got = n;
    }
    // A timer expiry comes through here too; the next pass then decides between resending and
    // stopping.
    if (!got || !sender.address().is_v4()) continue;

    const std::string_view datagram(buffer.data(), *got);
    const auto from = sender.address().to_v4();
    if (!is_unit_answer(datagram)) continue;
    // A unit may answer both rounds; its first text is the one kept.
    if (std::any_of(heard.begin(), heard.end(), [&](const Heard& h) { return h.addr == from; }))
      continue;
    heard.push_back({heard_text(datagram), from});
    if (!first_answer) first_answer = Clock::now() - start;
  }

  socket.close(ec);
  std::stable_sort(heard.begin(), heard.end(),
                   [](const Heard& a, const Heard& b) { return a.addr.to_uint() < b.addr.to_uint(); });
  co_return heard;
}

}  // namespace helix::discovery
