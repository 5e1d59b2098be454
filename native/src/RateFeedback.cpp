/*
 * Takes star ratings with a text through a cloud function and keeps the latest ones in a table.
 * The handler checks the parameters and stamps the time, then storing cuts the text, inserts the
 * row and trims old rows in one transaction. Reading returns the rows in seq order, the order the
 * trim goes by.
 */
#include "native/RateFeedback.h"

#include "Sqlite.h"
#include "engine/DateTime.h"
#include "native/CloudFunctions.h"
#include "native/LocalCloud.h"

namespace native {

// Counts UTF-8 characters, not bytes: a lead byte is taken together with its continuation bytes,
// so no character is split. "aéb" cut to 2 gives the 3 bytes of "aé". A maxChars of 0 or less
// gives empty text.
std::string RateFeedback::CutText(const std::string& text, int32_t maxChars) {
  size_t i = 0;
  for (int32_t n = 0; i < text.size() && n < maxChars; ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

void RateFeedback::Register(int32_t maxRows, int32_t maxText) {
  CloudFunctions::Register("admin-send_rate_feedback", [maxRows, maxText](FunctionCall& call) {
    auto r = call.params.find("rate");
    auto f = call.params.find("feedback");
    // A rate of 4.0 or "4" is refused here; only a JSON integer passes.
    if (r == call.params.end() || !r->is_number_integer() || f == call.params.end() || !f->is_string())
      return FunctionResult::Fail("invalid-argument", "a feedback is {\"rate\": whole number, \"feedback\": text}");
    const int64_t stars = r->get<int64_t>();
    if (stars < 1 || stars > 5) return FunctionResult::Fail("invalid-argument", "the rate is 1 to 5 stars");
    Store(call.cloud,
          {call.uid, stars, f->get<std::string>(), engine::DateTimeOffset::UtcNow().ToUnixTimeMilliseconds()}, maxRows,
          maxText);
    return FunctionResult::Ok(nlohmann::json{{"result", "ok"}});
  });
}

void RateFeedback::Store(LocalCloud& cloud, const Row& row, int32_t maxRows, int32_t maxText) {
  sql::Transaction tx(cloud.db());
  sql::Stmt add(cloud.db(), "INSERT INTO rate_feedback (uid, stars, text, time_ms) VALUES (?1, ?2, ?3, ?4)");
  add.Bind(1, row.uid).Bind(2, row.stars).Bind(3, CutText(row.text, maxText)).Bind(4, row.timeMs);
  add.Run();
  sql::Stmt trim(
      cloud.db(),
      "DELETE FROM rate_feedback WHERE seq NOT IN (SELECT seq FROM rate_feedback ORDER BY seq DESC LIMIT ?1)");
  // With a limit of 3 and seq 1 to 4, row 1 goes. The floor of 1 spares the new row and avoids a
  // negative LIMIT, which SQLite reads as no limit.
  trim.Bind(1, static_cast<int64_t>(maxRows < 1 ? 1 : maxRows));
  trim.Run();
  tx.Commit();
}

std::vector<RateFeedback::Row> RateFeedback::Rows(LocalCloud& cloud) {
  std::vector<Row> out;
  sql::Stmt q(cloud.db(), "SELECT uid, stars, text, time_ms FROM rate_feedback ORDER BY seq");
  while (q.Step()) out.push_back({q.Text(0), q.Int(1), q.Text(2), q.Int(3)});
  return out;
}

}  // namespace native
