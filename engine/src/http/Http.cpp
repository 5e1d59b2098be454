/*
 * Runs web requests and local file reads, either on the calling thread through SendBlocking or on
 * one new thread per request through Start. A worker fills a Response, decodes a picture if one
 * was asked for, stores both in the shared Operation, then posts a task to the main thread that
 * marks the operation done and calls the callback. The Workers object tracks the threads and the
 * live operations, so JoinAll can abort and wait for them. Each request remembers the generation
 * it started in, and JoinAll raises that number, so late answers are dropped.
 */
#include "engine/http/Http.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <sstream>
#include <thread>

#include <SDL.h>
#include <curl/curl.h>
#include <dlfcn.h>

#include "../render/ImageLib.h"
#include "../render/PngRead.h"
#include "../render/SurfacePixels.h"
#include "engine/Application.h"
#include "engine/MainThread.h"
#include "engine/Singletons.h"
#include "engine/render/Texture.h"

namespace engine::http {

namespace fs = std::filesystem;

// Compares names without regard to case, so "content-type" finds "Content-Type". The first match
// wins, and an absent header looks the same as one with an empty value.
std::string Response::GetResponseHeader(const std::string& name) const {
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::string want = lower(name);
  for (auto& [k, v] : headers)
    if (lower(k) == want) return v;
  return {};
}

namespace {

std::once_flag gCurlInit;

// libcurl and the thirty libraries it pulls in are loaded on the first transfer, not at start:
// binding them cost every start a sixth of its time, and most runs send nothing.
struct Curl {
  // True only once every function is bound and global_init has succeeded. It must be checked
  // before any of the pointers below is called.
  bool ok = false;
  std::string error;
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*easy_cleanup)(CURL*);
  char* (*easy_escape)(CURL*, const char*, int);
  void (*free)(void*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  curl_mime* (*mime_init)(CURL*);
  curl_mimepart* (*mime_addpart)(curl_mime*);
  CURLcode (*mime_name)(curl_mimepart*, const char*);
  CURLcode (*mime_filename)(curl_mimepart*, const char*);
  CURLcode (*mime_type)(curl_mimepart*, const char*);
  CURLcode (*mime_data)(curl_mimepart*, const char*, size_t);
  void (*mime_free)(curl_mime*);
};

// Casts the symbol to the type of the field it is stored in, so each field's declared signature
// must match the library's real one; nothing checks this at run time.
template <typename F>
bool Bind(void* lib, F& fn, const char* name) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

const Curl& LoadCurl() {
  static Curl c;
  // Several workers may make their first transfer at once: one does the loading and the others
  // wait for it. A failed load also counts as done, so it isn't tried again and each later request
  // gets the same error.
  std::call_once(gCurlInit, [] {
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a transfer. The
    // handle is never closed, which keeps the bound pointers valid.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = dlerror();
      c.error = std::string("Cannot load libcurl: ") + (e ? e : "not found");
      return;
    }
    // The chain stops at the first missing name and leaves the later pointers null, so a partly
    // bound table must end with ok false.
    bool ok = Bind(lib, c.global_init, "curl_global_init") && Bind(lib, c.easy_init, "curl_easy_init") &&
              Bind(lib, c.easy_setopt, "curl_easy_setopt") && Bind(lib, c.easy_perform, "curl_easy_perform") &&
              Bind(lib, c.easy_getinfo, "curl_easy_getinfo") && Bind(lib, c.easy_strerror, "curl_easy_strerror") &&
              Bind(lib, c.easy_cleanup, "curl_easy_cleanup") && Bind(lib, c.easy_escape, "curl_easy_escape") &&
              Bind(lib, c.free, "curl_free") && Bind(lib, c.slist_append, "curl_slist_append") &&
              Bind(lib, c.slist_free_all, "curl_slist_free_all") && Bind(lib, c.mime_init, "curl_mime_init") &&
              Bind(lib, c.mime_addpart, "curl_mime_addpart") && Bind(lib, c.mime_name, "curl_mime_name") &&
              Bind(lib, c.mime_filename, "curl_mime_filename") && Bind(lib, c.mime_type, "curl_mime_type") &&
              Bind(lib, c.mime_data, "curl_mime_data") && Bind(lib, c.mime_free, "curl_mime_free");
    if (!ok) {
      c.error = "Cannot load libcurl: a function is missing";
      return;
    }
    // This has to succeed before the first easy_init, and call_once keeps it from running on two
    // threads at once.
    c.ok = c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!c.ok) c.error = "Cannot start libcurl";
  });
  return c;
}

// What the curl callbacks work on. It borrows everything and lives on SendBlocking's stack, which
// is enough because easy_perform blocks until the last callback has returned. The abort and
// progress pointers may be null.
struct Transfer {
  std::string* body;
  std::vector<std::pair<std::string, std::string>>* headers;
  const std::atomic<bool>* abort;
  std::atomic<float>* progress;
};

// Called once per received piece, so it appends. Returning any count other than size * n would
// make curl fail the transfer.
size_t OnBody(char* p, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->body->append(p, size * n);
  return size * n;
}

size_t OnHeader(char* p, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(p, size * n);
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string k = line.substr(0, colon);
    std::string v = line.substr(colon + 1);
    auto trim = [](std::string& s) {
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
      size_t i = 0;
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      s.erase(0, i);
    };
    // Trimming also takes off the line's closing CR and LF, which curl passes along with the text.
    trim(k);
    trim(v);
    t->headers->emplace_back(std::move(k), std::move(v));
  } else if (line.rfind("HTTP/", 0) == 0) {
    t->headers->clear();  // a redirect or 100-continue starts a new header block
  }
  return size * n;
}

// The total is 0 while the length is unknown, and then progress stays as it was; 25 of 100 bytes
// stores 0.25. A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which is how
// setting the abort flag ends a running transfer.
int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->progress && dltotal > 0) t->progress->store(static_cast<float>(dlnow) / static_cast<float>(dltotal));
  return (t->abort && t->abort->load()) ? 1 : 0;
}

bool IsFileUrl(const std::string& url) {
  return url.rfind("file://", 0) == 0 || (!url.empty() && url[0] == '/');
}

// Local reads serve the game's own cache and content; an address from outside must not reach
// any other file on the machine.
bool InsideAllowedFolders(const std::string& path) {
  std::error_code ec;
  // Resolves symbolic links and ".." before the comparison, and still works when the last parts of
  // the path don't exist.
  fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  for (const std::string* root : {&Application::persistentDataPath(), &Application::streamingAssetsPath()}) {
    if (root->empty()) continue;
    fs::path r = fs::weakly_canonical(*root, ec);
    if (ec) continue;
    auto rel = p.lexically_relative(r);
    // With the root /data, the path /data/a/b becomes "a/b" and is accepted, while /database/x
    // becomes "../database/x" and is refused. The comparison goes by path parts, so a shared name
    // prefix isn't enough.
    if (!rel.empty() && rel.native().rfind("..", 0) != 0) return true;
  }
  return false;
}

// Workers are tracked so shutdown can wait for them instead of leaving threads behind.
struct Workers {
  std::mutex mu;
  std::list<std::thread> threads;
  // A thread can't join itself, so it leaves its id here and a later Start joins it.
  std::list<std::thread::id> finished;
  // Weak references, so this list doesn't keep an operation alive; the running worker does that.
  std::vector<std::weak_ptr<Operation>> ops;
  uint64_t generation = 1;
  bool registered = false;
};

Workers& W() {
  static Workers w;
  return w;
}

// Moves the handles of finished threads out under the lock and joins them after releasing it, so
// other threads needn't wait for the joins.
void ReapFinished() {
  auto& w = W();
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> lock(w.mu);
    for (auto id : w.finished) {
      for (auto it = w.threads.begin(); it != w.threads.end(); ++it) {
        if (it->get_id() == id) {
          done.push_back(std::move(*it));
          w.threads.erase(it);
          // The erase made the iterator invalid, so the inner loop must end here.
          break;
        }
      }
    }
    w.finished.clear();
  }
  for (auto& t : done) t.join();
}

}  // namespace

// The writes to an operation's fields go through here. In Start, Finish runs on the worker before
// the main thread calls MarkDone, so the response and texture are complete by the time done_ turns
// true.
struct Worker {
  static void Finish(const std::shared_ptr<Operation>& op, Response r, std::shared_ptr<Texture2D> tex) {
    op->response_ = std::move(r);
    op->texture_ = std::move(tex);
  }
  static void MarkDone(Operation& op) { op.done_ = true; }
  static std::atomic<bool>& Abort(Operation& op) { return op.abort_; }
  static std::atomic<float>& Progress(Operation& op) { return op.progress_; }
};

// Blocks the calling thread until the transfer ends and reports failure through result and error.
// Both pointers may be null when the caller needs neither abort nor progress.
Response SendBlocking(const Request& req, const std::atomic<bool>* abort, std::atomic<float>* progress) {
  Response res;
  if (IsFileUrl(req.url)) {
    std::string path = req.url.rfind("file://", 0) == 0 ? req.url.substr(7) : req.url;
    std::ifstream f;
    // A refused path leaves the stream closed, so it gives the same error as a file that doesn't
    // exist.
    if (InsideAllowedFolders(path)) f.open(path, std::ios::binary);
    if (!f.is_open()) {
      res.result = Result::ConnectionError;
      res.error = "Cannot open the file";
      return res;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    res.data = ss.str();
    res.result = Result::Success;
    // Files have no status; 200 lets callers treat a local read like a successful web answer.
    res.responseCode = 200;
    return res;
  }
  const Curl& lib = LoadCurl();
  if (!lib.ok) {
    res.result = Result::ConnectionError;
    res.error = lib.error;
    return res;
  }
  CURL* curl = lib.easy_init();
  if (!curl) {
    res.result = Result::ConnectionError;
    res.error = "Cannot start the transfer";
    return res;
  }
  // Body and headers are written straight into the result, so whatever arrived before a failure
  // stays in it.
  Transfer t{&res.data, &res.headers, abort, progress};
  lib.easy_setopt(curl, CURLOPT_URL, req.url.c_str());
  // Keeps libcurl from using signals for its timeouts, which isn't suitable when transfers run on
  // several threads.
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Loopback never goes through a proxy from the environment.
  for (const char* local : {"http://127.0.0.1", "http://localhost", "http://[::1]"})
    if (req.url.rfind(local, 0) == 0) lib.easy_setopt(curl, CURLOPT_NOPROXY, "*");
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // A sixth redirect fails the transfer, which then ends as a ConnectionError.
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Only web addresses: a redirect must not reach local files or other schemes.
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  lib.easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // Progress calls are off by default; without this line neither the progress value nor the abort
  // flag would have an effect.
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  // 2.5 seconds becomes 2500 ms. Zero or less sets no limit on the whole transfer, but the connect
  // limit below still applies.
  if (req.timeoutSeconds > 0) lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeoutSeconds * 1000.0));
  lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 15000L);

  curl_slist* headers = nullptr;
  for (auto& [k, v] : req.headers) headers = lib.slist_append(headers, (k + ": " + v).c_str());
  curl_mime* mime = nullptr;
  // Declared out here because CURLOPT_POSTFIELDS keeps only the pointer: the text must live until
  // easy_perform returns.
  std::string form;
  bool post = req.method == "POST";
  if (post) {
    // A POST takes its content from the first of these that is present: files (sent as multipart,
    // along with the fields), fields alone (URL-encoded), or the raw body. The body is ignored
    // when there are files or fields.
    if (!req.files.empty()) {
      mime = lib.mime_init(curl);
      for (auto& [k, v] : req.fields) {
        curl_mimepart* part = lib.mime_addpart(mime);
        lib.mime_name(part, k.c_str());
        lib.mime_data(part, v.data(), v.size());
      }
      for (auto& f : req.files) {
        curl_mimepart* part = lib.mime_addpart(mime);
        lib.mime_name(part, f.name.c_str());
        lib.mime_filename(part, f.fileName.c_str());
        lib.mime_type(part, f.contentType.c_str());
        lib.mime_data(part, f.bytes.data(), f.bytes.size());
      }
      // No Content-Type is added for multipart, since curl writes that header itself with the
      // boundary it chose.
      lib.easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    } else if (!req.fields.empty()) {
      for (auto& [k, v] : req.fields) {
        char* ek = lib.easy_escape(curl, k.c_str(), static_cast<int>(k.size()));
        char* ev = lib.easy_escape(curl, v.c_str(), static_cast<int>(v.size()));
        // Fields a = "x y" and b = "1&2" give "a=x%20y&b=1%262"; the escaping keeps a value's own
        // '&' from splitting the form.
        if (!form.empty()) form += '&';
        form += std::string(ek ? ek : "") + "=" + (ev ? ev : "");
        // The escaped strings belong to libcurl's allocator, so they go back through its own free
        // function.
        lib.free(ek);
        lib.free(ev);
      }
      lib.easy_setopt(curl, CURLOPT_POST, 1L);
      lib.easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
      lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
      headers = lib.slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    } else {
      lib.easy_setopt(curl, CURLOPT_POST, 1L);
      lib.easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.c_str());
      // The explicit size lets the body contain zero bytes; without it curl would measure the body
      // up to the first one.
      lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(req.body.size()));
      headers = lib.slist_append(headers, ("Content-Type: " + req.contentType).c_str());
    }
  } else if (req.method != "GET") {
    lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }
  if (headers) lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode rc = lib.easy_perform(curl);
  // Stays 0 when no response arrived at all.
  long code = 0;
  lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  res.responseCode = code;
  if (rc != CURLE_OK) {
    res.result = Result::ConnectionError;
    switch (rc) {
      case CURLE_OPERATION_TIMEDOUT:
        res.error = "Request timeout";
        break;
      case CURLE_COULDNT_CONNECT:
        res.error = "Cannot connect to destination host";
        break;
      case CURLE_COULDNT_RESOLVE_HOST:
        res.error = "Cannot resolve destination host";
        break;
      case CURLE_ABORTED_BY_CALLBACK:
        res.error = "Request aborted";
        break;
      default:
        res.error = lib.easy_strerror(rc);
        break;
    }
  } else if (code >= 400) {
    res.result = Result::ProtocolError;
    res.error = "HTTP/1.1 " + std::to_string(code);
  } else {
    res.result = Result::Success;
  }
  // Set after failures and aborts too, so 1 means the transfer has ended, not that it succeeded.
  if (progress) progress->store(1.0f);
  // The handle only borrows the header list, so it can be freed only once the transfer is over.
  lib.slist_free_all(headers);
  if (mime) lib.mime_free(mime);
  lib.easy_cleanup(curl);
  return res;
}

// Returns null for anything that can't be decoded. PNG data goes to its own reader and isn't tried
// again through SDL if that fails; other formats take the SDL path.
std::shared_ptr<Texture2D> DecodeTexture(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (render_detail::IsPng(data, bytes.size())) {
    std::string error;
    auto tex = render_detail::PngTexture(data, bytes.size(), error);
    if (tex) tex->Apply();
    return tex;
  }
  // SDL reads directly from the string's memory, so the bytes must outlive the decoding.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  SDL_Surface* s = render_detail::ImageLoadRW(rw, 1);
  if (!s) return nullptr;
  auto tex = render_detail::TextureFromSurface(s);
  SDL_FreeSurface(s);
  if (!tex) return nullptr;
  tex->Apply();
  return tex;
}

// Asks the running transfers to abort, then waits for their threads. The joins must come after the
// lock is released: each worker takes the same lock to record its id before it ends, so joining
// under it would deadlock.
void JoinAll() {
  auto& w = W();
  std::list<std::thread> all;
  {
    std::lock_guard<std::mutex> lock(w.mu);
    for (auto& o : w.ops)
      if (auto op = o.lock()) Worker::Abort(*op) = true;
    w.ops.clear();
    all.swap(w.threads);
    w.finished.clear();
    // Answers already posted to the main thread but not yet run now carry an old generation and
    // will be dropped.
    w.generation++;
  }
  for (auto& t : all)
    if (t.joinable()) t.join();
}

namespace {

std::shared_ptr<Operation> Start(Request req, Callback done, bool texture) {
  // Must come before the lock below, because it takes the same non-recursive mutex.
  ReapFinished();
  auto& w = W();
  auto op = std::make_shared<Operation>();
  // Held until the new thread is in the list, so even a very quick worker can't record its id
  // before its handle can be found.
  std::lock_guard<std::mutex> lock(w.mu);
  if (!w.registered) {
    w.registered = true;
    SingletonRegistry::Register(&w, [] {
      JoinAll();
      // Lets the next Start register again after the registry has run this cleanup.
      W().registered = false;
    });
  }
  uint64_t gen = w.generation;
  w.ops.erase(std::remove_if(w.ops.begin(), w.ops.end(), [](const auto& o) { return o.expired(); }), w.ops.end());
  w.ops.push_back(op);
  // The lambda shares ownership of the operation, so the caller may discard the returned pointer
  // without ending the request.
  w.threads.emplace_back([op, req = std::move(req), done = std::move(done), texture, gen] {
    Response r = SendBlocking(req, &Worker::Abort(*op), &Worker::Progress(*op));
    std::shared_ptr<Texture2D> tex;
    // Decoding runs on the worker, and only after a successful transfer, so an earlier error isn't
    // replaced by the picture error.
    if (texture && r.result == Result::Success) {
      tex = DecodeTexture(r.data);
      if (!tex) {
        r.result = Result::DataProcessingError;
        r.error = "The answer is not a picture";
      }
    }
    Worker::Finish(op, std::move(r), std::move(tex));
    SDL_TLSCleanup();  // SDL keeps an error buffer per thread; this thread ends here
    // The answer is handed over on the main thread; an answer for a runtime that has ended is dropped.
    MainThread::Post([op, done, gen] {
      // A request started in generation 1 finds 2 after JoinAll: it is neither marked done nor
      // given its callback.
      if (W().generation != gen) return;
      Worker::MarkDone(*op);
      if (done) done(*op);
    });
    // The thread's last step, so whoever joins it after seeing its id waits only briefly.
    std::lock_guard<std::mutex> l(W().mu);
    W().finished.push_back(std::this_thread::get_id());
  });
  return op;
}

}  // namespace

std::shared_ptr<Operation> Send(Request request, Callback done) {
  return Start(std::move(request), std::move(done), false);
}

std::shared_ptr<Operation> Get(const std::string& url, Callback done, double timeoutSeconds) {
  Request r;
  r.url = url;
  r.timeoutSeconds = timeoutSeconds;
  return Start(std::move(r), std::move(done), false);
}

// With no files set, the fields go out URL-encoded; an empty list sends a POST with the request's
// default body. The timeout is the Request's default.
std::shared_ptr<Operation> PostForm(const std::string& url, std::vector<std::pair<std::string, std::string>> fields,
                                    Callback done) {
  Request r;
  r.method = "POST";
  r.url = url;
  r.fields = std::move(fields);
  return Start(std::move(r), std::move(done), false);
}

// On success the operation holds the texture, and the response still keeps the undecoded bytes.
std::shared_ptr<Operation> GetTexture(const std::string& url, Callback done, double timeoutSeconds) {
  Request r;
  r.url = url;
  r.timeoutSeconds = timeoutSeconds;
  return Start(std::move(r), std::move(done), true);
}

}  // namespace engine::http
