#include "pictures/addresses.hpp"

#include <array>
#include <cstdint>

namespace web_images {

namespace {

struct Range4 {
  std::uint32_t base;
  unsigned prefix;
};

constexpr std::uint32_t v4(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

constexpr std::array<Range4, 14> NOT_PUBLIC_V4{{
    {v4(0, 0, 0, 0), 8},        // this network
    {v4(10, 0, 0, 0), 8},       // private
    {v4(100, 64, 0, 0), 10},    // shared address space (carrier-grade NAT)
    {v4(127, 0, 0, 0), 8},      // loopback
    {v4(169, 254, 0, 0), 16},   // link-local
    {v4(172, 16, 0, 0), 12},    // private
    {v4(192, 0, 0, 0), 24},     // protocol assignments
    {v4(192, 0, 2, 0), 24},     // documentation
    {v4(192, 168, 0, 0), 16},   // private
    {v4(198, 18, 0, 0), 15},    // benchmarking
    {v4(198, 51, 100, 0), 24},  // documentation
    {v4(203, 0, 113, 0), 24},   // documentation
    {v4(224, 0, 0, 0), 4},      // multicast
    {v4(240, 0, 0, 0), 4},      // reserved, and the broadcast address
}};

bool in(std::uint32_t a, const Range4& r) {
  const std::uint32_t mask = ~std::uint32_t{0} << (32 - r.prefix);
  return (a & mask) == r.base;
}

std::uint16_t group(const boost::asio::ip::address_v6::bytes_type& b, int i) {
  return static_cast<std::uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
}

}  // namespace

bool is_public_ipv4(const boost::asio::ip::address_v4& address) {
  const std::uint32_t a = address.to_uint();
  for (const auto& r : NOT_PUBLIC_V4)
    if (in(a, r)) return false;
  return true;
}

bool is_public_ip(const boost::asio::ip::address& address) {
  if (address.is_v4()) return is_public_ipv4(address.to_v4());
  const auto b = address.to_v6().to_bytes();
  auto zero_groups = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      if (group(b, i) != 0) return false;
    return true;
  };
  auto last_v4 = [&] { return boost::asio::ip::address_v4({b[12], b[13], b[14], b[15]}); };

  // Addresses a translator turns into the IPv4 address they carry: that
  // address decides. IPv4-mapped (::ffff:0:0/96), IPv4-translated
  // (::ffff:0:0:0/96) and the well-known NAT64 prefix (64:ff9b::/96).
  const bool mapped = zero_groups(0, 5) && group(b, 5) == 0xffff;
  const bool translated = zero_groups(0, 4) && group(b, 4) == 0xffff && group(b, 5) == 0;
  const bool nat64 = group(b, 0) == 0x0064 && group(b, 1) == 0xff9b && zero_groups(2, 6);
  if (mapped || translated || nat64) return is_public_ipv4(last_v4());
  // 6to4 (2002::/16) carries its IPv4 address in the 32 bits after the prefix.
  if (group(b, 0) == 0x2002) return is_public_ipv4(boost::asio::ip::address_v4({b[2], b[3], b[4], b[5]}));
  // Local-use NAT64 (64:ff9b:1::/48), read as its /96 form like the
  // well-known prefix.
  if (group(b, 0) == 0x0064 && group(b, 1) == 0xff9b && group(b, 2) == 0x0001) return is_public_ipv4(last_v4());
  // Teredo (2001::/32) reaches a hidden IPv4 host through a relay.
  if (group(b, 0) == 0x2001 && group(b, 1) == 0) return false;
  // ::, ::1 and every other address whose first 96 bits are zero
  // (the IPv4-compatible ones).
  if (zero_groups(0, 6)) return false;
  if (b[0] == 0xff) return false;                          // ff00::/8 multicast
  if ((b[0] & 0xfe) == 0xfc) return false;                 // fc00::/7 unique local
  if (b[0] == 0xfe && (b[1] & 0x80) == 0x80) return false;  // fe80::/9 link- and site-local
  if (group(b, 0) == 0x2001 && group(b, 1) == 0x0db8) return false;  // documentation
  return true;
}

}  // namespace web_images
