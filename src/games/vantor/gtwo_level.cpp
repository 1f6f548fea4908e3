// The path half of GTwoGameController: design, the first window, continuation, the next gem.
#include <algorithm>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "games/vantor/gtwo_game_controller.h"
#include "games/vantor/vantor_brick.h"

namespace gz {

using namespace vantor;

// Design draws come from the app's shared random generator, so each one also advances the sequence
// for its other users.
int GTwoGameController::AppDraws::range(int a, int b) {
  return gc_.app().random().range(a, b);
}

// The caller must append the brick again, or the window shrinks by one. Returns null when the
// window is empty.
Object* GTwoGameController::takeOldest() {
  if (Bricks.empty()) return nullptr;
  Object* o = Bricks.front().get();
  Bricks.erase(Bricks.begin());  // the window keeps its capacity: no allocation
  return o;
}

void GTwoGameController::append(Object* b) {
  if (b) Bricks.emplace_back(b);
}

// Builds a brick but does not add it to the window; the caller appends it once it is placed. A
// brick that lacks parts is logged and still returned, since setShown skips missing parts.
Object* GTwoGameController::makeBrick(int templateIndex) {
  if (BrickTemplates.empty()) {
    app().log().error("GTwoGameController: no brick templates set");
    return nullptr;
  }
  // The index wraps, so a scene with one template maps both drawn values, 0 and 1, to it.
  const std::string& name = BrickTemplates[size_t(templateIndex) % BrickTemplates.size()];
  Object* b = app().scenes().instantiate(name, BrickParent.get());
  if (!b) return nullptr;
  if (std::string missing = checkBrick(*b); !missing.empty())
    app().log().error("GTwoGameController: brick template \"" + name + "\" lacks " + missing);
  b->setName("Brick" + std::to_string(Bricks.size()));
  return b;
}

// Generates the design and lays its first MaxBrickCount entries, leaving DesignPointer on the last
// one laid. With a window of 10 that is entry 9, so the first ContinueLevel lays entry 10.
// CloseCounter is read by moveLookAhead as it stands and is not reset here.
void GTwoGameController::DesignLevel(int level) {
  generateDesign(level, MinLengthInLevel, MinJumpRoadStartLevel, draws(), LevelDesign, Knife);
  DesignPointer = 0;
  const int n = int(LevelDesign.size());
  if (MaxBrickCount <= 5 || MaxBrickCount >= n) {
    // The window must be shorter than the level and hold the first gem's range [5, count).
    app().log().error("GTwoGameController: MaxBrickCount " + std::to_string(MaxBrickCount) +
                      " does not fit a level of " + std::to_string(n) + " bricks");
    return;
  }
  for (int j = 0; j < MaxBrickCount; ++j) {
    DesignPointer = j;
    const int t = draw(0, 2);
    // The first level fills the window with new bricks; later ones find it full and recycle each
    // brick from front to back.
    Object* b = int(Bricks.size()) < MaxBrickCount ? makeBrick(t) : takeOldest();
    if (!b) continue;
    setShown(b, true);
    if (j == 0) {
      b->setPosition(Vec3(0));
      b->setRotation(ZeroRotation);
      append(b);
      LastPosition = Vec3(0);
      dressFirstBrick(b);
    } else {
      // Entry j + 1 exists because the window is shorter than the design, which also keeps the end
      // brick out of this loop.
      placePathBrick(b, LevelDesign[size_t(j)], LevelDesign[size_t(j - 1)],
                     LevelDesign[size_t(j + 1)]);
    }
    dressObstacleAndGem(b);
  }
  moveLookAhead();
}

// Steps are relative, so entries must be placed once each and in order: forward, forward, left
// from the origin gives (0,0,2), (0,0,4), (-2,0,4).
void GTwoGameController::placePathBrick(Object* b, int code, int prev, int next) {
  LastPosition += stepOf(code);
  b->setPosition(LastPosition);
  b->setRotation(ZeroRotation);
  append(b);
  setBorders(b, pathBorders(code, prev, next));
  // A jump code describes the brick after the gap, so the pad belongs on the brick before it.
  setShown(jumpPad(b), next == kPathJump);
  // A recycled brick may have been the first or the end brick and still show their parts.
  setShown(platformPiece(b), false);
  setShown(endMarker(b), false);
}

void GTwoGameController::dressFirstBrick(Object* b) {
  setBorders(b, Borders{true, true, true, false});
  setShown(platformPiece(b), true);
  setShown(endMarker(b), false);
  setShown(jumpPad(b), false);
}

void GTwoGameController::placeEndBrick(Object* b) {
  // The generator closes a design with a jump code, so this step agrees with the sum respawnPoint
  // takes.
  LastPosition += stepOf(kPathJump);
  b->setPosition(LastPosition);
  b->setRotation(ZeroRotation);
  append(b);
  setBorders(b, Borders{true, true, true, false});
  setShown(platformPiece(b), true);
  setShown(jumpPad(b), false);
  setShown(endMarker(b), true);
}

// Works on the entry DesignPointer names, so callers set that before the call. A gem wins over an
// obstacle on the same entry.
void GTwoGameController::dressObstacleAndGem(Object* b) {
  for (int i = kFirstObstacle; i < kObstacleEnd; ++i) setShown(obstacle(b, i), false);
  if (DesignPointer == GemPointer) {
    setShown(gemPiece(b), true);
    return;
  }
  setShown(gemPiece(b), false);
  if (std::find(Knife.begin(), Knife.end(), DesignPointer) != Knife.end()) {
    // The upper bound is exclusive: level 5 can only give child 4, level 12 gives 4 to 6.
    setShown(obstacle(b, draw(kFirstObstacle, obstacleVariantEnd(Level))), true);
  }
}

// Turns the oldest brick into the next entry of the path. With 40 entries, 39 becomes the end
// brick.
void GTwoGameController::ContinueLevel() {
  ++CloseCounter;
  const int k = ++DesignPointer;
  const int n = int(LevelDesign.size());
  Object* b = takeOldest();
  if (!b) return;
  if (k < n - 1) {
    setShown(b, true);
    placePathBrick(b, LevelDesign[size_t(k)], LevelDesign[size_t(k - 1)],
                   LevelDesign[size_t(k + 1)]);
    dressObstacleAndGem(b);
  } else if (k == n - 1) {
    setShown(b, true);
    placeEndBrick(b);
    dressObstacleAndGem(b);
  } else {
    // Past the end, the brick is hidden but goes back into the window, so the next level can
    // recycle it.
    setShown(b, false);
    append(b);
  }
  moveLookAhead();
}

// Puts the marker over the brick after the one CloseCounter names, stopping at the end brick.
void GTwoGameController::moveLookAhead() {
  Object* marker = LookAhead.get();
  if (!marker || LevelDesign.empty()) return;
  const int last = int(LevelDesign.size()) - 1;
  const int next = std::min(CloseCounter + 1, last);
  Vec3 p = vantor::respawnPoint(LevelDesign, next);
  p.y = marker->position().y;  // keeps the height the scene gave it
  marker->setPosition(p);
}

}  // namespace gz
