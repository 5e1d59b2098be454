#pragma once

// Joins teams and mail to the main menu, the top bar and the team page, which sit above them.
struct SocialShellWiring {
  static void Install();
};
