#pragma once
// One request to the run loop.
#include <memory>
#include <variant>

#include "helix/discovery/candidate.hpp"

namespace helix::session {

struct Control {
  // Search again now.
  struct Rescan {};
  // Connect to this unit.
  struct Adopt {
    std::unique_ptr<discovery::Candidate> candidate;
  };

  std::variant<Rescan, Adopt> message;

  static Control rescan() { return Control{Rescan{}}; }
  static Control adopt(discovery::Candidate c) {
    return Control{Adopt{std::make_unique<discovery::Candidate>(std::move(c))}};
  }
};

}  // namespace helix::session
