#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Routine.h"

namespace engine {
class Texture2D;
}

namespace engine::http {

enum class Result : int32_t {
  InProgress = 0,
  Success = 1,
  ConnectionError = 2,      // no answer: refused, unreachable, timed out, aborted
  ProtocolError = 3,        // an answer with an HTTP error status (400 and up)
  DataProcessingError = 4,  // the answer could not be turned into what was asked (a texture)
};

struct FileField {
  std::string name;  // form field name
  std::string fileName;
  std::string contentType = "application/octet-stream";
  std::string bytes;
};

struct Request {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // POST: fields as a form (url-encoded, or multipart when there are files) ...
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<FileField> files;
  // ... or a raw body when no fields or files are given.
  std::string body;
  std::string contentType = "application/json";
  double timeoutSeconds = 0;  // 0: no limit
};

struct Response {
  Result result = Result::InProgress;
  int64_t responseCode = 0;
  std::string error;  // short description, never the body or a header value
  std::string data;   // the body's bytes
  std::vector<std::pair<std::string, std::string>> headers;

  bool ok() const { return result == Result::Success; }
  const std::string& text() const { return data; }
  const std::string& bytes() const { return data; }
  std::string GetResponseHeader(const std::string& name) const;  // case-insensitive
};

// A request in flight. It is an AsyncOperation, so a routine may co_await WaitForAsync{op}.
class Operation : public AsyncOperation {
 public:
  bool isDone() const override { return done_.load(); }
  float progress() const override { return isDone() ? 1.0f : progress_.load(); }
  // Valid once done (on the main thread, when the callback runs).
  const Response& response() const { return response_; }
  // Only for texture requests: the decoded picture, null when it couldn't be decoded.
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  // Asks the transfer to stop; it completes with a connection error.
  void Abort() { abort_ = true; }

 private:
  friend struct Worker;
  std::atomic<bool> done_{false};
  std::atomic<float> progress_{0};
  std::atomic<bool> abort_{false};
  Response response_;
  std::shared_ptr<Texture2D> texture_;
};

using Callback = std::function<void(const Operation&)>;

// Runs the request on a worker thread; `done` is called on the main thread.
std::shared_ptr<Operation> Send(Request request, Callback done = nullptr);
std::shared_ptr<Operation> Get(const std::string& url, Callback done = nullptr, double timeoutSeconds = 0);
std::shared_ptr<Operation> PostForm(const std::string& url, std::vector<std::pair<std::string, std::string>> fields,
                                    Callback done = nullptr);
// Downloads and decodes a picture (a "file://" URL or a plain path reads the file instead).
std::shared_ptr<Operation> GetTexture(const std::string& url, Callback done = nullptr, double timeoutSeconds = 0);

// Runs a request on the calling thread (workers, tools). Never call it from the frame loop.
Response SendBlocking(const Request& request, const std::atomic<bool>* abort = nullptr,
                      std::atomic<float>* progress = nullptr);
// Decodes PNG/JPG bytes; null when they are not a picture.
std::shared_ptr<Texture2D> DecodeTexture(const std::string& bytes);
// Waits for every worker to end (runtime shutdown and tests).
void JoinAll();

}  // namespace engine::http
