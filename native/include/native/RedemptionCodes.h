#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace native {

class LocalCloud;

// The code store of the cloud function "admin-claim_cdk", kept in the cloud file: each code with
// its gifts, its window, a limit on claims overall and on claims per account. A claim is checked
// and recorded in one transaction, so two processes sharing the file never both take the last use.
class RedemptionCodes {
 public:
  struct Code {
    std::string code;
    nlohmann::json gifts = nlohmann::json::array();  // [{"name", "num", "target"}]
    int64_t startMs = 0;                             // 0: no start
    int64_t endMs = 0;                               // 0: no end
    int32_t globalLimit = 0;                         // 0: no limit
    int32_t perAccount = 1;
  };

  // Registers the cloud function.
  static void Register();
  // Writes the sample codes when the store holds none: valid, expired, not started, used up.
  static void SeedIfEmpty(LocalCloud& cloud, int64_t nowMs);
  // Adds or replaces a code (the operator command); false with `why` for a bad code.
  static bool Add(LocalCloud& cloud, const Code& code, std::string& why);
  // The claim: the reply the function answers ({"result": "ok", "data": {"gift": [...]}} or
  // {"result": "error", "code": ...}).
  static nlohmann::json Claim(LocalCloud& cloud, const std::string& uid, const std::string& code, int64_t nowMs);
  // Codes are letters, digits, "-" and "_", 1 to 32 characters.
  static bool IsValidCode(const std::string& code);
};

}  // namespace native
