#pragma once
#include <string>
#include <typeinfo>

namespace core {

// "Torvel.Timer.TimerSystem" for Torvel::Timer::TimerSystem: the name the system's types go by.
std::string FullTypeName(const std::type_info& t);
// The name without its namespace.
std::string ShortTypeName(const std::type_info& t);

template <class T>
std::string FullTypeName() {
  return FullTypeName(typeid(T));
}
template <class T>
std::string ShortTypeName() {
  return ShortTypeName(typeid(T));
}

}  // namespace core
