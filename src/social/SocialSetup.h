#pragma once

// Teams, chat and mail at start-up: the start-up chain's steps, the level-completion hook and the
// mail gift's grant.
struct SocialSetup {
  static void Install();
  static void RegisterScripts();
};
