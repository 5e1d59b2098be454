#include "board/model/MergeItemData.h"

#include <stdexcept>

#include "board/model/MergeActionSystem.h"
#include "core/BoardText.h"
#include "core/CustomJSON.h"
#include "engine/Debug.h"

using BoardText::TextOf;
using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

MergeItemData::MergeItemData(std::string prefabName, Vector2Int gridPos, std::shared_ptr<MergeItemDefinition> definition,
                             bool isInBubble, bool isLocked, bool isInBox, Date bubbleDieTime_,
                             int32_t chargeRemainUseTimes_, int32_t totalChargedCount_, Date chargeFinishDate,
                             int32_t chargeRemainUseTimes_Auto_, int32_t totalChargedCount_Auto_,
                             Date chargeFinishDate_Auto, bool boxOpenDelayStart_, Date boxOpenDelayEndTime_,
                             int32_t spawnCount_, int32_t autoSpawnCount_, int32_t poolSpawnCount_, bool canSwallow_,
                             int32_t swallowCount_, Date modelSwitchStartTime_, bool modelSwitchChanged_,
                             Date boosterDieTime_, Date boosterAffectEndTime_, Date boosterAffectLastCheckTime_,
                             std::string firstOpenTaskBoxPond_, bool ISReduceCD_)
    : Definition(std::move(definition)),
      PrefabName(std::move(prefabName)),
      GridPos(gridPos),
      IsLocked(isLocked),
      IsInBox(isInBox),
      IsInBubble(isInBubble),
      bubbleDieTime(bubbleDieTime_),
      chargeRemainUseTimes(chargeRemainUseTimes_),
      totalChargedCount(totalChargedCount_),
      ChargeFinishDate(chargeFinishDate),
      chargeRemainUseTimes_Auto(chargeRemainUseTimes_Auto_),
      totalChargedCount_Auto(totalChargedCount_Auto_),
      ChargeFinishDate_Auto(chargeFinishDate_Auto),
      boxOpenDelayStart(boxOpenDelayStart_),
      boxOpenDelayEndTime(boxOpenDelayEndTime_),
      spawnCount(spawnCount_),
      autoSpawnCount(autoSpawnCount_),
      poolSpawnCount(poolSpawnCount_),
      canSwallow(canSwallow_),
      swallowCount(swallowCount_),
      modelSwitchStartTime(modelSwitchStartTime_),
      modelSwitchChanged(modelSwitchChanged_),
      boosterDieTime(boosterDieTime_),
      boosterAffectEndTime(boosterAffectEndTime_),
      boosterAffectLastCheckTime(boosterAffectLastCheckTime_),
      firstOpenTaskBoxPond(std::move(firstOpenTaskBoxPond_)),
      ISReduceCD(ISReduceCD_) {
  ResetSwallowItem();
}

std::shared_ptr<MergeItemData> MergeItemData::Create(const std::string& prefabName, Vector2Int gridPos,
                                                     std::shared_ptr<MergeItemDefinition> definition) {
  return std::make_shared<MergeItemData>(prefabName, gridPos, std::move(definition), false, false, false, MaxDate(), 0,
                                         0, MaxDate(), 0, 0, MaxDate(), false, MinDate(), 0, 0, 0, false, 0, MinDate(),
                                         false, MaxDate(), MinDate(), MinDate(), "", false);
}

void MergeItemData::SetData_OpenBubble() {
  if (auto* b = BubbleGO.get()) b->UnlockBubble();
}

void MergeItemData::SetData_OpenPack() {
  IsLocked = false;
  if (auto* v = ItemGO.get()) v->ShowLockedOpenEffect(false);
  MergeActionSystem::OnMergeActionEvent(MergeActionType::MapDataChange);
}

void MergeItemData::SetData_OpenBox() {
  IsInBox = false;
  if (auto* v = ItemGO.get()) v->ShowBoxBrokeEffect();
  MergeActionSystem::OnMergeActionEvent(MergeActionType::MapDataChange);
}

void MergeItemData::SetSwallowDic(std::shared_ptr<SwallowDic> wanted, std::shared_ptr<SwallowDic> swallowed) {
  if (!wanted) return;
  curSwallowItemDic = std::move(wanted);
  if (swallowed) swallowedItemDic = std::move(swallowed);
}

// ---- the per-item JSON record -------------------------------------------------------------------

namespace {

std::string DateText(const engine::DateTimeOffset& d) { return d.ToString(); }

std::string MapText(const SwallowDic& m) {
  JSONNode o = CustomJSONObject::CreateDict();
  for (auto& [k, v] : m) o->Set(k, v);
  return CustomJSON::Serialize(o, false);
}

int32_t IntOr(const JSONNode& rec, const char* key, int32_t fallback) {
  int32_t v = 0;
  return BoardText::TryInt(TextOf(BoardText::Cell(rec, key)), v) ? v : fallback;
}
bool Flag(const JSONNode& rec, const char* key) {
  bool b = false;
  return BoardText::TryBool(TextOf(BoardText::Cell(rec, key)), b) && b;
}
engine::DateTimeOffset DateOr(const JSONNode& rec, const char* key, engine::DateTimeOffset fallback) {
  auto c = BoardText::Cell(rec, key);
  if (!c) return fallback;
  engine::DateTimeOffset d;
  return engine::DateTimeOffset::TryParse(TextOf(c), d) ? d : fallback;
}
std::shared_ptr<SwallowDic> MapOf(const std::string& text) {
  JSONNode n = CustomJSON::Deserialize(text, false);
  if (!n || !n->isDict()) throw std::runtime_error("swallow map is not a JSON object: " + text);
  auto m = std::make_shared<SwallowDic>();
  for (auto& [k, v] : *n->dict()) {
    int32_t c = 0;
    if (!v || !BoardText::TryInt(v->s(), c)) throw std::runtime_error("swallow count is not an integer: " + k);
    (*m)[k] = c;
  }
  return m;
}

}  // namespace

JSONNode MergeItemData::DataToJson(const MergeItemData* item) {
  JSONNode o = CustomJSONObject::CreateDict();
  if (!item || item->PrefabName.empty()) return o;
  try {
    const MergeItemData& d = *item;
    o->Set("name", d.PrefabName);
    o->Set("x", d.GridPos.x);
    o->Set("y", d.GridPos.y);
    if (d.IsLocked) o->Set("lock", true);
    if (d.IsInBox) o->Set("box", true);
    if (d.IsInBubble) o->Set("bubble", true);
    if (d.IsInBubble && !(d.bubbleDieTime == MaxDate())) o->Set("dieDate", DateText(d.bubbleDieTime));
    if (d.chargeRemainUseTimes > 0) o->Set("remainUse", d.chargeRemainUseTimes);
    if (d.totalChargedCount > 0) o->Set("remainTotal", d.totalChargedCount);
    if (!(d.ChargeFinishDate == MaxDate())) o->Set("chargeFinish", DateText(d.ChargeFinishDate));
    if (d.chargeRemainUseTimes_Auto > 0) o->Set("remainUse_auto", d.chargeRemainUseTimes_Auto);
    if (d.totalChargedCount_Auto > 0) o->Set("remainTotal_auto", d.totalChargedCount_Auto);
    if (!(d.ChargeFinishDate_Auto == MaxDate())) o->Set("chargeFinish_auto", DateText(d.ChargeFinishDate_Auto));
    if (d.boxOpenDelayStart) o->Set("boxOpen", true);
    if (!(d.boxOpenDelayEndTime == MinDate())) o->Set("boxDelay", DateText(d.boxOpenDelayEndTime));
    if (d.spawnCount != 0) o->Set("spawnCount", d.spawnCount);
    if (d.autoSpawnCount != 0) o->Set("autoSpawnCount", d.autoSpawnCount);
    if (d.poolSpawnCount != 0) o->Set("poolSpawnCount", d.poolSpawnCount);
    if (d.canSwallow) o->Set("canSwallow", true);
    if (d.swallowCount != 0) o->Set("swallowCount", d.swallowCount);
    if (d.ISReduceCD) o->Set("ISReduceCD", true);
    if (!(d.modelSwitchStartTime == MinDate())) o->Set("modelSwitchStartTime", DateText(d.modelSwitchStartTime));
    if (d.modelSwitchChanged) o->Set("modelSwitchChanged", true);
    if (!(d.boosterDieTime == MaxDate())) o->Set("boosterDieTime", DateText(d.boosterDieTime));
    if (!(d.boosterAffectEndTime == MinDate())) o->Set("boosterAffectEndTime", DateText(d.boosterAffectEndTime));
    if (!(d.boosterAffectLastCheckTime == MinDate()))
      o->Set("boosterAffectLastCheckTime", DateText(d.boosterAffectLastCheckTime));
    if (d.curSwallowItemDic && !d.curSwallowItemDic->empty()) o->Set("curSwallowItemDic", MapText(*d.curSwallowItemDic));
    if (d.swallowedItemDic && !d.swallowedItemDic->empty()) o->Set("swallowedItemDic", MapText(*d.swallowedItemDic));
    if (!d.firstOpenTaskBoxPond.empty()) o->Set("firstOpenTaskBoxPond", d.firstOpenTaskBoxPond);
    return o;
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("DataToJson error!") + e.what());
    return CustomJSONObject::CreateDict();
  }
}

std::shared_ptr<MergeItemData> MergeItemData::JsonToData(const JSONNode& rec) {
  if (!rec || !rec->isDict()) return nullptr;
  std::string name = TextOf(BoardText::Cell(rec, "name"));
  if (name.empty()) {
    engine::Debug::LogError("存储的数据没有prefabName！");
    return nullptr;
  }
  auto xc = BoardText::Cell(rec, "x"), yc = BoardText::Cell(rec, "y");
  if (!xc || !yc) {
    engine::Debug::LogError("存储的数据没有格子坐标！");
    return nullptr;
  }
  int32_t x = 0, y = 0;
  if (!BoardText::TryInt(TextOf(xc), x) || !BoardText::TryInt(TextOf(yc), y)) {
    engine::Debug::LogError("存储的数据没有格子坐标错误！x:" + TextOf(xc) + ",y:" + TextOf(yc));
    return nullptr;
  }
  try {
    bool bubble = Flag(rec, "bubble");
    Date dieDate = DateOr(rec, "dieDate", MaxDate());
    std::shared_ptr<SwallowDic> wanted, swallowed;
    if (auto c = BoardText::Cell(rec, "curSwallowItemDic")) wanted = MapOf(TextOf(c));
    if (auto c = BoardText::Cell(rec, "swallowedItemDic")) swallowed = MapOf(TextOf(c));
    auto def = MergeItemDefinition::Find(name);
    if (!def) throw std::runtime_error("no catalogue entry for " + name);
    auto item = std::make_shared<MergeItemData>(
        name, Vector2Int(x, y), def, bubble, Flag(rec, "lock"), Flag(rec, "box"), dieDate,
        IntOr(rec, "remainUse", 0), IntOr(rec, "remainTotal", 0),
        DateOr(rec, "chargeFinish", MaxDate()), IntOr(rec, "remainUse_auto", 0),
        IntOr(rec, "remainTotal_auto", 0), DateOr(rec, "chargeFinish_auto", MaxDate()),
        Flag(rec, "boxOpen"), DateOr(rec, "boxDelay", MinDate()), IntOr(rec, "spawnCount", 0),
        IntOr(rec, "autoSpawnCount", 0), IntOr(rec, "poolSpawnCount", 0), Flag(rec, "canSwallow"),
        IntOr(rec, "swallowCount", 0), DateOr(rec, "modelSwitchStartTime", MinDate()), Flag(rec, "modelSwitchChanged"),
        DateOr(rec, "boosterDieTime", MaxDate()), DateOr(rec, "boosterAffectEndTime", MinDate()),
        DateOr(rec, "boosterAffectLastCheckTime", MinDate()), TextOf(BoardText::Cell(rec, "firstOpenTaskBoxPond")),
        Flag(rec, "ISReduceCD"));
    if (wanted) item->SetSwallowDic(wanted, swallowed);
    return item;
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("JsonToData error!----------") + e.what());
    return nullptr;
  }
}

// ---- the direct writer ---------------------------------------------------------------------------

namespace {

void AppendEscaped(const std::string& s, std::string& out) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  out += '"';
}

void AppendTwo(int v, std::string& out) {
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

struct RecordWriter {
  std::string& out;
  bool first = true;
  void Key(const char* k) {
    out += first ? "" : ",";
    first = false;
    out += '"';
    out += k;
    out += "\":";
  }
  void Int(const char* k, int32_t v) {
    Key(k);
    out += std::to_string(v);
  }
  void True(const char* k) {
    Key(k);
    out += "true";
  }
  void Text(const char* k, const std::string& v) {
    Key(k);
    AppendEscaped(v, out);
  }
  void Date(const char* k, const engine::DateTimeOffset& d) {
    Key(k);
    out += '"';
    MergeItemData::AppendDate(d, out);
    out += '"';
  }
  void Map(const char* k, const SwallowDic& m) {
    std::string inner = "{";
    bool f = true;
    for (auto& [name, count] : m) {
      if (!f) inner += ',';
      f = false;
      AppendEscaped(name, inner);
      inner += ':';
      inner += std::to_string(count);
    }
    inner += '}';
    Text(k, inner);
  }
};

}  // namespace

void MergeItemData::AppendDate(const Date& d, std::string& out) {
  engine::DateTime t = d.dateTime();
  out += std::to_string(t.Month());
  out += '/';
  out += std::to_string(t.Day());
  out += '/';
  int y = t.Year();
  out += static_cast<char>('0' + y / 1000);
  out += static_cast<char>('0' + y / 100 % 10);
  AppendTwo(y % 100, out);
  out += ' ';
  int h = t.Hour() % 12;
  out += std::to_string(h == 0 ? 12 : h);
  out += ':';
  AppendTwo(t.Minute(), out);
  out += ':';
  AppendTwo(t.Second(), out);
  out += t.Hour() < 12 ? " AM " : " PM ";
  int off = d.OffsetMinutes();
  out += off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  AppendTwo(off / 60, out);
  out += ':';
  AppendTwo(off % 60, out);
}

void MergeItemData::AppendJson(const MergeItemData* item, std::string& out) {
  if (!item || item->PrefabName.empty()) {
    out += "{}";
    return;
  }
  const MergeItemData& d = *item;
  out += '{';
  RecordWriter w{out};
  w.Text("name", d.PrefabName);
  w.Int("x", d.GridPos.x);
  w.Int("y", d.GridPos.y);
  if (d.IsLocked) w.True("lock");
  if (d.IsInBox) w.True("box");
  if (d.IsInBubble) w.True("bubble");
  if (d.IsInBubble && !(d.bubbleDieTime == MaxDate())) w.Date("dieDate", d.bubbleDieTime);
  if (d.chargeRemainUseTimes > 0) w.Int("remainUse", d.chargeRemainUseTimes);
  if (d.totalChargedCount > 0) w.Int("remainTotal", d.totalChargedCount);
  if (!(d.ChargeFinishDate == MaxDate())) w.Date("chargeFinish", d.ChargeFinishDate);
  if (d.chargeRemainUseTimes_Auto > 0) w.Int("remainUse_auto", d.chargeRemainUseTimes_Auto);
  if (d.totalChargedCount_Auto > 0) w.Int("remainTotal_auto", d.totalChargedCount_Auto);
  if (!(d.ChargeFinishDate_Auto == MaxDate())) w.Date("chargeFinish_auto", d.ChargeFinishDate_Auto);
  if (d.boxOpenDelayStart) w.True("boxOpen");
  if (!(d.boxOpenDelayEndTime == MinDate())) w.Date("boxDelay", d.boxOpenDelayEndTime);
  if (d.spawnCount != 0) w.Int("spawnCount", d.spawnCount);
  if (d.autoSpawnCount != 0) w.Int("autoSpawnCount", d.autoSpawnCount);
  if (d.poolSpawnCount != 0) w.Int("poolSpawnCount", d.poolSpawnCount);
  if (d.canSwallow) w.True("canSwallow");
  if (d.swallowCount != 0) w.Int("swallowCount", d.swallowCount);
  if (d.ISReduceCD) w.True("ISReduceCD");
  if (!(d.modelSwitchStartTime == MinDate())) w.Date("modelSwitchStartTime", d.modelSwitchStartTime);
  if (d.modelSwitchChanged) w.True("modelSwitchChanged");
  if (!(d.boosterDieTime == MaxDate())) w.Date("boosterDieTime", d.boosterDieTime);
  if (!(d.boosterAffectEndTime == MinDate())) w.Date("boosterAffectEndTime", d.boosterAffectEndTime);
  if (!(d.boosterAffectLastCheckTime == MinDate())) w.Date("boosterAffectLastCheckTime", d.boosterAffectLastCheckTime);
  if (d.curSwallowItemDic && !d.curSwallowItemDic->empty()) w.Map("curSwallowItemDic", *d.curSwallowItemDic);
  if (d.swallowedItemDic && !d.swallowedItemDic->empty()) w.Map("swallowedItemDic", *d.swallowedItemDic);
  if (!d.firstOpenTaskBoxPond.empty()) w.Text("firstOpenTaskBoxPond", d.firstOpenTaskBoxPond);
  out += '}';
}
