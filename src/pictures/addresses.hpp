#pragma once
// Which addresses count as public internet addresses: pictures are loaded
// from nowhere else (not the local network, not this computer, not any
// reserved or special-purpose range).
#include <boost/asio/ip/address.hpp>

namespace web_images {

bool is_public_ipv4(const boost::asio::ip::address_v4& address);
// IPv6 addresses that carry an IPv4 address a translator reaches (mapped,
// translated, NAT64, 6to4) are judged by that address; Teredo is refused.
bool is_public_ip(const boost::asio::ip::address& address);

}  // namespace web_images
