/*
 * Ties each error code to its wire name and HTTP status in one table that the look-ups scan in
 * either direction, so a new code needs its row here to travel.
 */
#include "ApiError.h"

#include <array>
#include <nlohmann/json.hpp>

namespace {
struct CodeRow {
  ApiError::Code Code;
  const char* Name;
  int Status;
};
constexpr std::array<CodeRow, 7> kCodes{{
    {ApiError::Code::BadRequest, "bad_request", 400},
    {ApiError::Code::NotSignedIn, "not_signed_in", 401},
    {ApiError::Code::NotFound, "not_found", 404},
    {ApiError::Code::Conflict, "conflict", 409},
    {ApiError::Code::TooLarge, "too_large", 413},
    {ApiError::Code::RateLimited, "rate_limited", 429},
    {ApiError::Code::Failed, "failed", 500},
}};
}  // namespace

nlohmann::json ApiError::Json() const {
  return {{"error", {{"code", NameOf(code_)}, {"message", what()}}}};
}

std::string ApiError::Body() const { return Json().dump(); }

int ApiError::HttpStatusOf(Code code) {
  for (const CodeRow& row : kCodes) {
    if (row.Code == code) return row.Status;
  }
  // A code without a row reads as 500 here and as "failed" in NameOf, the same pair the Failed row
  // gives.
  return 500;
}

const char* ApiError::NameOf(Code code) {
  for (const CodeRow& row : kCodes) {
    if (row.Code == code) return row.Name;
  }
  return "failed";
}

std::optional<ApiError::Code> ApiError::CodeNamed(std::string_view name) {
  for (const CodeRow& row : kCodes) {
    if (name == row.Name) return row.Code;
  }
  return std::nullopt;
}

ApiError::Code ApiError::CodeOfStatus(int status) {
  for (const CodeRow& row : kCodes) {
    if (row.Status == status) return row.Code;
  }
  // A status outside the table falls back by its class: 418 becomes BadRequest, 503 becomes
  // Failed.
  return status >= 400 && status < 500 ? Code::BadRequest : Code::Failed;
}
