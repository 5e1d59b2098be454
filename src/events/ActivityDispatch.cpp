// The fixed table of the kinds the framework handles, each through its own class.
#include "events/ActivitySystem.h"
#include "events/Activity_CrossPromotion.h"
#include "events/Activity_CycleGift.h"
#include "events/CycleGiftChain.h"
#include "events/DormantActivities.h"

namespace Torvel::Activity {

namespace {
// A function returning a derived pointer does not convert to one returning ActivityBase*, so this
// wrapper gives the table's instance entries one common signature.
template <class A>
ActivityBase* InstanceOf() {
  return A::Instance();
}
// The chain import needs a key list as well as the record, while the table's import entry is
// called with the record alone; this binds the list.
void ImportCycleGift2(const nlohmann::ordered_json& o) {
  CycleGiftChainData::SetCloudDataToLocalData(o, Activity_CycleGift2::kKeys);
}
}  // namespace

// The entries are function-local statics, so the returned pointers stay valid between calls and
// callers need not free them. Each entry lists the instance getter, the import from the cloud
// record and the export to it, in that order.
const ActivityDispatch* DispatchOf(ActivityType type) {
  static const ActivityDispatch kSignIn{&InstanceOf<Activity_SignIn>, &ActivityData_SignIn::SetCloudDataToLocalData,
                                        &ActivityData_SignIn::GetLocalDataForCloudData};
  static const ActivityDispatch kCrossPromotion{&InstanceOf<Activity_CrossPromotion>,
                                                &ActivityData_CrossPromotion::SetCloudDataToLocalData,
                                                &ActivityData_CrossPromotion::GetLocalDataForCloudData};
  static const ActivityDispatch kTaskPass{&InstanceOf<Activity_TaskPass>,
                                          &ActivityData_TaskPass::SetCloudDataToLocalData,
                                          &ActivityData_TaskPass::GetLocalDataForCloudData};
  static const ActivityDispatch kJigsaw{&InstanceOf<Activity_Jigsaw>, &ActivityData_Jigsaw::SetCloudDataToLocalData,
                                        &ActivityData_Jigsaw::GetLocalDataForCloudData};
  static const ActivityDispatch kCycleGift{&InstanceOf<Activity_CycleGift>,
                                           &ActivityData_CycleGift::SetCloudDataToLocalData,
                                           &ActivityData_CycleGift::GetLocalDataForCloudData};
  // A null export says this kind supplies no cloud record; code that calls an export has to test
  // for it.
  static const ActivityDispatch kCycleGift2{&InstanceOf<Activity_CycleGift2>, &ImportCycleGift2, nullptr};
  switch (type) {
    case ActivityType::SignIn:
      return &kSignIn;
    case ActivityType::CrossPromotion:
      return &kCrossPromotion;
    case ActivityType::TaskPass:
      return &kTaskPass;
    case ActivityType::Jigsaw:
      return &kJigsaw;
    case ActivityType::CycleGift:
      return &kCycleGift;
    case ActivityType::CycleGift2:
      return &kCycleGift2;
    // ActivityOf, the cloud import and the upload test for this null and skip the type.
    default:
      return nullptr;
  }
}

}  // namespace Torvel::Activity
