#pragma once
// Made once with Debian's minisign 0.11 (minisign -G -W; minisign -S, and
// minisign -S -l for the legacy form), so the checker is held to the tool's
// own output and not only to the test signer's.
#include <string_view>

namespace fixtures {

inline constexpr std::string_view PUBLIC_KEY = R"fixture(untrusted comment: minisign public key 17166BE9DEC46D0C
RWQMbcTe6WsWF9Orc2jxV/Gs78zoklrLzFRhoQuP4wgJlGeWsSVI4jxf
)fixture";
inline constexpr std::string_view PACKAGE = R"fixture(#!/bin/sh
echo "a package signed once with minisign"
)fixture";
// minisign -S -t 'version:1.0.1'
inline constexpr std::string_view PREHASHED_SIGNATURE = R"fixture(untrusted comment: signature from minisign secret key
RUQMbcTe6WsWFzeojqYMBbXb+Ph/NlgdApdBRT4cbaBJlqE6YFAuWkNUoYmC+YAa0G/PZ0PPtsu7kgQtQkkQ0DWPXimoJCECCAc=
trusted comment: version:1.0.1
Lw2E3iElSm3J5FJuIXA/W+neoRQYyb2BBMjN7ynm76oMEmPYmE1yADMsaQ1zY2fBTIjkg5XCCpCT30nIzErCAw==
)fixture";
// minisign -S -l -t 'timestamp:1766000000<TAB>file:pkg.sh<TAB>version:1.0.1'
inline constexpr std::string_view LEGACY_SIGNATURE = R"fixture(untrusted comment: signature from minisign secret key
RWQMbcTe6WsWF1zeudjFZ2HGyn/wZ3bcrULOoIcnLiXc+FyCH64uxWs/v2ii1w/ZO3fHjNJQ5bZ9B6TJWpGHxTBrt5kS4SUJ3go=
trusted comment: timestamp:1766000000	file:pkg.sh	version:1.0.1
CSwCN7hv9f5lo6SpElZNs7RvitB9fzKyO26pBmjZU0P9mnhJ/hBWxkVA24SMhAV4rUDm6Bc2KdnxUr9GULQaBw==
)fixture";

}  // namespace fixtures
