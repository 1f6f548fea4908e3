#!/usr/bin/env bash
# Gameplay code sees only engine/ headers: no physics, navigation, store, window, GL or JSON
# library may be included from the gameplay folders.
set -u
cd "$(dirname "$0")/../.."
pattern='#include *[<"](bullet/|btBullet|Bullet|LinearMath/|BulletCollision/|BulletDynamics/|recastnavigation/|Detour|Recast|sqlite3|SDL|GL/|GLES|EGL/|epoxy/|nlohmann/|stb/|stb_)'
hits=$(grep -rnE "$pattern" src/hub src/framework src/vr src/games src/world src/diagnostics src/game 2>/dev/null)
# Engine module headers must not leak their backends either (internal headers that only the
# module's own sources include are listed).
leaks=$(grep -rnE "$pattern" --include='*.h' src/engine 2>/dev/null | grep -v -e 'src/engine/scene/scene_node.h' -e 'src/engine/nav/nav_world_impl.h' -e 'src/engine/physics/bullet_internal.h')
if [ -n "$hits$leaks" ]; then
  echo "third-party headers where only engine/ headers belong:"
  [ -n "$hits" ] && echo "$hits"
  [ -n "$leaks" ] && echo "$leaks"
  exit 1
fi
echo "layering ok"
