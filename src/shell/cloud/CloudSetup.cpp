/*
 * Connects the cloud code to the rest of the game: script classes go to the prefab registry, and
 * named start-up steps and two SDK hooks get small functions that forward to CloudSystem and
 * Black_Board. Each function looks up its target when it runs, so installing does not itself touch
 * either of them.
 */
#include "shell/cloud/CloudSetup.h"

#include "core/StartupSteps.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "sdk/SdkHooks.h"
#include "shell/cloud/AccountPanels.h"
#include "shell/cloud/Black_Board.h"
#include "shell/cloud/CloudPrompts.h"
#include "shell/cloud/CloudSystem.h"

void CloudSetup::RegisterScripts() {
  RegisterCloudPrompts();
  RegisterAccountPanels();
  using engine::ScriptRegistry;
  // This class is registered here directly, so it needs its own test for an earlier registration.
  if (!ScriptRegistry::Find("UIPanel_BlackBoard"))
    ScriptRegistry::Register<UIPanel_BlackBoard>("UIPanel_BlackBoard")
        .Bind("btn_GoTo", &UIPanel_BlackBoard::btn_GoTo)
        .Bind("text_Btn", &UIPanel_BlackBoard::text_Btn)
        .Bind("text_Title", &UIPanel_BlackBoard::text_Title)
        .Bind("text_Desc", &UIPanel_BlackBoard::text_Desc);
}

void CloudSetup::Install() {
  // Steps are assigned by name, so a second call replaces the entries instead of adding to them.
  auto& st = core::StartupSteps::Get();
  st.steps["CloudSystem.ForceDownloadCloudData"] = [] { CloudSystem::Instance()->ForceDownloadCloudData(); };
  // The two variants differ in one case: the automatic one may replace a local save without
  // experience at once, where the manual one asks the player.
  st.steps["CloudSystem.JustifyFirestorePlayerData:auto"] = [] {
    CloudSystem::Instance()->JustifyFirestorePlayerData(true);
  };
  st.steps["CloudSystem.JustifyFirestorePlayerData:manual"] = [] {
    CloudSystem::Instance()->JustifyFirestorePlayerData(false);
  };
  st.steps["Black_Board.CheckBlockAccountData"] = [] { Black_Board::Instance().CheckBlockAccountData(); };
  st.steps["FirebaseSystem.ReadFirestoreAsync:black_board"] = [] { Black_Board::Instance().ReadDocument(); };
  Torvel::SdkHooks::Get().tryUploadToFirestoreData = [] { CloudSystem::Instance()->TryUploadToFirestoreData(); };
  Torvel::SdkHooks::Get().isCloudUploadInFlight = [] { return CloudSystem::Instance()->uploadInFlight; };
}
