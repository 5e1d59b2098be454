// Documents and cloud functions: requests, the waiting tables and how answers find their callers.
#include <algorithm>

#include "engine/Debug.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

namespace Torvel::Firebase {

namespace {
// Asked anew for each call rather than kept, because the registered reset in NuvaSdk destroys the
// facade and a stored pointer would dangle.
NuvaSdkBase* Sdk() {
  return NuvaSdk::Instance();
}

// One caller's callback failing must not keep the others from their answers.
template <class F>
void Guarded(F&& f) {
  // The second handler is needed because a callback may throw something not derived from
  // std::exception, which has no message to log.
  try {
    f();
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[FirebaseSystem] a caller's callback failed: ") + e.what());
  } catch (...) {
    engine::Debug::LogWarning("[FirebaseSystem] a caller's callback failed");
  }
}

// The comparison is exact: "{}" counts as no answer, while "{ }" or "[]" passes.
bool NoAnswer(const std::string& text) {
  return text.empty() || text == "{}";
}
}  // namespace

void FirebaseSystem::ReadFirestoreAsync(const std::string& collection, TextCB completedCB, TextCB errorCB) {
  // Queued before the request goes out, so an answer that arrives during the call already finds
  // its caller. "default" is the name OnReadAnswer assumes when an answer carries no document id.
  ReadFirestoreCallBack[collection].push_back({"default", std::move(completedCB), std::move(errorCB)});
  Sdk()->ReadFirestore(collection);
}

void FirebaseSystem::ReadFirestoreAsync(const std::string& collection, const std::string& document, TextCB completedCB,
                                        TextCB errorCB) {
  // Entries of one collection share a list and are told apart by document, so a document called
  // "default" is answered together with whole-collection reads.
  ReadFirestoreCallBack[collection].push_back({document, std::move(completedCB), std::move(errorCB)});
  Sdk()->ReadFirestore(collection, document);
}

void FirebaseSystem::UpdateFirestoreAsync(const std::string& collection, const std::string& translation,
                                          const std::string& jsonstr, TextCB completedCB, TextCB errorCB) {
  // The answer brings back only the collection and the translation, so these two are the lookup
  // keys and the JSON text is not kept.
  UpdateFirestoreCallBack[collection][translation].push_back({std::move(completedCB), std::move(errorCB)});
  Sdk()->UpdateFirestore(collection, translation, jsonstr);
}

void FirebaseSystem::SetFirestoreAsync(const std::string& collection, const std::string& jsonstr, VoidCB completedCB,
                                       VoidCB errorCB) {
  // The answer names only the collection, so sets waiting on the same collection cannot be told
  // apart and are answered together.
  SetFirestoreCallBack[collection].push_back({std::move(completedCB), std::move(errorCB)});
  Sdk()->SetFirestore(collection, jsonstr);
}

void FirebaseSystem::ExecuteCloudFunctionAsync(const std::string& functionName,
                                               std::optional<nlohmann::json> paramsJObj, TextCB completedCB,
                                               TextCB errorCB, const std::string& uniqueID) {
  // Nothing is queued or sent for an empty name, and neither callback runs.
  if (functionName.empty()) return;
  if (!uniqueID.empty()) {
    // The id needs an object to sit in, so missing parameters or an array are replaced by an empty
    // one. With id "a1" and no parameters the text sent is {"func_unique_id":"a1"}.
    if (!paramsJObj || !paramsJObj->is_object()) paramsJObj = nlohmann::json::object();
    (*paramsJObj)["func_unique_id"] = uniqueID;
  }
  std::string text;
  // Without an id, an empty object or a value that is not an object goes out as empty text.
  if (paramsJObj && paramsJObj->is_object() && !paramsJObj->empty()) text = paramsJObj->dump();
  Internal_ExecuteCloudFunctionAsync(functionName, text, std::move(completedCB), std::move(errorCB), uniqueID);
}

void FirebaseSystem::Internal_ExecuteCloudFunctionAsync(const std::string& functionName, const std::string& paramsText,
                                                        TextCB completedCB, TextCB errorCB,
                                                        const std::string& uniqueID) {
  // The id is kept beside the callbacks because TakeMatching compares it with the one the answer
  // echoes.
  CloudFunctionCallBack[functionName].push_back({uniqueID, std::move(completedCB), std::move(errorCB)});
  Sdk()->CloudFunction(functionName, paramsText);
}

// --- answers -------------------------------------------------------------------------------

size_t FirebaseSystem::DocumentIdEnd(const std::string& rest) {
  // Gives the position of the bar that ends the document id, or npos when the text has no id. For
  // doc1|{"n":1} it is 4.
  const size_t bar = rest.find('|');
  if (bar == std::string::npos) return std::string::npos;
  // The document starts at its first bracket, whichever kind comes first; a "|" inside the
  // document's own text is no separator.
  const size_t open = std::min(rest.find('{'), rest.find('['));
  // npos is the largest size_t, so a kind of bracket that is absent loses the min, and npos here
  // means neither occurs.
  if (open == std::string::npos) return std::string::npos;
  // In {"a":"x|y"} the bracket is at 0 and the bar at 7, so the bar belongs to the document and
  // there is no id.
  return bar < open ? bar : std::string::npos;
}

void FirebaseSystem::OnReadAnswer(const std::string& text, bool success) {
  // Callers stay in the table when an answer is dropped here; a later answer for the same document
  // still reaches them.
  if (NoAnswer(text)) return;
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return;
  const std::string collection = text.substr(0, bar), rest = text.substr(bar + 1);
  auto it = ReadFirestoreCallBack.find(collection);
  if (it == ReadFirestoreCallBack.end()) return;
  // users|doc1|{"n":1} has rest doc1|{"n":1}, which gives document "doc1" and answer {"n":1}.
  // Without an id the whole rest is the answer to "default".
  const size_t idEnd = DocumentIdEnd(rest);
  std::string document = "default", answer = rest;
  if (idEnd != std::string::npos) {
    document = rest.substr(0, idEnd);
    answer = rest.substr(idEnd + 1);
    if (answer.empty()) return;
  }
  // Matching entries are taken out first, so a callback that asks again waits for the next answer.
  auto& list = it->second;
  std::vector<ReadEntry> answered;
  // Walking from the end means an erase shifts only entries already visited, and callers are
  // answered newest first. Testing before the decrement keeps the unsigned index from wrapping on
  // an empty list.
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i].document != document) continue;
    answered.push_back(std::move(list[i]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (auto& e : answered) {
    const TextCB& cb = success ? e.completedCB : e.errorCB;
    if (cb) Guarded([&] { cb(answer); });
  }
}

void FirebaseSystem::OnUpdateAnswer(const std::string& text, bool success) {
  if (NoAnswer(text)) return;
  const size_t bar = text.find('|');
  // "users|" has its bar at 5 and size 6, so it names no translation and is dropped.
  if (bar == std::string::npos || bar + 1 >= text.size()) return;
  const std::string collection = text.substr(0, bar), translation = text.substr(bar + 1);
  auto c = UpdateFirestoreCallBack.find(collection);
  if (c == UpdateFirestoreCallBack.end()) return;
  auto t = c->second.find(translation);
  if (t == c->second.end()) return;
  // One answer settles every entry waiting under this pair, newest first.
  std::vector<UpdateEntry> answered(std::make_move_iterator(t->second.rbegin()),
                                    std::make_move_iterator(t->second.rend()));
  // Moving the elements leaves empty shells in the list. They are cleared before the callbacks
  // run, so a request made inside a callback is not wiped.
  t->second.clear();
  for (auto& e : answered) {
    const TextCB& cb = success ? e.completedCB : e.errorCB;
    if (cb) Guarded([&] { cb(translation); });
  }
}

void FirebaseSystem::OnSetAnswer(const std::string& text, bool success) {
  if (NoAnswer(text)) return;
  // There is no separator in this answer: the whole text is the collection name.
  auto c = SetFirestoreCallBack.find(text);
  if (c == SetFirestoreCallBack.end()) return;
  std::vector<SetEntry> answered(std::make_move_iterator(c->second.rbegin()),
                                 std::make_move_iterator(c->second.rend()));
  c->second.clear();
  for (auto& e : answered) {
    const VoidCB& cb = success ? e.completedCB : e.errorCB;
    if (cb) Guarded([&] { cb(); });
  }
}

std::string FirebaseSystem::AnswerUniqueId(const std::string& answer) {
  // With exceptions switched off, bad JSON yields a discarded value, which fails the object test
  // and so counts as having no id.
  auto j = nlohmann::json::parse(answer, nullptr, false);
  if (!j.is_object()) return "";
  auto it = j.find("func_unique_id");
  if (it == j.end() || it->is_null()) return "";
  // A numeric id 7 becomes "7" and can match a caller's text id. Strings avoid dump, which would
  // add quotes.
  return it->is_string() ? it->get<std::string>() : it->dump();
}

namespace {
// Takes out, newest first, the entries an answer with this id answers.
std::vector<FirebaseSystem::FunctionEntry> TakeMatching(std::vector<FirebaseSystem::FunctionEntry>& list,
                                                        const std::string& answerId) {
  std::vector<FirebaseSystem::FunctionEntry> out;
  for (size_t i = list.size(); i-- > 0;) {
    // An answer without an id takes every entry. With ids "a", "" and "a" waiting, answer "a"
    // takes the third, then the first, and leaves the one without an id.
    if (!answerId.empty() && list[i].uniqueID != answerId) continue;
    out.push_back(std::move(list[i]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return out;
}
}  // namespace

void FirebaseSystem::OnCloudFunctionResult(const std::string& text) {
  try {
    if (text.empty()) return;
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return;
    const std::string name = text.substr(0, bar), answer = text.substr(bar + 1);
    if (name.empty() || answer.empty()) return;
    auto it = CloudFunctionCallBack.find(name);
    if (it == CloudFunctionCallBack.end()) return;
    // The returned vector lives until the loop ends and is separate from the table, so a callback
    // may queue the same function again.
    for (auto& e : TakeMatching(it->second, AnswerUniqueId(answer)))
      if (e.completedCB) Guarded([&] { e.completedCB(answer); });
  } catch (...) {
    // Exceptions from callers end in Guarded; what lands here comes from splitting, lookup or
    // matching.
    Sdk()->HideProgressBar();
  }
}

void FirebaseSystem::OnCloudFunctionFailed(const std::string& text) {
  if (text.empty()) return;
  // The function name never holds "|"; the error JSON may, so only the first one separates.
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return;
  // Unlike a result, an empty error text is passed on. It holds no id, so all callers of that
  // function receive it.
  const std::string name = text.substr(0, bar), error = text.substr(bar + 1);
  auto it = CloudFunctionCallBack.find(name);
  // Answered entries leave an empty list under their name, so this branch is for names with no
  // list at all.
  if (it == CloudFunctionCallBack.end()) {
    Sdk()->HideProgressBar();
    return;
  }
  for (auto& e : TakeMatching(it->second, AnswerUniqueId(error)))
    if (e.errorCB) Guarded([&] { e.errorCB(error); });
}

}  // namespace Torvel::Firebase
