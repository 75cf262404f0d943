#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

/// An error of the games API as it travels: `{"error": {"code": "...", "message": "..."}}` with
/// the HTTP status its code stands for. The server throws it from a handler; a client reads it back
/// from an answer and maps the code onto its own statuses.
class ApiError : public std::runtime_error {
 public:
  enum class Code { BadRequest, NotSignedIn, NotFound, Conflict, TooLarge, RateLimited, Failed };

  ApiError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}

  Code GetCode() const { return code_; }
  int HttpStatus() const { return HttpStatusOf(code_); }
  /// The body an answer carries; Json() for an answer that adds to it.
  nlohmann::json Json() const;
  std::string Body() const;

  static int HttpStatusOf(Code code);
  static const char* NameOf(Code code);
  static std::optional<Code> CodeNamed(std::string_view name);
  /// The code an answer's status stands for when its body says nothing readable (a proxy's page).
  static Code CodeOfStatus(int status);

 private:
  Code code_;
};
