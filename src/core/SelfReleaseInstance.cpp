/*
 * Gives back either the loader key or the instance itself, as releaseType says.
 */
#include "core/SelfReleaseInstance.h"

#include "core/AssetLoaderService.h"
#include "engine/GameObject.h"
#include "engine/assets/Assets.h"

namespace Torvel::Addressable {

bool SelfReleaseInstance::Release() {
  switch (releaseType) {
    case SelfReleaseType::ReleaseKey:
      AssetLoaderService::Release(key);
      key.clear();
      break;
    case SelfReleaseType::ReleaseInstance:
      engine::assets::Loader::ReleaseInstance(gameObject());
      break;
    case SelfReleaseType::None:
      return false;
  }
  // Clearing the type makes a later call return false, so OnDestroy() after an explicit Release()
  // gives nothing back twice.
  releaseType = SelfReleaseType::None;
  return true;
}

}  // namespace Torvel::Addressable
