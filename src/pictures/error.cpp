/*
 * Puts a picture failure into words twice: a sentence for people, and a short variant name for
 * diagnosis that alone carries the underlying cause.
 */
#include "pictures/error.hpp"

namespace web_images {

std::string WebImageError::message() const {
  switch (kind) {
    case Kind::NotPublic: return "That isn't a web address Dorvane will load a picture from.";
    case Kind::Unreachable: return "The picture couldn't be loaded.";
    case Kind::Http: return "The picture couldn't be loaded (HTTP " + std::to_string(status) + ").";
    case Kind::NotAnImage: return "That address isn't a picture.";
    case Kind::TooBig: return "The picture is too big.";
  }
  // Reached only if `kind` holds none of the named values, since each of them returns above.
  return {};
}

std::string WebImageError::debug() const {
  switch (kind) {
    case Kind::NotPublic: return "NotPublic";
    case Kind::Unreachable: return "Unreachable(" + cause.text + ")";
    case Kind::Http: return "Http(" + std::to_string(status) + ")";
    case Kind::NotAnImage: return "NotAnImage";
    case Kind::TooBig: return "TooBig";
  }
  return {};
}

}  // namespace web_images
