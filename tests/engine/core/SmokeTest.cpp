/*
 * Steps three frames with one empty object and expects a frame count of 3.
 */
#include "harness/Harness.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

using kastel::test::EngineTest;

class Smoke : public EngineTest {};
TEST_F(Smoke, RunsFrames) {
  engine::GameObject::Create("a");
  RunFrames(3);
  EXPECT_EQ(engine::Time::frameCount, 3);
}
