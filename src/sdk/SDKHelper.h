#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Routine.h"

namespace Torvel {

// Reports play time to the native SDK (whole seconds, at most every 5 s, on pause and when a board
// closes) and polls the customer-support endpoint for replies.
class SDKHelper : public engine::MonoBehaviour {
 public:
  using HelpCallback = std::function<void(bool success, bool hasNewMsg, const std::optional<std::string>& msgContent)>;

  static constexpr int32_t Iteration = 2;
  static const std::vector<int32_t>& CheckInterval();

  float lastSavePlayGameTime = 0;

  static void Init();
  static SDKHelper* Instance();
  static engine::Event<int32_t>& OnEngagementTime();

  void TrackEngagementTime();

  static void HelpEngagement(const std::string& projectId, const std::string& uid, const std::string& userInfoJson,
                             HelpCallback callBack);
  static void StopHelpEngagement();
  static int32_t GetSACheckInterval(int32_t lastInterval);
  static int32_t GetSAMax(const std::vector<int32_t>* array);

  // The support endpoint's address: a setting with no built-in value (empty: every poll answers as failed).
  static std::string& supportEndpoint();
  static int32_t& checkTimes();
  static int32_t& noSolutionTimes();

  // What one answer of the support endpoint says; fills the record as far as the answer allows.
  struct Answer {
    bool success = false;
    bool hasNewMsg = false;
    std::optional<std::string> msgContent;
  };
  static void ReadAnswer(const std::optional<std::string>& text, Answer& into);

  void Awake() override;
  void OnApplicationPause(bool paused) override;

 private:
  struct Poll {
    std::string projectId, uid;
    HelpCallback callback;
    int32_t interval = -1;
  };
  engine::Routine PollRoutine(std::shared_ptr<Poll> poll);
};

}  // namespace Torvel
