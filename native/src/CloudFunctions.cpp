#include "native/CloudFunctions.h"

#include <map>

namespace native {
namespace {
// Never destroyed: a stand-in that outlives static destruction (a fuzz target's) still unregisters.
std::map<std::string, FunctionHandler>& Table() {
  static auto* t = new std::map<std::string, FunctionHandler>();
  return *t;
}
}  // namespace

void CloudFunctions::Register(const std::string& name, FunctionHandler handler) {
  Table()[name] = std::move(handler);
}
void CloudFunctions::Unregister(const std::string& name) {
  Table().erase(name);
}
const FunctionHandler* CloudFunctions::Find(const std::string& name) {
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : &it->second;
}
std::vector<std::string> CloudFunctions::Names() {
  std::vector<std::string> out;
  for (auto& [n, h] : Table()) out.push_back(n);
  return out;
}

}  // namespace native
