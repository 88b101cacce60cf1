#include "commands/downloads.hpp"

#include <filesystem>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "commands/dialogs.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/client/paths.hpp"
#include "helix/client/query.hpp"
#include "saving/file_url.hpp"
#include "saving/places.hpp"
#include "saving/suggested_name.hpp"
#include "saving/temp_file.hpp"
#include "text/unicode.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::client::HelixError;

namespace {

using Answer = std::optional<app::Place>;
using AnswerChannel = asio::experimental::concurrent_channel<void(boost::system::error_code, Answer)>;

// Opens a dialog through `open` and waits for its one answer. The dialog
// answers on the desktop's thread; the channel hands the answer over.
template <typename Open>
asio::awaitable<Answer> ask(Open open) {
  // Room for one answer lets a dialog that answers before the receive below starts leave it in the
  // channel. The callback shares ownership, so the channel stays valid however late the answer
  // comes.
  auto channel = std::make_shared<AnswerChannel>(co_await asio::this_coro::executor, 1);
  open(app::DialogAnswer([channel](Answer place) { channel->try_send(boost::system::error_code{}, std::move(place)); }));
  auto [ec, answer] = co_await channel->async_receive(asio::as_tuple(asio::use_awaitable));
  // A failed receive is treated like a cancel.
  if (ec) co_return std::nullopt;
  co_return answer;
}

// The picked place as a local path, or why it is none.
std::expected<std::string, std::string> local_path(const app::Place& place) {
  if (place.kind == app::Place::Kind::Path) return place.text;
  return saving::local_path_of(place.text);
}

// A cancel replies null and remembers nothing. `failure` is the start of the message shown when
// the picked place has no local path. The path is remembered as picked, while the page gets a
// UTF-8 decoding that may differ from it if the bytes are not valid UTF-8.
template <typename Open, typename Remember>
asio::awaitable<Reply> choose(Open open, std::string_view failure, Remember remember) {
  const Answer answer = co_await ask(std::move(open));
  if (!answer) co_return Reply::json(nullptr);
  auto path = local_path(*answer);
  if (!path) co_return failed(HelixError::invalid(std::string(failure) + path.error()));
  remember(*path);
  co_return Reply::json(text::decode_utf8_lossy(*path));
}

// Runs `work` on the executor for blocking work; the awaiting coroutine goes
// on where it was once the work is done.
template <typename F>
auto blocking(asio::any_io_executor where, F work) {
  using R = decltype(work());
  // async_initiate turns the posted work into something a coroutine can await. The completion
  // signature is void(R), so `work` must return a value.
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(R)>(
      [](auto handler, asio::any_io_executor where, F work) {
        asio::post(where, [handler = std::move(handler), work = std::move(work)]() mutable {
          R result = work();
          // The executor is read before the handler is moved into the next closure. Dispatching to
          // it resumes the coroutine there instead of on the blocking thread.
          const auto home = asio::get_associated_executor(handler);
          asio::dispatch(home, [handler = std::move(handler), result = std::move(result)]() mutable {
            std::move(handler)(std::move(result));
          });
        });
      },
      asio::use_awaitable, std::move(where), std::move(work));
}

using Count = std::expected<std::uint64_t, HelixError>;

HelixError save_failed(const std::error_code& ec) {
  return HelixError::invalid("Couldn't save the file: " + ec.message());
}

}  // namespace

asio::awaitable<Reply> helix_choose_folder(Call& call) {
  auto dialogs = call.dialogs();
  if (!dialogs) co_return dialogs.error();
  auto places = call.places();
  if (!places) co_return places.error();
  auto open = [d = *dialogs](app::DialogAnswer a) { d->pick_folder(std::move(a)); };
  auto remember = [p = *places](const std::string& path) { p->chose_folder(path); };
  co_return co_await choose(std::move(open), "Couldn't use that folder: ", std::move(remember));
}

asio::awaitable<Reply> helix_choose_file(Call& call) {
  auto dialogs = call.dialogs();
  if (!dialogs) co_return dialogs.error();
  auto places = call.places();
  if (!places) co_return places.error();
  auto name = call.arg<std::string>("name");
  if (!name) co_return name.error();
  // The name is worked out once, when the closure is made, and the closure shares the dialogs
  // object, so neither depends on the argument that was decoded.
  auto open = [d = *dialogs, proposed = saving::suggested_name(*name)](app::DialogAnswer a) {
    d->save_file(proposed, std::move(a));
  };
  auto remember = [p = *places](const std::string& path) { p->chose_file(path); };
  co_return co_await choose(std::move(open), "Couldn't use that place: ", std::move(remember));
}

asio::awaitable<Reply> helix_download(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto places = call.places();
  if (!places) co_return places.error();
  auto path = call.arg<std::string>("path");
  if (!path) co_return path.error();
  auto dest = call.arg<std::string>("dest");
  if (!dest) co_return dest.error();

  if (!(*places)->allows(*dest))
    co_return failed(HelixError::invalid("Dorvane can only save to a place you chose."));
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  if (auto family = unit->client.helix_only(unit->addr); !family) co_return failed(family.error());
  auto checked = helix::client::sd_path(*path);
  if (!checked) co_return failed(checked.error());
  if (*checked == "/sdcard") co_return failed(HelixError::invalid("That is the card itself, not a file."));
  const std::string target = helix::client::query_value(std::string_view(*checked).substr(1));

  const auto& context = call.context();
  const asio::any_io_executor work = context.blocking ? context.blocking : context.executor;
  // Written beside the destination and put in its place only when whole, so
  // a failed transfer keeps the file that was there and leaves nothing else.
  const std::filesystem::path file_path = saving::normalised(*dest);
  std::optional<saving::TempFile> file;

  // The transfer runs on the blocking-work threads, so each piece is written
  // where it was read, with no hop between threads per piece.
  helix::client::BodySink sink;
  sink.open = [&]() -> asio::awaitable<std::expected<void, HelixError>> {
    auto created = saving::TempFile::create(file_path);
    if (!created) co_return std::unexpected(save_failed(created.error()));
    file.emplace(std::move(*created));
    co_return std::expected<void, HelixError>{};
  };
  sink.write = [&](std::string_view piece) -> asio::awaitable<std::expected<void, HelixError>> {
    if (const auto ec = file->write(piece)) co_return std::unexpected(save_failed(ec));
    co_return std::expected<void, HelixError>{};
  };

  // Committing or removing the file is still the transfer's, under its gate.
  const auto end = [&](Count count) -> asio::awaitable<Count> {
    if (count && file.has_value()) {
      if (const auto ec = co_await blocking(work, [&] { return file->commit(); }))
        count = std::unexpected(save_failed(ec));
    } else if (count) {
      count = std::unexpected(HelixError::unreachable(false));
    }
    // Closing and removing an unfinished file is file work too.
    co_await blocking(work, [&] {
      file.reset();
      return 0;
    });
    co_return count;
  };
  const auto count = co_await unit->client.download(unit->addr, target, sink, work, end);
  if (!count) co_return failed(count.error());
  co_return Reply::json(*count);
}

}  // namespace commands
