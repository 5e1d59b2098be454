/*
 * Opens the SDL image library at run time and passes calls on to it through function pointers.
 * Each wrapper asks Get for the table of pointers; the first call loads and binds, and its result,
 * good or bad, holds for the rest of the run.
 */
#include "ImageLib.h"

#include <mutex>
#include <string>

#include <dlfcn.h>

namespace engine::render_detail {

namespace {

struct Lib {
  bool ok = false;
  std::string error;
  SDL_Surface* (*load)(const char*) = nullptr;
  SDL_Surface* (*loadRW)(SDL_RWops*, int) = nullptr;
  IMG_Animation* (*loadAnimation)(const char*) = nullptr;
  void (*freeAnimation)(IMG_Animation*) = nullptr;
  int (*savePng)(SDL_Surface*, const char*) = nullptr;
};

// F comes from the field, so the field's type must match the library's signature: dlsym looks up
// by name alone.
template <typename F>
bool Bind(void* lib, F& fn, const char* name) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

// Null (with the reason set for SDL_GetError) when the library is missing.
const Lib* Get() {
  static Lib l;
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr const char* kName = "libSDL2_image-2.0.so.0";
    // Unresolved symbols fail here, not in a later call. The handle stays open because the bound
    // pointers lead into the library.
    void* h = dlopen(kName, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* e = dlerror();
      l.error = std::string("can't load the image library: ") + (e ? e : kName);
      return;
    }
    l.ok = Bind(h, l.load, "IMG_Load") && Bind(h, l.loadRW, "IMG_Load_RW") &&
           Bind(h, l.loadAnimation, "IMG_LoadAnimation") && Bind(h, l.freeAnimation, "IMG_FreeAnimation") &&
           Bind(h, l.savePng, "IMG_SavePNG");
    if (!l.ok) l.error = std::string("a function of ") + kName + " is missing";
  });
  if (l.ok) return &l;
  // Set on each failed call, since other SDL calls may have replaced the message in between.
  SDL_SetError("%s", l.error.c_str());
  return nullptr;
}

}  // namespace

SDL_Surface* ImageLoad(const char* path) {
  const Lib* l = Get();
  return l ? l->load(path) : nullptr;
}

SDL_Surface* ImageLoadRW(SDL_RWops* src, int freesrc) {
  const Lib* l = Get();
  if (!l) {
    // With freesrc the stream is the callee's to close, even on failure; otherwise it would leak.
    if (src && freesrc) SDL_RWclose(src);
    return nullptr;
  }
  return l->loadRW(src, freesrc);
}

IMG_Animation* ImageLoadAnimation(const char* path) {
  const Lib* l = Get();
  return l ? l->loadAnimation(path) : nullptr;
}

void ImageFreeAnimation(IMG_Animation* anim) {
  // An animation exists only if the library loaded it.
  if (anim) Get()->freeAnimation(anim);
}

int ImageSavePng(SDL_Surface* surface, const char* path) {
  const Lib* l = Get();
  return l ? l->savePng(surface, path) : -1;
}

}  // namespace engine::render_detail
