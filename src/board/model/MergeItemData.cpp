/*
 * Builds item records, changes their lock and box state, and converts them to and from JSON.
 * DataToJson builds a node tree, while AppendJson writes the text straight into a string with the
 * same keys, order and conditions; JsonToData reads a record back. Fields at their default value
 * are left out on writing, and the reader fills the same defaults in, so the three methods must be
 * changed together. Swallow dictionaries travel as JSON text inside a string value.
 */
#include "board/model/MergeItemData.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

#include "board/model/MergeActionSystem.h"
#include "core/BoardText.h"
#include "core/CustomJSON.h"
#include "engine/Debug.h"

using BoardText::TextOf;
using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::CustomJSONObject;
using Sorvex::Utils::JSONNode;

MergeItemData::MergeItemData(std::string prefabName, Vector2Int gridPos,
                             std::shared_ptr<MergeItemDefinition> definition, bool isInBubble, bool isLocked,
                             bool isInBox, Date bubbleDieTime_, int32_t chargeRemainUseTimes_,
                             int32_t totalChargedCount_, Date chargeFinishDate, int32_t chargeRemainUseTimes_Auto_,
                             int32_t totalChargedCount_Auto_, Date chargeFinishDate_Auto, bool boxOpenDelayStart_,
                             Date boxOpenDelayEndTime_, int32_t spawnCount_, int32_t autoSpawnCount_,
                             int32_t poolSpawnCount_, bool canSwallow_, int32_t swallowCount_,
                             Date modelSwitchStartTime_, bool modelSwitchChanged_, Date boosterDieTime_,
                             Date boosterAffectEndTime_, Date boosterAffectLastCheckTime_,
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
  // Needs Definition, which is set by now. A swallowing item starts with a freshly drawn request;
  // JsonToData replaces it afterwards when the record holds a saved one.
  ResetSwallowItem();
}

// A plain, idle item: no lock, box, bubble, charges or running countdown. All scalar fields have
// the defaults that the JSON writers leave out, so apart from a swallow request its record is just
// name, x and y.
std::shared_ptr<MergeItemData> MergeItemData::Create(const std::string& prefabName, Vector2Int gridPos,
                                                     std::shared_ptr<MergeItemDefinition> definition) {
  return std::make_shared<MergeItemData>(prefabName, gridPos, std::move(definition), false, false, false, MaxDate(), 0,
                                         0, MaxDate(), 0, 0, MaxDate(), false, MinDate(), 0, 0, 0, false, 0, MinDate(),
                                         false, MaxDate(), MinDate(), MinDate(), "", false);
}

void MergeItemData::SetData_OpenBubble() {
  // The reference may be empty while no bubble view exists; then nothing happens.
  if (auto* b = BubbleGO.get()) b->UnlockBubble();
}

void MergeItemData::SetData_OpenPack() {
  // The flag changes before the event is sent, so listeners see the item already unlocked. Without
  // a view the effect is skipped, but the data and the event still go through.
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
  // Without wanted counts nothing changes, not even the eaten ones. With wanted counts alone, the
  // current eaten counts stay.
  if (!wanted) return;
  curSwallowItemDic = std::move(wanted);
  if (swallowed) swallowedItemDic = std::move(swallowed);
}

// ---- the per-item JSON record -------------------------------------------------------------------

namespace {

std::string DateText(const engine::DateTimeOffset& d) {
  return d.ToString();
}

// Gives text, not a node: the caller stores it as a string value, and MapOf parses that string
// again.
std::string MapText(const SwallowDic& m) {
  JSONNode o = CustomJSONObject::CreateDict();
  for (auto& [k, v] : m) o->Set(k, v);
  return CustomJSON::Serialize(o, false);
}

// A missing key and a text that is not an integer both give the fallback.
int32_t IntOr(const JSONNode& rec, const char* key, int32_t fallback) {
  int32_t v = 0;
  return BoardText::TryInt(TextOf(BoardText::Cell(rec, key)), v) ? v : fallback;
}
bool Flag(const JSONNode& rec, const char* key) {
  bool b = false;
  // A missing or unreadable flag counts as false, which is why the writers only write flags that
  // are true.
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
  // Thrown errors are caught in JsonToData, which then drops the whole record rather than restore
  // an item with a wrong request.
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

// A null item or one without a name gives an empty object, which JsonToData reads back as null.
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
    // The end of the bubble is saved only while the item is in one, so a leftover date is not
    // carried along.
    if (d.IsInBubble && !(d.bubbleDieTime == MaxDate())) o->Set("dieDate", DateText(d.bubbleDieTime));
    // Charge counts are saved only when positive, so a negative one comes back as 0. The spawn
    // counts further down are saved whenever they differ from 0.
    if (d.chargeRemainUseTimes > 0) o->Set("remainUse", d.chargeRemainUseTimes);
    if (d.totalChargedCount > 0) o->Set("remainTotal", d.totalChargedCount);
    // MaxDate is the "not set" value here, while boxDelay and some others use MinDate. Each test
    // must match the fallback that JsonToData passes for the same key, or an unset date would come
    // back as a set one.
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
    if (d.curSwallowItemDic && !d.curSwallowItemDic->empty())
      o->Set("curSwallowItemDic", MapText(*d.curSwallowItemDic));
    if (d.swallowedItemDic && !d.swallowedItemDic->empty()) o->Set("swallowedItemDic", MapText(*d.swallowedItemDic));
    if (!d.firstOpenTaskBoxPond.empty()) o->Set("firstOpenTaskBoxPond", d.firstOpenTaskBoxPond);
    return o;
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("DataToJson error!") + e.what());
    // A new empty object is returned, so a half-filled record is never passed on.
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
  // The coordinates are always written, even when 0, so a missing one means a damaged record and
  // not a default.
  if (!xc || !yc) {
    engine::Debug::LogError("存储的数据没有格子坐标！");
    return nullptr;
  }
  int32_t x = 0, y = 0;
  if (!BoardText::TryInt(TextOf(xc), x) || !BoardText::TryInt(TextOf(yc), y)) {
    engine::Debug::LogError("存储的数据没有格子坐标错误！x:" + TextOf(xc) + ",y:" + TextOf(yc));
    return nullptr;
  }
  // From here on any exception is logged and gives null, so the caller receives a complete item or
  // none.
  try {
    bool bubble = Flag(rec, "bubble");
    Date dieDate = DateOr(rec, "dieDate", MaxDate());
    std::shared_ptr<SwallowDic> wanted, swallowed;
    if (auto c = BoardText::Cell(rec, "curSwallowItemDic")) wanted = MapOf(TextOf(c));
    if (auto c = BoardText::Cell(rec, "swallowedItemDic")) swallowed = MapOf(TextOf(c));
    auto def = MergeItemDefinition::Find(name);
    // A name that is no longer in the item catalogue loses its record.
    if (!def) throw std::runtime_error("no catalogue entry for " + name);
    auto item = std::make_shared<MergeItemData>(
        name, Vector2Int(x, y), def, bubble, Flag(rec, "lock"), Flag(rec, "box"), dieDate, IntOr(rec, "remainUse", 0),
        IntOr(rec, "remainTotal", 0), DateOr(rec, "chargeFinish", MaxDate()), IntOr(rec, "remainUse_auto", 0),
        IntOr(rec, "remainTotal_auto", 0), DateOr(rec, "chargeFinish_auto", MaxDate()), Flag(rec, "boxOpen"),
        DateOr(rec, "boxDelay", MinDate()), IntOr(rec, "spawnCount", 0), IntOr(rec, "autoSpawnCount", 0),
        IntOr(rec, "poolSpawnCount", 0), Flag(rec, "canSwallow"), IntOr(rec, "swallowCount", 0),
        DateOr(rec, "modelSwitchStartTime", MinDate()), Flag(rec, "modelSwitchChanged"),
        DateOr(rec, "boosterDieTime", MaxDate()), DateOr(rec, "boosterAffectEndTime", MinDate()),
        DateOr(rec, "boosterAffectLastCheckTime", MinDate()), TextOf(BoardText::Cell(rec, "firstOpenTaskBoxPond")),
        Flag(rec, "ISReduceCD"));
    // The constructor has already drawn a new request, and the saved one takes its place so that
    // progress is kept. If only eaten counts were saved, the new request stays and they are
    // ignored.
    if (wanted) item->SetSwallowDic(wanted, swallowed);
    return item;
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("JsonToData error!----------") + e.what());
    return nullptr;
  }
}

// ---- the direct writer ---------------------------------------------------------------------------

namespace {

// Must list exactly the characters that AppendEscaped has an escape for. Bytes of multi-byte UTF-8
// characters match none of them and pass unchanged.
bool NeedsEscape(char c) {
  switch (c) {
    case '\b':
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case '"':
    case '\\':
      return true;
    default:
      return false;
  }
}

void AppendEscaped(const std::string& s, std::string& out) {
  out += '"';
  // Names and pond texts are plain: the runs between escapes go in whole.
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !NeedsEscape(*p)) ++p;
    out.append(run, static_cast<size_t>(p - run));
    // The run may have reached the end of the text, where there is no character left to escape.
    if (p == end) break;
    // Steps past the special character as well, so the next run starts behind it: a"b is written
    // as the run a, then \", then the run b.
    switch (*p++) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      // Only the backslash is left here, because the run stops at no other character than those in
      // NeedsEscape.
      default:
        out += "\\\\";
        break;
    }
  }
  out += '"';
}

// For 0 to 99 only: 7 gives "07". Returns the position after the two digits and writes no
// terminator.
char* PutTwo(char* at, int v) {
  at[0] = static_cast<char>('0' + v / 10);
  at[1] = static_cast<char>('0' + v % 10);
  return at + 2;
}

char* PutInt(char* at, int32_t v) {
  // Room for any int32 is left by every caller.
  return std::to_chars(at, at + 11, v).ptr;
}

// Writes the members of one JSON object into a string it does not own. The caller adds the braces;
// first keeps track of whether a comma is due.
struct RecordWriter {
  std::string& out;
  bool first = true;
  template <size_t N>
  void Key(const char (&k)[N]) {
    // ,"name":
    char buf[N + 4];
    // N counts the literal's terminator, so the longest output is N + 3 characters: for "x", N is
    // 2 and ,"x": takes 5 of the 6 bytes.
    char* at = buf;
    if (!first) *at++ = ',';
    first = false;
    *at++ = '"';
    // N - 1 leaves the terminator out of the copy.
    std::memcpy(at, k, N - 1);
    at += N - 1;
    *at++ = '"';
    *at++ = ':';
    out.append(buf, static_cast<size_t>(at - buf));
  }
  template <size_t N>
  void Int(const char (&k)[N], int32_t v) {
    Key(k);
    // The longest int32 text, -2147483648, has 11 characters.
    char buf[12];
    out.append(buf, static_cast<size_t>(PutInt(buf, v) - buf));
  }
  template <size_t N>
  void True(const char (&k)[N]) {
    Key(k);
    out += "true";
  }
  template <size_t N>
  void Text(const char (&k)[N], const std::string& v) {
    Key(k);
    AppendEscaped(v, out);
  }
  template <size_t N>
  void Date(const char (&k)[N], const engine::DateTimeOffset& d) {
    Key(k);
    out += '"';
    // Needs no escaping: a date consists of digits, slashes, colons, spaces, a sign and AM or PM.
    MergeItemData::AppendDate(d, out);
    out += '"';
  }
  template <size_t N>
  void Map(const char (&k)[N], const SwallowDic& m) {
    // The object is composed as text and then passed through Text, which escapes it a second time:
    // {"a":2} ends up as "{\"a\":2}". MapOf expects this string form, not a nested object.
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
  // M/D/YYYY h:mm:ss AM +hh:mm, composed in place and appended once.
  const int64_t ticks = d.Ticks();
  int32_t y, mo, day;
  engine::DateTime(ticks).GetDate(y, mo, day);
  // Seconds since midnight, with fractions dropped. For 13:05:09 that is 47109, which splits into
  // hour 13, minute 5 and second 9. The offset is only printed at the end and does not shift these
  // values.
  const int64_t secondsOfDay = (ticks % engine::TimeSpan::TicksPerDay) / engine::TimeSpan::TicksPerSecond;
  const int hour = static_cast<int>(secondsOfDay / 3600);
  const int minute = static_cast<int>(secondsOfDay / 60 % 60);
  const int second = static_cast<int>(secondsOfDay % 60);
  // The longest form, such as 12/31/2024 12:59:59 PM +10:00, takes 29 characters.
  char buf[48];
  // Month, day and hour have no leading zero; the year always has four digits, minutes and seconds
  // two.
  char* at = PutInt(buf, mo);
  *at++ = '/';
  at = PutInt(at, day);
  *at++ = '/';
  *at++ = static_cast<char>('0' + y / 1000);
  *at++ = static_cast<char>('0' + y / 100 % 10);
  at = PutTwo(at, y % 100);
  *at++ = ' ';
  // Midnight and noon both give 0 here and are printed as 12; hour 13 is printed as 1.
  const int h = hour % 12;
  at = PutInt(at, h == 0 ? 12 : h);
  *at++ = ':';
  at = PutTwo(at, minute);
  *at++ = ':';
  at = PutTwo(at, second);
  // Exactly four characters with both spaces and without the terminator.
  std::memcpy(at, hour < 12 ? " AM " : " PM ", 4);
  at += 4;
  int off = d.OffsetMinutes();
  *at++ = off < 0 ? '-' : '+';
  // The sign is already written, and PutTwo needs a non-negative number: -330 minutes becomes
  // -05:30.
  if (off < 0) off = -off;
  at = PutTwo(at, off / 60);
  *at++ = ':';
  at = PutTwo(at, off % 60);
  out.append(buf, static_cast<size_t>(at - buf));
}

// Adds to the end of out and keeps what is there, so a caller can write many records into one
// string. Null and nameless items give {}, matching the empty object of DataToJson.
void MergeItemData::AppendJson(const MergeItemData* item, std::string& out) {
  if (!item || item->PrefabName.empty()) {
    out += "{}";
    return;
  }
  const MergeItemData& d = *item;
  out += '{';
  // Starts with first set, so the name follows the opening brace without a comma and the later
  // keys get one.
  RecordWriter w{out};
  w.Text("name", d.PrefabName);
  w.Int("x", d.GridPos.x);
  w.Int("y", d.GridPos.y);
  // From here on a key appears only when its value differs from the default that JsonToData
  // assumes.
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
  // The request and the eaten counts are written separately; an empty dictionary leaves no key, so
  // non-swallowing items carry neither.
  if (d.curSwallowItemDic && !d.curSwallowItemDic->empty()) w.Map("curSwallowItemDic", *d.curSwallowItemDic);
  if (d.swallowedItemDic && !d.swallowedItemDic->empty()) w.Map("swallowedItemDic", *d.swallowedItemDic);
  if (!d.firstOpenTaskBoxPond.empty()) w.Text("firstOpenTaskBoxPond", d.firstOpenTaskBoxPond);
  out += '}';
}
