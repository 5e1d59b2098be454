#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace TorvelCore {

// Throws the reason a data file does not read (std::runtime_error).
[[noreturn]] void BadData(const std::string& what);

// The asset key of a data file: its folder without the moved-resources prefix, then its name.
std::string DataAssetKey(const std::string& folder, const std::string& file);

// Reads the members a kind declares from one object; any other member is an authoring mistake.
class DataReader {
 public:
  // How a member of the wrong type is reported: by its name, or by the JSON library's own error.
  enum class WrongType { Named, Library };

  DataReader(const nlohmann::json& j, WrongType wrongType) : j_(j), wrongType_(wrongType) {}

  template <class T>
  void Read(const char* key, T& out) {
    if (const nlohmann::json* v = Find(key)) {
      if (wrongType_ == WrongType::Library) {
        out = v->template get<T>();
        return;
      }
      try {
        out = v->template get<T>();
      } catch (const nlohmann::json::exception&) {
        BadData(std::string("\"") + key + "\" has the wrong type");
      }
    }
  }
  // The member, marked as read; none when absent.
  const nlohmann::json* Find(const char* key);
  void Skip(const char* key) { seen_.push_back(key); }
  // Refuses the first member no read asked for.
  void Done() const;

 private:
  const nlohmann::json& j_;
  WrongType wrongType_;
  std::vector<std::string> seen_;
};

// A kind's members in the order they are read, each into its field of the object; the reader's
// `Read` overloads say how a field of each type is read. Written as a list of {key, &Kind::field}.
template <class S, class Reader>
class DataFields {
 public:
  struct Field {
    template <class T, class Owner>
    Field(const char* key, T Owner::*member) : read([key, member](Reader& r, S& s) { r.Read(key, s.*member); }) {
      static_assert(std::is_base_of_v<Owner, S>);
    }
    std::function<void(Reader&, S&)> read;
  };

  DataFields() = default;
  DataFields(std::initializer_list<Field> fields) : fields_(fields) {}
  // These members, then those of `more`.
  DataFields operator+(const DataFields& more) const {
    DataFields out = *this;
    out.fields_.insert(out.fields_.end(), more.fields_.begin(), more.fields_.end());
    return out;
  }
  void ReadAll(Reader& r, S& s) const {
    for (const Field& f : fields_) f.read(r, s);
  }

 private:
  std::vector<Field> fields_;
};

}  // namespace TorvelCore
