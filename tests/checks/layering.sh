#!/usr/bin/env bash
# The folder picture has no arrows running up:
# - gameplay code sees only engine/ headers: no physics, navigation, store, window, GL or JSON
#   library, and nothing of the app/ front end;
# - the engine includes no gameplay or app/ header, and its module headers do not leak their
#   backends;
# - engine modules include only modules below them (engine/app.h, the context, is open to all;
#   engine/compose.h, the composition root, only to app.cpp);
# - gameplay folders include only floors below them (see floor() below): no game includes
#   another game, the island or the hub; nothing includes the hub or diagnostics but the
#   registration in gameplay/.
set -u
cd "$(dirname "$0")/../.."
gameplay="src/shared src/hub src/framework src/vr src/games src/world src/diagnostics src/sample src/gameplay"
pattern='#include *[<"](bullet/|btBullet|Bullet|LinearMath/|BulletCollision/|BulletDynamics/|recastnavigation/|Detour|Recast|sqlite3|SDL|GL/|GLES|EGL/|epoxy/|nlohmann/|stb/|stb_|app/)'
# shellcheck disable=SC2086
hits=$(grep -rnE "$pattern" $gameplay 2>/dev/null)
leaks=$(grep -rnE "$pattern" --include='*.h' src/engine 2>/dev/null | grep -v -e 'src/engine/scene/scene_node.h' -e 'src/engine/nav/nav_world_impl.h' -e 'src/engine/physics/bullet_internal.h')
upward=$(grep -rnE '#include *"(shared|hub|framework|vr|games|world|diagnostics|sample|gameplay|app)/' src/engine 2>/dev/null)
composed=$(grep -rn '#include *"engine/compose.h"' src | grep -vE '^src/engine/(app|compose)\.cpp:')

# Layer of each engine module; a module may include modules of a lower layer only. Modules
# not listed here are not checked.
rank() {
  case "$1" in
    math) echo 0 ;;
    core | services) echo 1 ;;
    input | prefs | physics | audio) echo 2 ;;
    scene | nav | ui) echo 3 ;;
    render) echo 4 ;;
    anim | xr) echo 5 ;;
    *) echo "" ;;
  esac
}
arrows=""
for dir in src/engine/*/; do
  from=$(basename "$dir")
  rf=$(rank "$from")
  [ -z "$rf" ] && continue
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    to=$(echo "$line" | sed -E 's|.*#include *"engine/([a-z_]+)/.*|\1|')
    rt=$(rank "$to")
    [ "$to" = "$from" ] && continue
    if [ -n "$rt" ] && [ "$rt" -ge "$rf" ]; then arrows+="$line (engine/$from may not include engine/$to)"$'\n'; fi
  done < <(grep -rnE '#include *"engine/[a-z_]+/' "$dir")
done

# Floor of each gameplay folder (games/<name> each its own); a folder may include its own
# headers and those of lower floors only. sample/ is the engine's own sample scene.
floor() {
  case "$1" in
    shared | sample) echo 0 ;;
    vr) echo 1 ;;
    framework) echo 2 ;;
    games/* | world) echo 3 ;;
    hub | diagnostics) echo 4 ;;
    gameplay) echo 5 ;;
    *) echo "" ;;
  esac
}
folderOf() {  # src/games/bee/x.h -> games/bee; src/vr/x.h -> vr
  echo "$1" | sed -E 's|^src/||; /^games\//{s|^(games/[a-z_]+)/.*|\1|;b}; s|^([a-z_]+)/.*|\1|'
}
floors=""
while IFS= read -r line; do
  [ -z "$line" ] && continue
  file=${line%%:*}
  from=$(folderOf "$file")
  ff=$(floor "$from")
  [ -z "$ff" ] && continue
  inc=$(echo "$line" | sed -E 's|.*#include *"([^"]+)".*|\1|')
  to=$(folderOf "src/$inc")
  tf=$(floor "$to")
  [ -z "$tf" ] || [ "$to" = "$from" ] && continue
  if [ "$tf" -ge "$ff" ] || { [ "$from" = sample ] && [ "$to" != sample ]; }; then
    floors+="$line ($from may not include $to)"$'\n'
  fi
done < <(grep -rnE '#include *"(shared|sample|vr|framework|games|world|hub|diagnostics|gameplay)/' src --include='*.h' --include='*.cpp')

if [ -n "$hits$leaks$upward$composed$arrows$floors" ]; then
  [ -n "$hits" ] && echo "gameplay including what only the engine may:" && echo "$hits"
  [ -n "$leaks" ] && echo "engine headers leaking their backends:" && echo "$leaks"
  [ -n "$upward" ] && echo "engine including gameplay or app code:" && echo "$upward"
  [ -n "$composed" ] && echo "the composition root included outside the App:" && echo "$composed"
  [ -n "$arrows" ] && echo "engine modules including a module above them:" && printf '%s' "$arrows"
  [ -n "$floors" ] && echo "gameplay including a floor above its own:" && printf '%s' "$floors"
  exit 1
fi
echo "layering ok"
