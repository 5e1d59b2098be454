// Sections:
//   operations - the progress of a load
//   loader state - what the loader holds
//   makers - building assets from files
//   loader - loading by name and path
//   built-in resources - the resources the engine ships

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/FileText.h"
#include "engine/MainThread.h"
#include "engine/Singletons.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/http/Http.h"
#include "engine/prefab/PrefabJson.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace engine::assets {

namespace fs = std::filesystem;
using detail::OpState;

// --- operations ------------------------------------------------------------------------------

float OpState::progress() const {
  // Only downloads report partial progress; other operations jump from 0 to 1. A download whose
  // total size is unknown also stays at 0 until it is done.
  if (done) return 1.0f;
  if (kind == Kind::Download) {
    int64_t total = bytesTotal.load();
    return total > 0 ? std::min(1.0f, static_cast<float>(bytesDone.load()) / static_cast<float>(total)) : 0.0f;
  }
  return 0.0f;
}

namespace {

void RunCallbacks(const std::shared_ptr<OpState>& op) {
  // The list is taken out before the loop, so a callback that touches op->completed can't disturb
  // the iteration.
  auto list = std::move(op->completed);
  op->completed.clear();
  for (auto& fn : list) {
    // Each callback is guarded on its own, so one that throws doesn't keep the rest from running.
    try {
      fn();
    } catch (const std::exception& e) {
      Debug::LogException(e);
    } catch (...) {
      Debug::LogError("An asset completion callback failed with an unknown error.");
    }
  }
}

void Finish(const std::shared_ptr<OpState>& op, bool ok, std::string error = {}) {
  // The first result wins; a second call changes nothing and runs no callback twice.
  if (op->done) return;
  // done, status and error are set before the callbacks run, so these see the final outcome, and
  // one added from inside a callback runs at once.
  op->done = true;
  op->status = ok ? AsyncOperationStatus::Succeeded : AsyncOperationStatus::Failed;
  op->error = std::move(error);
  if (!ok && !op->error.empty()) Debug::LogWarning(op->error);
  RunCallbacks(op);
}

void RunPending(const std::shared_ptr<OpState>& op) {
  if (!op->pending) return;
  // Both the posted task and WaitFor may come here. Emptying pending before the call makes the
  // work run once, even if it waits on its own operation.
  auto p = std::move(op->pending);
  op->pending = nullptr;
  p(op);
}

void RunWorkerFinish(const std::shared_ptr<OpState>& op) {
  std::function<void()> fn;
  {
    // The worker thread stores finish under this lock and the main thread takes it out. The
    // function is called after the lock is released because it runs user callbacks, which may come
    // back to this operation.
    std::lock_guard<std::mutex> lock(op->mu);
    fn = std::move(op->finish);
    op->finish = nullptr;
  }
  if (fn) fn();
}

}  // namespace

namespace detail {

void WaitFor(const std::shared_ptr<OpState>& op) {
  if (op->done) return;
  // Loads and instantiations complete inside this call instead of in the frame they were posted
  // for.
  RunPending(op);
  if (op->kind == OpState::Kind::Download) {
    // The main thread stalls until the fetch ends, as a blocking load must.
    while (!op->workerDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The worker stores finish before it raises workerDone, so the completion can be run here. The
    // task it also posts then finds nothing left to do.
    RunWorkerFinish(op);
  }
}

void AddCompleted(const std::shared_ptr<OpState>& op, std::function<void()> fn) {
  // On a finished operation fn runs immediately, inside the caller's own call; otherwise Finish
  // runs it later.
  if (op->done) {
    fn();
    return;
  }
  op->completed.push_back(std::move(fn));
}

}  // namespace detail

// --- loader state ----------------------------------------------------------------------------

namespace {

struct KeyState {
  // One count covers the key in all its types: a key loaded once as a sprite and once as a texture
  // has two references, and both assets stay until the count reaches zero.
  int32_t refs = 0;
  std::map<std::type_index, std::shared_ptr<void>> assets;
};

struct InstanceInfo {
  Ref<GameObject> object;
  // The key whose reference this instance holds; ReleaseInstance gives it back.
  std::string key;
};

struct State {
  Catalog catalog;
  std::string catalogError;
  bool initialized = false;
  std::string assetsDir;  // empty: the runtime's
  // When set, this replaces the remote source named in the catalogue.
  std::string remoteOverride;
  std::map<std::string, KeyState> keys;
  std::map<int32_t, InstanceInfo> instances;
  // Downloads in flight by requested key or label, so a second request can join the first.
  std::map<std::string, std::shared_ptr<OpState>> downloads;
  std::vector<std::thread> workers;
  // Workers hold their own pointer to the flag, so it outlives the reset that replaces this State,
  // and the new State starts with a fresh one.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  // Posted tasks and download completions remember this number and do nothing once it has changed.
  uint64_t generation = 1;
  bool registered = false;
};

State& S() {
  static State s;
  return s;
}

// The prefab builder is code, not state: it survives resets.
Loader::PrefabFactory& Factory() {
  static Loader::PrefabFactory f;
  return f;
}

void ResetState() {
  auto& s = S();
  // The flag goes up before the joins so that workers stop early. The joins must come before the
  // State is replaced, because destroying a joinable std::thread terminates the program.
  s.cancel->store(true);
  for (auto& t : s.workers)
    if (t.joinable()) t.join();
  uint64_t gen = s.generation + 1;
  s = State{};
  // A fresh State starts at generation 1 again. Carrying the old number on, plus one, keeps tasks
  // posted before the reset from looking current.
  s.generation = gen;
}

void EnsureInit() {
  auto& s = S();
  if (!s.registered) {
    // A reset clears this flag with the rest of the State, so the next use registers the reset
    // function again.
    s.registered = true;
    SingletonRegistry::Register(&s, ResetState);
  }
  if (s.initialized) return;
  // Set before the catalogue is read, so a missing or broken one is not tried again on each call;
  // catalogError keeps the reason.
  s.initialized = true;
  std::string file = Loader::assetsFolder() + "/catalog.json";
  s.catalogError.clear();
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    s.catalogError = "the asset catalogue " + file + " is missing";
    return;
  }
  std::string error;
  if (!s.catalog.LoadFile(file, Loader::assetsFolder(), error)) {
    s.catalogError = error;
    Debug::LogError("Asset catalogue: " + error);
  }
}

std::string RemoteSource() {
  auto& s = S();
  std::string src = !s.remoteOverride.empty() ? s.remoteOverride : s.catalog.remoteSource();
  if (src.empty()) return src;
  // A URL or an absolute path is used as it stands. Anything else lies under the assets folder, so
  // "mirror" becomes that folder plus "/mirror".
  if (src.find("://") == std::string::npos && src[0] != '/') src = Loader::assetsFolder() + "/" + src;
  return src;
}

bool IsUrl(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

std::string CachePath(const CatalogEntry& e) {
  return Loader::cacheDir() + "/" + e.path;
}

std::string LocalPath(const CatalogEntry& e) {
  if (!e.path.empty() && e.path[0] == '/') return e.path;  // a system font
  return e.remote() ? CachePath(e) : Loader::assetsFolder() + "/" + e.path;
}

// Copies or downloads one remote entry into the cache; the file appears whole or not at all.
bool Fetch(const CatalogEntry& e, const std::string& source, const std::atomic<bool>* cancel,
           std::atomic<float>* progress, std::string& error) {
  // The source comes in as an argument and nothing here touches the shared State, because download
  // workers call this outside the main thread.
  if (source.empty()) {
    error = "No remote source is set for " + e.key;
    return false;
  }
  std::string bytes;
  if (IsUrl(source)) {
    http::Request req;
    req.url = source + (source.back() == '/' ? "" : "/") + e.path;
    req.timeoutSeconds = 60;
    http::Response r = http::SendBlocking(req, cancel, progress);
    if (!r.ok()) {
      error = "Download of " + e.key + " failed: " + r.error;
      return false;
    }
    bytes = std::move(r.data);
  } else {
    std::ifstream f(source + "/" + e.path, std::ios::binary);
    if (!f) {
      error = "Download of " + e.key + " failed: the source has no " + e.path;
      return false;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    bytes = ss.str();
  }
  std::error_code ec;
  fs::path dest = CachePath(e);
  // The error code is not checked here: if the folder can't be made, opening the file below fails
  // and is reported there.
  fs::create_directories(dest.parent_path(), ec);
  fs::path tmp = dest;
  // The thread id in the name keeps two threads that fetch the same entry from writing into one
  // file. The partial file sits beside its target, so the rename stays within one folder.
  tmp += ".part" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      error = "Can't write the cache file for " + e.key;
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, dest, ec);
  if (ec) {
    // The message is read first because the removal below overwrites ec.
    error = "Can't write the cache file for " + e.key + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

const CatalogEntry* EntryFor(const std::string& address, std::string& sub) {
  sub.clear();
  // The whole address is tried first, so a key that itself contains brackets wins. Otherwise
  // "icons[play]" finds the entry "icons" and leaves "play" in sub.
  if (auto* e = S().catalog.Find(address)) return e;
  std::string name;
  if (SplitSubAddress(address, name, sub)) return S().catalog.Find(name);
  return nullptr;
}

void DropRef(const std::string& key) {
  auto& keys = S().keys;
  auto it = keys.find(key);
  if (it == keys.end()) return;
  // Erasing the key drops the loader's hold on its assets in all types. An asset lives on only
  // while someone else still shares it.
  if (--it->second.refs <= 0) keys.erase(it);
}

// Loads (or finds loaded) the asset of `address` as `type`; adds one reference on success.
std::shared_ptr<void> Acquire(const std::string& address, std::type_index type, Loader::Maker make,
                              std::string& error) {
  std::string sub;
  const CatalogEntry* e = EntryFor(address, sub);
  if (!e) {
    error = "No asset for the key \"" + address + "\"";
    return nullptr;
  }
  // The table uses the full address, so "icons[a]" and "icons[b]" are counted apart. This lookup
  // creates an empty state for a new key, which the failure paths below remove again.
  auto& ks = S().keys[address];
  // An asset already loaded as this type is shared; the same key asked for as another type goes
  // through its maker.
  if (auto it = ks.assets.find(type); it != ks.assets.end()) {
    ks.refs++;
    return it->second;
  }
  std::string path = LocalPath(*e);
  std::error_code ec;
  if (e->remote() && !fs::exists(path, ec)) {
    // Not downloaded ahead: fetch now, stalling the caller.
    if (!Fetch(*e, RemoteSource(), nullptr, nullptr, error)) {
      if (ks.refs == 0 && ks.assets.empty()) S().keys.erase(address);
      return nullptr;
    }
  }
  LoadContext ctx;
  ctx.entry = e;
  ctx.address = address;
  ctx.subName = sub;
  ctx.path = path;
  ctx.error = &error;
  std::shared_ptr<void> asset;
  try {
    asset = make(ctx);
  } catch (const std::exception& ex) {
    error = "Loading " + address + " failed: " + ex.what();
  }
  auto& ks2 = S().keys[address];  // the maker may have loaded other keys
  if (!asset) {
    if (error.empty()) error = "Loading " + address + " failed";
    // Only an unused state is removed: if the key is already held as a texture, a failed sprite
    // load leaves that texture and its count alone.
    if (ks2.refs == 0 && ks2.assets.empty()) S().keys.erase(address);
    return nullptr;
  }
  ks2.assets[type] = asset;
  ks2.refs++;
  return asset;
}

std::shared_ptr<OpState> NewOp(OpState::Kind kind, const std::string& key) {
  // Every operation is made here, so the catalogue has been read, or its error noted, before the
  // work starts.
  EnsureInit();
  auto op = std::make_shared<OpState>();
  op->kind = kind;
  op->key = key;
  return op;
}

// Local work runs in the next frame, or at once when someone waits on it.
void Schedule(const std::shared_ptr<OpState>& op, std::function<void(const std::shared_ptr<OpState>&)> work) {
  op->pending = std::move(work);
  // A task that was posted before a reset must not act on the new State, so it compares
  // generations first.
  uint64_t gen = S().generation;
  MainThread::Post([op, gen] {
    if (S().generation == gen) RunPending(op);
  });
}

}  // namespace

bool SplitSubAddress(const std::string& address, std::string& name, std::string& sub) {
  // "name[sub]": the shortest name before the first '[' and a closing ']' at the very end.
  if (address.size() < 3 || address.back() != ']') return false;
  // "icons[play]" has 11 characters and its bracket at 5, so the sub-name is 11 - 5 - 2 = 4 long:
  // "play".
  auto open = address.find('[');
  if (open == std::string::npos) return false;
  name = address.substr(0, open);
  sub = address.substr(open + 1, address.size() - open - 2);
  return true;
}

bool LoadContext::ReadAll(std::string& out) const {
  if (!ReadWholeFile(path, out)) {
    *error = "Can't read " + path + " for the key " + address;
    return false;
  }
  return true;
}

// --- makers ----------------------------------------------------------------------------------

namespace {
bool Expect(const LoadContext& c, std::initializer_list<AssetType> types) {
  for (auto t : types)
    if (c.entry->type == t) return true;
  *c.error = "The key " + c.address + " is a " + AssetTypeName(c.entry->type) + " asset, not the type asked for";
  return false;
}
}  // namespace

std::shared_ptr<void> AssetMaker<GameObject>::Make(const LoadContext& c) {
  if (!Expect(c, {AssetType::Prefab})) return nullptr;
  auto& f = Factory();
  if (!f) {
    *c.error = "No prefab builder is registered to load " + c.address;
    return nullptr;
  }
  std::unique_ptr<GameObject> tmpl = f(c.address, c.path);
  if (!tmpl) {
    if (c.error->empty()) *c.error = "The prefab " + c.address + " could not be built";
    return nullptr;
  }
  // This object is the shared template of the key, and InstantiateAsync makes its instances from
  // it.
  return std::shared_ptr<GameObject>(std::move(tmpl));
}

std::shared_ptr<void> AssetMaker<SpriteAsset>::Make(const LoadContext& c) {
  if (!Expect(c, {AssetType::Sprite, AssetType::Texture})) return nullptr;
  auto s = std::make_shared<SpriteAsset>();
  s->key = c.address;
  s->baseKey = c.entry->key;
  s->subName = c.subName;
  s->path = c.path;
  std::error_code ec;
  // The sub-name comes from the caller's address and not from the checked catalogue, so it is
  // tested before it is joined to a folder.
  if (!c.subName.empty() && !IsSafeRelativePath(c.subName)) {
    *c.error = "The sprite address " + c.address + " names a file outside its atlas";
    return nullptr;
  }
  if (!c.subName.empty()) {
    // An atlas is a folder of pictures named after its sprites, or one picture for all of them.
    fs::path dir = fs::path(c.path).replace_extension();
    // For "ui/icons.png" and "play" this looks for "ui/icons/play.png". If that is absent and the
    // path is itself a folder, the file inside it is taken; otherwise the path stays on the one
    // shared picture.
    fs::path own = dir / (c.subName + ".png");
    if (fs::exists(own, ec))
      s->path = own.string();
    else if (fs::is_directory(c.path, ec))
      s->path = (fs::path(c.path) / (c.subName + ".png")).string();
  }
  // A missing file doesn't fail the load. The flag records it, and the Sprite maker then looks for
  // another picture.
  s->fileExists = fs::is_regular_file(s->path, ec);
  return s;
}

std::shared_ptr<void> AssetMaker<TextAsset>::Make(const LoadContext& c) {
  // No type check here: the file of any catalogue entry can be read as text.
  auto t = std::make_shared<TextAsset>();
  t->key = c.address;
  t->path = c.path;
  if (!c.ReadAll(t->text)) return nullptr;
  return t;
}

std::shared_ptr<void> AssetMaker<DataAsset>::Make(const LoadContext& c) {
  if (!Expect(c, {AssetType::Data, AssetType::Text})) return nullptr;
  std::string text;
  if (!c.ReadAll(text)) return nullptr;
  auto d = std::make_shared<DataAsset>();
  d->key = c.address;
  d->data = ParseJson(text);
  if (d->data.is_discarded()) {
    *c.error = "The data asset " + c.address + " is not valid JSON";
    return nullptr;
  }
  return d;
}

std::shared_ptr<void> AssetMaker<FontAsset>::Make(const LoadContext& c) {
  if (!Expect(c, {AssetType::Font})) return nullptr;
  auto f = std::make_shared<FontAsset>();
  f->key = c.address;
  // The files list takes precedence over the single path.
  std::vector<std::string> rel = c.entry->files.empty() ? std::vector<std::string>{c.entry->path} : c.entry->files;
  std::error_code ec;
  for (auto& r : rel) {
    std::string abs = r.rfind('/', 0) == 0 ? r : Loader::assetsFolder() + "/" + r;
    // Missing files are left out and the order of the others is kept. The load fails only when
    // none is left, so the first one found becomes the main path.
    if (fs::is_regular_file(abs, ec)) f->files.push_back(abs);
  }
  if (f->files.empty()) {
    *c.error = "The font files of " + c.address + " are missing";
    return nullptr;
  }
  f->path = f->files.front();
  return f;
}

std::shared_ptr<void> AssetMaker<Font>::Make(const LoadContext& c) {
  // The cast relies on the FontAsset maker returning that very type; a null passes through, with
  // its error already set.
  auto f = std::static_pointer_cast<FontAsset>(AssetMaker<FontAsset>::Make(c));
  if (!f) return nullptr;
  return Font::FromFiles(c.address, f->files);
}

std::shared_ptr<void> AssetMaker<AudioClip>::Make(const LoadContext& c) {
  if (!Expect(c, {AssetType::Audio})) return nullptr;
  auto clip = AudioClip::Load(c.path);
  if (!clip) *c.error = "The sound " + c.address + " could not be loaded";
  return clip;
}

std::shared_ptr<void> AssetMaker<Texture2D>::Make(const LoadContext& c) {
  if (!Expect(c, {AssetType::Texture, AssetType::Sprite})) return nullptr;
  auto tex = Texture2D::LoadFile(c.path);
  if (!tex) *c.error = "The picture " + c.address + " could not be loaded";
  return tex;
}

bool SpriteAtlas::Contains(const std::string& name) const {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
  if (!Contains(name)) return nullptr;
  // A sprite is made once per name and then shared, so repeated calls don't read the disk again.
  if (auto it = made_.find(name); it != made_.end()) return it->second;
  std::shared_ptr<Sprite> s;
  if (!folder.empty()) {
    std::error_code ec;
    for (const char* ext : {".png", ".jpg"}) {
      fs::path file = fs::path(folder) / (name + ext);
      // A file that exists but can't be loaded doesn't end the search; the next extension is still
      // tried.
      if (fs::is_regular_file(file, ec) && (s = Sprites::LoadFile(file.string()))) break;
    }
    if (s) s->name = name;
  }
  if (!s) s = Sprites::Load(key + "[" + name + "]");  // the art table's picture, else the placeholder
  made_[name] = s;
  return s;
}

std::shared_ptr<void> AssetMaker<SpriteAtlas>::Make(const LoadContext& c) {
  if (!Expect(c, {AssetType::Atlas, AssetType::Sprite})) return nullptr;
  // A sprite entry counts as an atlas only when the catalogue lists sprites for it.
  if (c.entry->type == AssetType::Sprite && c.entry->sprites.empty()) {
    *c.error = "The key " + c.address + " is a single picture, not an atlas";
    return nullptr;
  }
  auto a = std::make_shared<SpriteAtlas>();
  a->key = c.entry->key;
  a->names = c.entry->sprites;
  const std::string png = ".png";
  // "ui/icons.png" gives the folder "ui/icons". The length test comes first because the
  // subtraction in the comparison would wrap around for a shorter path.
  if (c.entry->type == AssetType::Sprite && c.path.size() > png.size() &&
      c.path.compare(c.path.size() - png.size(), png.size(), png) == 0)
    a->folder = c.path.substr(0, c.path.size() - png.size());
  return a;
}

std::shared_ptr<void> AssetMaker<Sprite>::Make(const LoadContext& c) {
  auto ref = std::static_pointer_cast<SpriteAsset>(AssetMaker<SpriteAsset>::Make(c));
  if (!ref) return nullptr;
  std::shared_ptr<Sprite> s = ref->fileExists ? Sprites::LoadFile(ref->path) : nullptr;
  if (!s) s = Sprites::Load(c.address);  // the art table's picture, else the placeholder
  if (!s) *c.error = "The sprite " + c.address + " could not be made";
  return s;
}

// --- loader ----------------------------------------------------------------------------------

Handle Loader::Initialize() {
  auto op = NewOp(OpState::Kind::Init, "");
  Schedule(op, [](const std::shared_ptr<OpState>& op) { Finish(op, true); });
  return Handle(op);
}

Catalog& Loader::catalog() {
  EnsureInit();
  return S().catalog;
}

void Loader::SetAssetsFolder(std::string dir) {
  // The first call registers the reset before any state is changed. After the switch the catalogue
  // is read again at once, while assets that are already loaded stay in the key table.
  EnsureInit();
  auto& s = S();
  s.assetsDir = std::move(dir);
  s.catalog.Clear();
  s.initialized = false;
  EnsureInit();
}

const std::string& Loader::assetsFolder() {
  auto& s = S();
  // EnsureInit needs this path to find the catalogue, so it has to work before the catalogue is
  // read.
  return s.assetsDir.empty() ? Application::streamingAssetsPath() : s.assetsDir;
}

const std::string& Loader::catalogError() {
  EnsureInit();
  return S().catalogError;
}

void Loader::SetPrefabFactory(PrefabFactory f) {
  Factory() = std::move(f);
}
const Loader::PrefabFactory& Loader::prefabFactory() {
  return Factory();
}

void Loader::SetRemoteSource(std::string src) {
  EnsureInit();
  S().remoteOverride = std::move(src);
}

std::string Loader::cacheDir() {
  return Application::persistentDataPath() + "/asset-cache";
}

bool Loader::IsCached(const CatalogEntry& e) {
  std::error_code ec;
  return fs::is_regular_file(CachePath(e), ec);
}

std::shared_ptr<OpState> Loader::StartLoad(const std::string& key, std::type_index type, Maker make) {
  auto op = NewOp(OpState::Kind::Load, key);
  op->type = type;
  Schedule(op, [key, type, make](const std::shared_ptr<OpState>& op) {
    std::string error;
    op->result = Acquire(key, type, make, error);
    // counted says that this operation owns one reference. Whoever gives the reference back clears
    // it, so it can't be returned twice.
    op->counted = op->result != nullptr;
    if (op->released && op->counted) {
      // Released before it finished: give the reference straight back.
      DropRef(key);
      op->counted = false;
    }
    Finish(op, op->result != nullptr, error);
  });
  return op;
}

AsyncOperationHandle<GameObject> Loader::InstantiateAsync(const std::string& key, Transform* parent,
                                                          bool worldPositionStays) {
  auto op = NewOp(OpState::Kind::Instantiate, key);
  op->type = typeid(GameObject);
  Ref<Transform> parentRef(parent);
  // Remembers whether a parent was asked for, since an empty parentRef alone can't tell "no
  // parent" from "parent destroyed since".
  bool hadParent = parent != nullptr;
  Schedule(op, [key, parentRef, hadParent, worldPositionStays](const std::shared_ptr<OpState>& op) {
    std::string error;
    auto tmpl =
        std::static_pointer_cast<GameObject>(Acquire(key, typeid(GameObject), &AssetMaker<GameObject>::Make, error));
    if (!tmpl) {
      Finish(op, false, error);
      return;
    }
    if (hadParent && !parentRef) {
      // Acquire has added a reference that no instance will carry, so it goes back here.
      DropRef(key);
      Finish(op, false, "The parent for an instance of " + key + " was destroyed");
      return;
    }
    GameObject* inst = GameObject::Instantiate(*tmpl, parentRef.get(), worldPositionStays);
    // The reference from Acquire passes to the instance: three instances of one prefab hold three
    // references until each is released.
    S().instances[inst->GetInstanceID()] = {Ref<GameObject>(inst), key};
    if (op->released) {
      // Given back before it was made: nobody will ever release this instance.
      Loader::ReleaseInstance(inst);
      Finish(op, false, "The instantiation of " + key + " was released before it finished");
      return;
    }
    op->instance = Ref<GameObject>(inst);
    Finish(op, true);
  });
  return AsyncOperationHandle<GameObject>(op);
}

AsyncOperationHandle<std::vector<ResourceLocation>> Loader::LoadResourceLocationsAsync(const std::string& keyOrLabel) {
  auto op = NewOp(OpState::Kind::Locations, keyOrLabel);
  op->type = typeid(std::vector<ResourceLocation>);
  Schedule(op, [keyOrLabel](const std::shared_ptr<OpState>& op) {
    auto list = std::make_shared<std::vector<ResourceLocation>>();
    std::string sub;
    std::vector<const CatalogEntry*> entries = S().catalog.Resolve(keyOrLabel);
    // Resolve knows only keys and labels. An address such as "icons[play]" is found through
    // EntryFor, and the location then names the atlas entry itself.
    if (entries.empty())
      if (auto* e = EntryFor(keyOrLabel, sub)) entries.push_back(e);
    for (auto* e : entries) list->push_back({e->key, LocalPath(*e), e->type, e->remote()});
    // An unknown key is no error here: the answer is an empty list.
    op->result = list;
    Finish(op, true);
  });
  return AsyncOperationHandle<std::vector<ResourceLocation>>(op);
}

namespace {
int64_t SizeOf(const CatalogEntry& e, const std::string& source) {
  // A size in the catalogue wins, and -1 marks one that wasn't given. A folder source is then
  // measured on disk, while a URL or a missing source counts as 0.
  if (e.size >= 0) return e.size;
  if (IsUrl(source) || source.empty()) return 0;
  std::error_code ec;
  auto n = fs::file_size(fs::path(source) / e.path, ec);
  return ec ? 0 : static_cast<int64_t>(n);
}
}  // namespace

AsyncOperationHandle<int64_t> Loader::GetDownloadSizeAsync(const std::string& keyOrLabel) {
  auto op = NewOp(OpState::Kind::DownloadSize, keyOrLabel);
  op->type = typeid(int64_t);
  Schedule(op, [keyOrLabel](const std::shared_ptr<OpState>& op) {
    auto entries = S().catalog.Resolve(keyOrLabel);
    if (entries.empty()) {
      Finish(op, false, "No asset for the key \"" + keyOrLabel + "\"");
      return;
    }
    std::string source = RemoteSource();
    // The sum includes dependencies but skips local and cached entries, so content that is already
    // here gives 0.
    int64_t total = 0;
    for (auto* e : entries)
      if (e->remote() && !IsCached(*e)) total += SizeOf(*e, source);
    op->result = std::make_shared<int64_t>(total);
    Finish(op, true);
  });
  return AsyncOperationHandle<int64_t>(op);
}

Handle Loader::DownloadDependenciesAsync(const std::string& keyOrLabel, bool autoReleaseHandle) {
  EnsureInit();
  auto& s = S();
  // A request for a key that is still downloading gets the same operation, and the
  // autoReleaseHandle of the first request stays in force.
  if (auto it = s.downloads.find(keyOrLabel); it != s.downloads.end() && !it->second->done) return Handle(it->second);
  auto op = NewOp(OpState::Kind::Download, keyOrLabel);
  auto entries = s.catalog.Resolve(keyOrLabel);
  if (entries.empty()) {
    Schedule(op, [keyOrLabel](const std::shared_ptr<OpState>& op) {
      Finish(op, false, "No asset for the key \"" + keyOrLabel + "\"");
    });
    return Handle(op);
  }
  std::string source = RemoteSource();
  // Entries are copied because the worker thread outlives this call and must not read the
  // catalogue, which the main thread may change meanwhile.
  std::vector<CatalogEntry> todo;
  int64_t total = 0;
  for (auto* e : entries) {
    if (!e->remote() || IsCached(*e)) continue;
    todo.push_back(*e);
    total += SizeOf(*e, source);
  }
  op->bytesTotal = total;
  s.downloads[keyOrLabel] = op;
  uint64_t gen = s.generation;
  auto complete = [op, keyOrLabel, autoReleaseHandle, gen](bool ok, std::string error) {
    // After a reset the table belongs to a new State, so a late completion leaves it alone.
    if (S().generation != gen) return;
    // The caller's callbacks run first; then the download leaves the in-flight table.
    Finish(op, ok, std::move(error));
    auto& d = S().downloads;
    // A callback run by Finish may have started a new download under the same key. Comparing the
    // operation keeps that one in the table.
    if (auto it = d.find(keyOrLabel); it != d.end() && it->second == op) d.erase(it);
    if (autoReleaseHandle) op->released = true;
  };
  if (todo.empty()) {
    // No worker will run, so the flag is raised here; otherwise WaitFor would poll it forever.
    op->workerDone = true;
    Schedule(op, [complete](const std::shared_ptr<OpState>&) { complete(true, {}); });
    return Handle(op);
  }
  auto cancel = s.cancel;
  s.workers.emplace_back([op, todo = std::move(todo), source, cancel, complete] {
    std::string error;
    bool ok = true;
    int64_t before = 0;
    for (auto& e : todo) {
      // Checked between files; the flag also goes into Fetch, which passes it to an HTTP request.
      if (cancel->load()) {
        ok = false;
        error = "Download cancelled";
        break;
      }
      int64_t size = SizeOf(e, source);
      std::atomic<float> part{0};
      std::atomic<bool> running{true};
      // Reports progress inside one file while it downloads.
      std::thread watch([&] {
        while (running.load()) {
          // With 1000 bytes done before and a file of 500 at 0.4, this reports 1200.
          op->bytesDone = before + static_cast<int64_t>(part.load() * static_cast<float>(size));
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      });
      // Checked again because another download may have brought the file in since the list was
      // made.
      bool fetched = IsCached(e) || Fetch(e, source, cancel.get(), &part, error);
      running = false;
      // The watcher uses variables of this loop pass by reference, so it must end before they go.
      // Joining it here also keeps it from overwriting the exact count set below.
      watch.join();
      if (!fetched) {
        ok = false;
        // The first failure ends the download. Files fetched so far stay in the cache, so a new
        // attempt takes only the rest.
        break;
      }
      before += size;
      op->bytesDone = before;
    }
    {
      std::lock_guard<std::mutex> lock(op->mu);
      // This function holds op, and op holds the function; RunWorkerFinish breaks that circle when
      // it takes it out.
      op->finish = [complete, ok, error] { complete(ok, error); };
    }
    // Raised only after finish is stored, since WaitFor looks for finish as soon as it sees this
    // flag.
    op->workerDone = true;
    MainThread::Post([op] { RunWorkerFinish(op); });
  });
  return Handle(op);
}

void Loader::ReleaseState(const std::shared_ptr<OpState>& op) {
  if (!op || op->released) return;
  op->released = true;
  if (op->kind == OpState::Kind::Instantiate) {
    // If the instance doesn't exist yet, the released flag alone is enough: the scheduled work
    // sees it and releases the instance right after making it.
    if (GameObject* g = op->instance.get()) ReleaseInstance(g);
    return;
  }
  if (op->kind == OpState::Kind::Load && op->counted) {
    // An operation that has not loaded yet owns no reference, so nothing is dropped here and
    // StartLoad's task gives it back later.
    op->counted = false;
    DropRef(op->key);
  }
  op->result.reset();
}

bool Loader::ReleaseAsset(const void* asset) {
  if (!asset) return false;
  for (auto& [key, ks] : S().keys)
    for (auto& [type, a] : ks.assets)
      if (a.get() == asset) {
        std::string k = key;  // DropRef may erase the entry
        DropRef(k);
        // Returning at once matters: the drop may have erased the map element that both loops are
        // standing on.
        return true;
      }
  return false;
}

bool Loader::ReleaseInstance(GameObject* instance) {
  if (!instance) return false;
  auto& inst = S().instances;
  auto it = inst.find(instance->GetInstanceID());
  // The id must be known and must still belong to this very object, so a foreign or already
  // released instance drops no reference.
  if (it == inst.end() || it->second.object.get() != instance) return false;
  std::string key = it->second.key;
  inst.erase(it);
  // An instance already on its way out is not destroyed a second time, but its reference is still
  // returned below.
  if (!instance->destroyRequested()) Object::Destroy(instance);
  DropRef(key);
  return true;
}

int32_t Loader::RefCount(const std::string& key) {
  auto& keys = S().keys;
  auto it = keys.find(key);
  return it == keys.end() ? 0 : it->second.refs;
}

bool Loader::IsLoaded(const std::string& key) {
  auto& keys = S().keys;
  auto it = keys.find(key);
  return it != keys.end() && !it->second.assets.empty();
}

// --- built-in resources ----------------------------------------------------------------------

std::string Resources::ResolvePath(const std::string& path) {
  if (!IsSafeRelativePath(path)) return {};
  fs::path base = fs::path(Loader::assetsFolder()) / "resources";
  std::error_code ec;
  fs::path direct = base / path;
  // An exact file name wins over the search by stem that follows.
  if (fs::is_regular_file(direct, ec)) return direct.string();
  // Paths name resources without their extension.
  fs::path dir = direct.parent_path();
  std::string stem = direct.filename().string();
  if (!fs::is_directory(dir, ec)) return {};
  std::string best;
  for (auto& f : fs::directory_iterator(dir, ec)) {
    if (!f.is_regular_file() || f.path().stem().string() != stem) continue;
    // Directory order is unspecified, so the smallest path is chosen: with both "logo.jpg" and
    // "logo.png" present, "logo" always means the first.
    if (best.empty() || f.path().string() < best) best = f.path().string();
  }
  return best;
}

std::shared_ptr<void> Resources::LoadErased(const std::string& path, std::type_index type, Loader::Maker make) {
  std::string file = ResolvePath(path);
  // An unknown path gives null without a message; only a file that was found but failed to load
  // logs a warning.
  if (file.empty()) return nullptr;
  std::string ext = fs::path(file).extension().string();
  // The entry is made up on the stack for this one call, so a maker must not keep the pointer to
  // it. No reference is counted and nothing is cached here, so each call runs the maker again.
  CatalogEntry e;
  e.key = path;
  e.path = file;
  if (ext == ".png" || ext == ".jpg")
    e.type = AssetType::Sprite;
  else if (ext == ".wav" || ext == ".ogg")
    e.type = AssetType::Audio;
  else if (ext == ".ttf" || ext == ".otf")
    e.type = AssetType::Font;
  else if (ext == ".json" && fs::path(file).parent_path().filename() == "prefabs")
    e.type = AssetType::Prefab;
  else if (ext == ".json")
    e.type = AssetType::Data;
  else
    e.type = AssetType::Text;
  std::string error;
  LoadContext ctx;
  ctx.entry = &e;
  ctx.address = path;
  ctx.path = file;
  ctx.error = &error;
  std::shared_ptr<void> out;
  // A JSON file asked for as a template is a prefab wherever it lives.
  if (type == std::type_index(typeid(GameObject))) e.type = AssetType::Prefab;
  if (type == std::type_index(typeid(Texture2D)) && e.type == AssetType::Sprite) e.type = AssetType::Texture;
  try {
    out = make(ctx);
  } catch (const std::exception& ex) {
    error = ex.what();
  }
  if (!out && !error.empty()) Debug::LogWarning("Resources.Load(" + path + "): " + error);
  return out;
}

}  // namespace engine::assets
