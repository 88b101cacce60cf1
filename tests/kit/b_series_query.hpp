#pragma once
// Reading a B-series target back the way the unit's CGI reads it: the CGI
// name, then the parameters in the order sent, percent-decoded, so tests can
// check where the time stamp stands and that free text survived its trip.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

class FakeUnit;

struct BSeriesQuery {
  std::string cgi;  // without the leading "/"
  // Each "&"-separated part as (key, value), decoded; a part without "="
  // (the command word, the bare id of "playID&…") has an empty value.
  std::vector<std::pair<std::string, std::string>> params;

  // The command word: the first part's key.
  std::string word() const;
  std::vector<std::string> keys() const;
  // The value of the first part with that key.
  std::optional<std::string> value(std::string_view key) const;
};

// None when the target has no "?" or holds a broken percent-encoding.
std::optional<BSeriesQuery> b_series_query(std::string_view target);

// The B-series commands a unit was sent, by command word, the session's
// polls ("status", "sonosStatus" and a Helix's "/getStatus") left out.
std::map<std::string, std::size_t> command_counts(const FakeUnit& unit);
std::size_t command_count(const FakeUnit& unit, std::string_view word);

}  // namespace kit
