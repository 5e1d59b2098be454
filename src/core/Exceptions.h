/*
 * Gives the game distinct error types, so a catch clause can pick one kind. Five derive from
 * std::runtime_error, but ArgumentException derives from std::invalid_argument, a
 * std::logic_error, so a handler for std::runtime_error lets it pass; std::exception covers both
 * branches.
 */
#pragma once
#include <stdexcept>
#include <string>

namespace core {

// The error kinds the game's code raises and catches by kind.
struct FormatException : std::runtime_error {
  explicit FormatException(const std::string& m = "Input string was not in a correct format.")
      : std::runtime_error(m) {}
};
struct OverflowException : std::runtime_error {
  explicit OverflowException(const std::string& m = "Value was either too large or too small.")
      : std::runtime_error(m) {}
};
struct InvalidCastException : std::runtime_error {
  explicit InvalidCastException(const std::string& m = "Specified cast is not valid.") : std::runtime_error(m) {}
};
// Has no default text, so whoever throws it must supply the message.
struct InvalidOperationException : std::runtime_error {
  explicit InvalidOperationException(const std::string& m) : std::runtime_error(m) {}
};
struct KeyNotFoundException : std::runtime_error {
  explicit KeyNotFoundException(const std::string& m = "The given key was not present in the dictionary.")
      : std::runtime_error(m) {}
};
struct ArgumentException : std::invalid_argument {
  explicit ArgumentException(const std::string& m) : std::invalid_argument(m) {}
};

}  // namespace core
