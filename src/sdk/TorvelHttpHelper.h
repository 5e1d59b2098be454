#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/http/Http.h"

namespace Torvel {

// The SDK layer's small HTTP client: form posts and plain fetches as step sequences on one
// long-lived component, at most four posts on the wire at once. Callers get the answer text, or
// nullopt when the request did not succeed.
class TorvelHttpHelper : public engine::MonoBehaviour {
 public:
  using Callback = std::function<void(const std::optional<std::string>&)>;
  // A form in the caller's order (the order the map is walked in).
  using Fields = std::vector<std::pair<std::string, std::string>>;

  static TorvelHttpHelper* Instance();

  static int32_t GetCurTotalRequestCount();
  static void UseRequestCount();
  static void RecycleRequestCount();

  void MakeRequest(const std::string& url, Callback callback, const Fields& param,
                   const std::optional<std::string>& binaryData = std::nullopt, int32_t timeoutSecond = 30);
  void GetRequest(const std::string& url, const Fields& get, Callback callback);

  // The address a query fetch goes to: url, "?" and key=value pairs joined by "&", unescaped.
  static std::string BuildQueryUrl(const std::string& url, const Fields& get);

  void Awake() override;

  // Where requests go; tests swap in a sender that refuses or fails to start. Null: the engine client.
  using Sender = std::function<std::shared_ptr<engine::http::Operation>(engine::http::Request)>;
  static Sender& sender();

 private:
  engine::Routine PostRoutine(std::string url, Callback callback, Fields form, bool hasForm,
                              std::optional<std::string> binaryData, int32_t timeoutSecond);
  engine::Routine GetRoutine(std::string url, Callback callback);
  static std::shared_ptr<engine::http::Operation> Start(engine::http::Request request);
};

}  // namespace Torvel
