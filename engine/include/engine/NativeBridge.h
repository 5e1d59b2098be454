#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// A boxed argument or result of a native call, as the phone's bridge passes them.
using NativeValue = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string>;

// The one door from the game to the platform's native SDK: a static class reached by method name.
// The native layer (or a test) installs the handler; with none installed every call answers empty.
class NativeBridge {
 public:
  using Handler = std::function<NativeValue(const std::string& method, const std::vector<NativeValue>& args)>;
  static void Install(Handler h);
  static void Uninstall();
  static bool installed();
  static NativeValue Call(const std::string& method, const std::vector<NativeValue>& args = {});

  static bool AsBool(const NativeValue& v, bool def = false);
  static int32_t AsInt(const NativeValue& v, int32_t def = 0);
  static int64_t AsLong(const NativeValue& v, int64_t def = 0);
  static float AsFloat(const NativeValue& v, float def = 0);
  static std::string AsString(const NativeValue& v, const std::string& def = "");
};

}  // namespace engine
