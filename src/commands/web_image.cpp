/*
 * Fetches one picture for the page by its URL and answers with the raw bytes; a failed load is
 * logged and rejected with the same message.
 */
#include "commands/web_image.hpp"

#include "logging/log.hpp"
#include "outside/http.hpp"
#include "pictures/web_image.hpp"

namespace commands {

namespace asio = boost::asio;
using web_images::WebImageError;

asio::awaitable<Reply> web_image(Call& call) {
  auto url = call.arg<std::string>("url");
  if (!url) co_return url.error();
  const auto& context = call.context();
  // A copy rather than a reference, so it lives in the coroutine's own frame while the load is
  // awaited; defaults apply when the context has no settings.
  const web_images::Settings settings = context.pictures ? *context.pictures : web_images::Settings{};

  std::expected<std::vector<std::uint8_t>, WebImageError> picture;
  if (context.outside) {
    picture = co_await web_images::load(*context.outside, *url, settings);
  } else {
    // Without the outside-HTTP layer nothing is loaded at all.
    picture = std::unexpected(
        WebImageError::unreachable({outside::Error::Kind::Stopped, "no outside-HTTP layer"}));
  }
  if (!picture) {
    const std::string message = picture.error().message();
    logging::info(LOG_TARGET, "A picture wasn't loaded: " + message);
    co_return failed(helix::client::HelixError::invalid(message));
  }
  co_return Reply::raw(std::move(*picture));
}

}  // namespace commands
