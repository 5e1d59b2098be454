#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// One reward: a name (item, currency or experience word), a count, and why and for what it is
// granted. Granting is the caller's business; this is data only. The text form "name,num[,source
// [,target]]" travels inside purchase payloads, message actions, code replies and stored offers.
class RewardPack {
 public:
  RewardPack() = default;
  RewardPack(std::optional<std::string> name, int32_t num);
  RewardPack(std::optional<std::string> name, int32_t num, std::optional<std::string> source,
             std::optional<std::string> target);
  virtual ~RewardPack() = default;

  const std::string& Name() const { return _name; }
  void SetName(std::optional<std::string> name) { _name = name.value_or(""); }
  int32_t Num = 0;

  // The pack's own source when set, else the one stamped by the container holding it.
  std::string Source() const;
  void SetSource(std::optional<std::string> source) { _source = source.value_or(""); }
  std::string Target() const;
  void SetTarget(std::optional<std::string> target) { _target = target.value_or(""); }

  virtual std::string ToString() const;
  virtual bool IsValid() const { return !_name.empty() && Num > 0; }

  // With belongToContainer the values become the container stamps, kept as given (none allowed).
  void SetSourceAndTarget(std::optional<std::string> source, std::optional<std::string> target, bool belongToContainer);

  // Never null: malformed text gives an empty, invalid pack.
  static std::shared_ptr<RewardPack> ToReward(std::string_view text);

  // {"name","num"[,"source"][,"target"]}; JSON null for no pack.
  static nlohmann::ordered_json PackToJObject(const RewardPack* pack);
  // Null for a JSON null or an object without "name". A "num" that is not an integer throws
  // (core::FormatException, core::OverflowException or core::InvalidCastException), as does a
  // value that is not an object.
  template <class Json>
  static std::shared_ptr<RewardPack> JObjectToPack(const Json& obj);

 private:
  friend class RewardPackContainer;
  std::string _name;
  std::optional<std::string> _sourceInContainer;
  std::string _source;
  std::optional<std::string> _targetInContainer;
  std::string _target;
};

// An ordered list of packs with a source and target of their own, stamped into every pack it
// holds. Packs are shared: adding one stamps the caller's object in place.
class RewardPackContainer {
 public:
  explicit RewardPackContainer(std::optional<std::string> source = std::nullopt,
                               std::optional<std::string> target = std::nullopt);
  virtual ~RewardPackContainer() = default;

  const std::vector<std::shared_ptr<RewardPack>>& Rewards() const { return rewards_; }
  std::optional<std::string> Source;
  std::optional<std::string> Target;

  int32_t Count() const { return static_cast<int32_t>(rewards_.size()); }
  void SetSourceAndTarget(std::optional<std::string> source, std::optional<std::string> target);
  // An invalid pack is dropped silently; equal names stay separate entries. No pack at all is a
  // caller error (core::ArgumentException).
  void AddReward(const std::shared_ptr<RewardPack>& reward);

  // "source,target:pack;pack"; an empty container without source or target is ",:".
  virtual std::string ToString() const;
  // Never null and never fails: text of the wrong shape gives an empty container.
  static std::shared_ptr<RewardPackContainer> ToContainer(std::string_view text);

  // The packs' object forms in order; JSON null for no container. The container's own source and
  // target are not written: they appear only as each pack's fallbacks.
  static nlohmann::ordered_json ContainerToJArray(const RewardPackContainer* container);
  // Null for a JSON null. An element that is neither an object nor null throws, and so does a bad
  // "num"; unnamed packs and counts of 0 or below are dropped.
  template <class Json>
  static std::shared_ptr<RewardPackContainer> JArrayToContainer(const Json& array,
                                                                std::optional<std::string> containerSource,
                                                                std::optional<std::string> containerTarget);

 private:
  std::vector<std::shared_ptr<RewardPack>> rewards_;
};

// The field converter for records holding a container: reading takes a JSON array only (null and
// anything else throw core::InvalidCastException) and ignores any value the field held; writing
// gives JSON null for no container.
struct RewardPackContainerJsonConverter {
  template <class Json>
  static std::shared_ptr<RewardPackContainer> ReadJson(const Json& token);
  static nlohmann::ordered_json WriteJson(const RewardPackContainer* container);
  static nlohmann::ordered_json WriteJson(const std::shared_ptr<RewardPackContainer>& container) {
    return WriteJson(container.get());
  }
};

extern template std::shared_ptr<RewardPack> RewardPack::JObjectToPack(const nlohmann::json&);
extern template std::shared_ptr<RewardPack> RewardPack::JObjectToPack(const nlohmann::ordered_json&);
extern template std::shared_ptr<RewardPackContainer> RewardPackContainer::JArrayToContainer(const nlohmann::json&,
                                                                                            std::optional<std::string>,
                                                                                            std::optional<std::string>);
extern template std::shared_ptr<RewardPackContainer> RewardPackContainer::JArrayToContainer(
    const nlohmann::ordered_json&, std::optional<std::string>, std::optional<std::string>);
extern template std::shared_ptr<RewardPackContainer> RewardPackContainerJsonConverter::ReadJson(const nlohmann::json&);
extern template std::shared_ptr<RewardPackContainer> RewardPackContainerJsonConverter::ReadJson(
    const nlohmann::ordered_json&);
