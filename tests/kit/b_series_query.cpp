/*
 * Takes request targets apart into decoded parameters and counts the commands found in a unit's
 * log. b_series_query does the parsing; command_counts runs it over each logged target, drops the
 * polls and tallies the rest by command word, and command_count looks up one word in that tally. A
 * target that cannot be parsed is still counted, under its full text.
 */
#include "kit/b_series_query.hpp"

#include <boost/url/pct_string_view.hpp>

#include "kit/fake_unit.hpp"

namespace kit {

namespace {

std::optional<std::string> decoded(std::string_view text) {
  auto pct = boost::urls::make_pct_string_view(text);
  if (!pct) return std::nullopt;
  return pct->decode();
}

// "/getStatus" carries no "?" and so never yields a query, which is why the raw target is compared
// first.
bool is_poll(std::string_view target, const std::optional<BSeriesQuery>& query) {
  if (target == "/getStatus") return true;
  return query && (query->word() == "status" || query->word() == "sonosStatus");
}

}  // namespace

std::string BSeriesQuery::word() const { return params.empty() ? std::string() : params.front().first; }

std::vector<std::string> BSeriesQuery::keys() const {
  std::vector<std::string> out;
  for (const auto& [key, _] : params) out.push_back(key);
  return out;
}

std::optional<std::string> BSeriesQuery::value(std::string_view key) const {
  for (const auto& [k, v] : params)
    if (k == key) return v;
  return std::nullopt;
}

std::optional<BSeriesQuery> b_series_query(std::string_view target) {
  const std::size_t mark = target.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  BSeriesQuery query;
  std::string_view cgi = target.substr(0, mark);
  if (cgi.starts_with('/')) cgi.remove_prefix(1);
  query.cgi = cgi;
  std::string_view rest = target.substr(mark + 1);
  while (true) {
    // Splitting comes before decoding, so an escaped separator stays inside its value:
    // "name=A%26B" gives the value "A&B". When no "&" is left, amp is npos, and substr then takes
    // all that remains as the last part.
    const std::size_t amp = rest.find('&');
    const std::string_view part = rest.substr(0, amp);
    const std::size_t eq = part.find('=');
    auto key = decoded(part.substr(0, eq));
    auto value = decoded(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
    // One broken escape in a key or value rejects the whole target, not just its part.
    if (!key || !value) return std::nullopt;
    query.params.emplace_back(std::move(*key), std::move(*value));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return query;
}

std::map<std::string, std::size_t> command_counts(const FakeUnit& unit) {
  std::map<std::string, std::size_t> counts;
  for (const auto& target : unit.targets()) {
    const auto query = b_series_query(target);
    if (is_poll(target, query)) continue;
    ++counts[query ? query->word() : target];
  }
  return counts;
}

std::size_t command_count(const FakeUnit& unit, std::string_view word) {
  const auto counts = command_counts(unit);
  const auto it = counts.find(std::string(word));
  return it == counts.end() ? 0 : it->second;
}

}  // namespace kit
