#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace native {

class LocalCloud;

// One cloud-function call as its handler sees it.
struct FunctionCall {
  std::string name;
  std::string uid;        // the calling account; empty when signed out
  nlohmann::json params;  // always an object ({} for an empty parameter text)
  LocalCloud& cloud;
};

// What a handler answers: a JSON object for the success callback, or an error object.
struct FunctionResult {
  bool ok = true;
  nlohmann::json body = nlohmann::json::object();
  static FunctionResult Ok(nlohmann::json body = nlohmann::json::object()) { return {true, std::move(body)}; }
  static FunctionResult Fail(const std::string& code, const std::string& message) {
    return {false, nlohmann::json{{"code", code}, {"message", message}}};
  }
};

using FunctionHandler = std::function<FunctionResult(FunctionCall&)>;

// Cloud functions by name. The subsystems that own a function register its handler here; a name
// that nobody registered answers the failure callback.
class CloudFunctions {
 public:
  static void Register(const std::string& name, FunctionHandler handler);
  static void Unregister(const std::string& name);
  static const FunctionHandler* Find(const std::string& name);
  static std::vector<std::string> Names();
};

}  // namespace native
