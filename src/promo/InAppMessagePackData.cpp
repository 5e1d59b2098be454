#include "promo/InAppMessagePackData.h"

#include <algorithm>
#include <cctype>

#include "core/NumberText.h"

namespace {

using ojson = nlohmann::ordered_json;

// A member's value as the text the stored form reads it by.
std::optional<std::string> TextOf(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "True" : "False");
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_float()) return core::NumberText::FormatDouble(v.get<double>());
  if (v.is_null()) return std::string();
  return std::nullopt;
}

bool ReadBool(const std::string& text, bool& out) {
  std::string t(core::NumberText::Trim(text));
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t == "true") return out = true, true;
  if (t == "false") return out = false, true;
  return false;
}

}  // namespace

nlohmann::ordered_json InAppMessagePackDataJsonConverter::WriteJson(const InAppMessagePackData* p) {
  if (!p || p->id.empty()) return nullptr;
  ojson o = ojson::object();
  auto text = [&](const char* name, const std::string& v) {
    if (!v.empty()) o[name] = v;
  };
  auto number = [&](const char* name, int32_t v) {
    if (v != 0) o[name] = v;
  };
  o["version"] = InAppMessagePackData::version;
  o["id"] = p->id;
  text("catalog", p->catalog);
  o["packType"] = static_cast<int32_t>(p->packType);
  number("costNum", p->costNum);
  if (p->discount != 0) o["discount"] = core::NumberText::FormatFloat(p->discount);
  text("payID", p->payID);
  text("titleStr", p->titleStr);
  text("bodyStr", p->bodyStr);
  text("imageStr", p->imageStr);
  number("lifeTime", p->lifeTime);
  text("itemid", p->itemid);
  text("uiType", p->uiType);
  text("remoteConfigKey", p->remoteConfigKey);
  if (p->RewardsContainer && p->RewardsContainer->Count() > 0) o["rewards"] = p->RewardsContainer->ToString();
  text("packArea", p->packArea);
  text("flagType", p->flagType);
  number("sort", p->sort);
  if (p->_hasShow) o["hasShow"] = true;
  if (p->ShowEndDate != engine::DateTimeOffset::MinValue()) o["ShowEndDate"] = p->ShowEndDate.UtcTicks();
  text("ExtraParameter1", p->ExtraParameter1);
  text("ExtraParameter2", p->ExtraParameter2);
  text("actionStr", p->actionStr);
  text("CR_PackageID", p->crossPromotion_packageID);
  text("CG_RemoteConfig", p->cycleGift_RemoteConfig);
  text("CG_RemoteConfigKey", p->cycleGift_RemoteConfigKey);
  return o;
}

InAppMessagePackPtr InAppMessagePackDataJsonConverter::ReadJson(const nlohmann::json& token) {
  if (!token.is_object()) return nullptr;
  auto member = [&](const char* name) -> std::optional<std::string> {
    auto it = token.find(name);
    if (it == token.end()) return std::nullopt;
    return TextOf(*it);
  };
  auto version = member("version");
  int32_t ignored = 0;
  if (!version || !core::NumberText::TryParseInt32(*version, ignored)) return nullptr;
  auto id = member("id");
  if (!id) return nullptr;

  auto p = std::make_shared<InAppMessagePackData>();
  p->id = *id;
  auto text = [&](const char* name, std::string& field) {
    if (auto v = member(name)) field = *v;
  };
  auto integer = [&](const char* name, int32_t& field) {
    int32_t n = 0;
    if (auto v = member(name); v && core::NumberText::TryParseInt32(*v, n)) field = n;
  };
  text("catalog", p->catalog);
  int32_t kind = 0;
  if (auto v = member("packType"); v && core::NumberText::TryParseInt32(*v, kind))
    p->packType = static_cast<InAppMessagePackType>(kind);
  integer("costNum", p->costNum);
  float discount = 0;
  if (auto v = member("discount"); v && core::NumberText::TryParseFloat(*v, discount)) p->discount = discount;
  text("payID", p->payID);
  text("titleStr", p->titleStr);
  text("bodyStr", p->bodyStr);
  text("imageStr", p->imageStr);
  integer("lifeTime", p->lifeTime);
  text("itemid", p->itemid);
  text("uiType", p->uiType);
  text("remoteConfigKey", p->remoteConfigKey);
  if (auto v = member("rewards")) {
    p->RewardsContainer = RewardPackContainer::ToContainer(*v);
  }
  text("packArea", p->packArea);
  text("flagType", p->flagType);
  integer("sort", p->sort);
  bool shown = false;
  if (auto v = member("hasShow"); v && ReadBool(*v, shown)) p->_hasShow = shown;
  int64_t ticks = 0;
  if (auto v = member("ShowEndDate");
      v && core::NumberText::TryParseInt64(*v, ticks) && ticks >= 0 && ticks <= engine::DateTime::MaxTicks)
    p->ShowEndDate = engine::DateTimeOffset(ticks, engine::TimeSpan(0));
  text("ExtraParameter1", p->ExtraParameter1);
  text("ExtraParameter2", p->ExtraParameter2);
  text("actionStr", p->actionStr);
  text("CR_PackageID", p->crossPromotion_packageID);
  text("CG_RemoteConfig", p->cycleGift_RemoteConfig);
  text("CG_RemoteConfigKey", p->cycleGift_RemoteConfigKey);
  return p;
}
