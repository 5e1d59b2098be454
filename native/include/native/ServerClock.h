#pragma once
#include <cstdint>

namespace native {

class LocalCloud;

// The server's clock: the device clock, moved forward when it must be so that it never serves a time
// below the latest one it has served for the cloud file, which the file keeps. Moving the device
// clock back (a later start with an earlier --date) does not move the server's back; moving it
// forward does. Without an attached file it is the device clock.
class ServerClock {
 public:
  // Reads the latest time served from the file; the lead it gives holds for the rest of the run.
  static void Attach(LocalCloud& cloud);
  // Records the time reached, then lets go of the file.
  static void Detach();
  static int64_t NowMs();
  // Keeps NowMs() in the file as the latest time served when it is later than what the file holds;
  // unless `always`, only once it is a minute later, so a steady caller writes seldom.
  static void Record(bool always = true);
};

}  // namespace native
