/*
 * Forwards named calls to one process-wide handler and unpacks the variant values that come back.
 * Install replaces the previous handler. The conversion helpers look for the wanted type first,
 * then for a few related ones, and otherwise return the caller's default.
 */
#include "engine/NativeBridge.h"

#include <cstdlib>

namespace engine {
namespace {
NativeBridge::Handler& H() {
  static NativeBridge::Handler h;
  return h;
}
}  // namespace

void NativeBridge::Install(Handler h) {
  H() = std::move(h);
}
void NativeBridge::Uninstall() {
  H() = nullptr;
}
bool NativeBridge::installed() {
  return static_cast<bool>(H());
}
NativeValue NativeBridge::Call(const std::string& method, const std::vector<NativeValue>& args) {
  // Calling an empty std::function throws, so without a handler the result is a value-initialized
  // NativeValue.
  if (!H()) return {};
  return H()(method, args);
}

bool NativeBridge::AsBool(const NativeValue& v, bool def) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* i = std::get_if<int32_t>(&v)) return *i != 0;
  return def;
}
int32_t NativeBridge::AsInt(const NativeValue& v, int32_t def) {
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  // A plain cast: the number is kept just for values that fit 32 bits.
  if (auto* l = std::get_if<int64_t>(&v)) return static_cast<int32_t>(*l);
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return def;
}
// Unlike AsInt, this does not take a bool: true gives def.
int64_t NativeBridge::AsLong(const NativeValue& v, int64_t def) {
  if (auto* l = std::get_if<int64_t>(&v)) return *l;
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  return def;
}
float NativeBridge::AsFloat(const NativeValue& v, float def) {
  if (auto* f = std::get_if<float>(&v)) return *f;
  if (auto* d = std::get_if<double>(&v)) return static_cast<float>(*d);
  if (auto* i = std::get_if<int32_t>(&v)) return static_cast<float>(*i);
  return def;
}
std::string NativeBridge::AsString(const NativeValue& v, const std::string& def) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return def;
}

}  // namespace engine
