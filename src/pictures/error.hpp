#pragma once
// Why one picture was not loaded, with the message the page shows.
#include <cstdint>
#include <string>

#include "outside/http.hpp"

namespace web_images {

struct WebImageError {
  enum class Kind : std::uint8_t { NotPublic, Unreachable, Http, NotAnImage, TooBig };

  Kind kind = Kind::NotPublic;
  std::uint16_t status = 0;  // Http
  outside::Error cause;      // Unreachable: why there was no answer

  static WebImageError not_public() { return {Kind::NotPublic, 0, {}}; }
  static WebImageError unreachable(outside::Error cause) { return {Kind::Unreachable, 0, std::move(cause)}; }
  static WebImageError http(std::uint16_t status) { return {Kind::Http, status, {}}; }
  static WebImageError not_an_image() { return {Kind::NotAnImage, 0, {}}; }
  static WebImageError too_big() { return {Kind::TooBig, 0, {}}; }

  // The sentence for the page and the log; never holds the cause.
  std::string message() const;
  // The variant's name, with the cause or the status in parentheses.
  std::string debug() const;
};

}  // namespace web_images
