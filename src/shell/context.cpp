/*
 * Hands out a copy of the compiled-in context, and refuses it when its asset table lacks the entry
 * page.
 */
#include "shell/context.hpp"

#include "shell/assets.hpp"

namespace shell {

std::expected<Context, std::string> build_context() {
  const Context& context = embedded_context();
  if (!find_asset(context.assets, context.entry_page))
    return std::unexpected("the embedded files hold no entry page " + std::string(context.entry_page));
  return context;
}

}  // namespace shell
