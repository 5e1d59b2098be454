#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/Routine.h"

namespace Torvel {

// Caller of named web functions that take a Base64-wrapped JSON body. Nothing in the game calls it yet.
class AmazonawsConnect {
 public:
  using Callback = std::function<void(const std::string&)>;
  using Field = std::map<std::string, std::string>;

  AmazonawsConnect() = delete;

  // Function name -> endpoint address. "date" has no built-in address; it is set from configuration.
  static std::map<std::string, std::string>& LambdaHttpUrls();
  // Sent as the "token" header when not empty; never logged.
  static std::string& encryptionToken();
  static bool& m_initFirestoreSucccess();

  static void CallLambdaFunction(const std::string& func, const std::optional<Field>& field, Callback callback);
  static engine::Routine RequestFromURL(std::string url, std::string json, Callback callback, std::string func);

  static std::string Base64(const std::string& bytes);
};

}  // namespace Torvel
