/*
 * Turns a runtime type into a readable dotted name by demangling it, and cuts the namespaces off
 * that for the short form.
 */
#include "core/TypeName.h"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

namespace core {

std::string FullTypeName(const std::type_info& t) {
  int status = 0;
  // The demangler allocates its result with malloc, so it must be released with free.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && d) ? d.get() : t.name();
  // Template arguments keep their own spelling; only the outer namespaces become dots.
  std::string out;
  int depth = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '<') ++depth;
    if (c == '>') --depth;
    // At depth 0 only: a::B<c::D> becomes a.B<c::D>.
    if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ShortTypeName(const std::type_info& t) {
  std::string full = FullTypeName(t);
  int depth = 0;
  size_t cut = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    if (full[i] == '<') ++depth;
    if (full[i] == '>') --depth;
    // For Torvel.Timer.TimerSystem the cut moves to 7, then 13, leaving TimerSystem.
    if (depth == 0 && full[i] == '.') cut = i + 1;
  }
  return full.substr(cut);
}

}  // namespace core
