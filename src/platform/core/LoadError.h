#pragma once

#include <stdexcept>
#include <string>

/// A scene or template file that cannot be loaded; the message names the file and object path.
/// Only the loader throws it, and the loader's callers turn it into a reported failure.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
