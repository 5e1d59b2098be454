/*
 * Gives each object its own id and lifetime token and carries out destruction requests. Destroy
 * queues the object with the current Runtime, or destroys it at once, ignoring the delay, if there
 * is none.
 */
#include "engine/Object.h"

#include <atomic>

#include "engine/Runtime.h"

namespace engine {
namespace {
std::atomic<int32_t> gNextId{1};
}

Object::Object() : id_(gNextId++), lifetime_(std::make_shared<int>(0)) {}
Object::Object(std::string name) : name_(std::move(name)), id_(gNextId++), lifetime_(std::make_shared<int>(0)) {}
// A copy shares only the name; its fresh token lets its lifetime be tracked apart from the
// original's.
Object::Object(const Object& other) : name_(other.name_), id_(gNextId++), lifetime_(std::make_shared<int>(0)) {}
Object::~Object() {
  lifetime_.reset();
}

void Object::Destroy(Object* obj, float seconds) {
  if (!obj) return;
  if (Runtime* rt = Runtime::Current()) {
    rt->QueueDestroy(obj, seconds);
  } else {
    DestroyImmediate(obj);
  }
}

void Object::DestroyImmediate(Object* obj) {
  if (!obj) return;
  // A queued request must go first, or the queue would still refer to an object that may be freed
  // below.
  if (Runtime* rt = Runtime::Current()) rt->CancelDestroy(obj);
  obj->destroyRequested_ = true;
  obj->DestroyNow();
}

}  // namespace engine
