#include "native/ServerClock.h"

#include <algorithm>

#include "Sqlite.h"
#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/Debug.h"
#include "native/LocalCloud.h"

namespace native {
namespace {

// A server-only collection: no client reads or writes it.
constexpr const char* kCollection = "srv-clock";
constexpr const char* kDocument = "latest";
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
constexpr int64_t kSteadyRecordMs = 60'000;

struct State {
  LocalCloud* cloud = nullptr;
  int64_t leadMs = 0;  // how far the server runs ahead of the device clock
  int64_t keptMs = 0;  // the latest time the file holds
};
State& St() {
  static State s;
  return s;
}

int64_t DeviceMs() {
  return (engine::Clock::Current().UtcNow().Ticks() - kUnixEpochTicks) / engine::TimeSpan::TicksPerMillisecond;
}

int64_t Kept(LocalCloud& cloud) {
  auto d = cloud.Get(kCollection, kDocument);
  if (!d || !d->data.is_object()) return 0;
  auto it = d->data.find("ms");
  return it != d->data.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

}  // namespace

void ServerClock::Attach(LocalCloud& cloud) {
  State& s = St();
  s = State{};
  try {
    s.keptMs = Kept(cloud);
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("native: the server clock's record does not read (") + e.what() +
                              "); it starts from the device clock");
  }
  s.cloud = &cloud;
  s.leadMs = std::max<int64_t>(0, s.keptMs - DeviceMs());
}

void ServerClock::Detach() {
  Record();
  St() = State{};
}

int64_t ServerClock::NowMs() {
  return DeviceMs() + St().leadMs;
}

void ServerClock::Record(bool always) {
  State& s = St();
  if (!s.cloud || !s.cloud->open()) return;
  const int64_t now = NowMs();
  if (now <= s.keptMs || (!always && now - s.keptMs < kSteadyRecordMs)) return;
  try {
    // Another game on the file may have served a later time meanwhile: the latest of both stays.
    sql::Transaction tx(s.cloud->db());
    const int64_t latest = std::max(now, Kept(*s.cloud));
    s.cloud->Set(kCollection, kDocument, nlohmann::json{{"ms", latest}}, "server");
    tx.Commit();
    s.keptMs = latest;
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("native: the server clock could not be recorded: ") + e.what());
  }
}

}  // namespace native
