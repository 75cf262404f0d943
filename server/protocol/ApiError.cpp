#include "ApiError.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace {
constexpr std::array<std::pair<ApiError::Code, const char*>, 7> kNames{{
    {ApiError::Code::BadRequest, "bad_request"},
    {ApiError::Code::NotSignedIn, "not_signed_in"},
    {ApiError::Code::NotFound, "not_found"},
    {ApiError::Code::Conflict, "conflict"},
    {ApiError::Code::TooLarge, "too_large"},
    {ApiError::Code::RateLimited, "rate_limited"},
    {ApiError::Code::Failed, "failed"},
}};
}  // namespace

nlohmann::json ApiError::Json() const {
  return {{"error", {{"code", NameOf(code_)}, {"message", what()}}}};
}

std::string ApiError::Body() const { return Json().dump(); }

int ApiError::HttpStatusOf(Code code) {
  switch (code) {
    case Code::BadRequest:
      return 400;
    case Code::NotSignedIn:
      return 401;
    case Code::NotFound:
      return 404;
    case Code::Conflict:
      return 409;
    case Code::TooLarge:
      return 413;
    case Code::RateLimited:
      return 429;
    case Code::Failed:
      return 500;
  }
  return 500;
}

const char* ApiError::NameOf(Code code) {
  for (const auto& [c, name] : kNames) {
    if (c == code) return name;
  }
  return "failed";
}

std::optional<ApiError::Code> ApiError::CodeNamed(std::string_view name) {
  for (const auto& [c, n] : kNames) {
    if (name == n) return c;
  }
  return std::nullopt;
}

ApiError::Code ApiError::CodeOfStatus(int status) {
  switch (status) {
    case 400:
      return Code::BadRequest;
    case 401:
      return Code::NotSignedIn;
    case 404:
      return Code::NotFound;
    case 409:
      return Code::Conflict;
    case 413:
      return Code::TooLarge;
    case 429:
      return Code::RateLimited;
    default:
      return status >= 400 && status < 500 ? Code::BadRequest : Code::Failed;
  }
}
