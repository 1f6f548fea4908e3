// Level reporting: each game scene logs a level start when it starts and one level end when
// it unloads, on the engine's analytics service.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace gz {

/// The eleven game slots; each scene names its own for reporting.
enum class Games : int {
  Vantor,
  Kelmit,
  Tavelo,
  Mirelle,
  Pondra,
  Hestrel,
  Olvane,
  Bristo,
  Lumeth,
  Gandry,
  Wenmoor,
};

template <>
struct EnumNames<Games> {
  static std::vector<std::string> names();
};
/// The slot's name ("Vantor" for 0); "" outside the enum.
std::string gamesName(Games g);

/// The analytics service's standard level events and their level-name parameter.
namespace analytics {
inline constexpr char kLevelStart[] = "level_start";
inline constexpr char kLevelEnd[] = "level_end";
inline constexpr char kLevelName[] = "level_name";
}  // namespace analytics

class FirebaseLevelReporting : public Component {
 public:
  Games gg = Games::Vantor;

  /// Level start with the slot's name.
  void Start() override;
  /// Level end with the reporting object's name, once however the scene is left.
  void OnDestroy() override;

  GZ_REFLECT(FirebaseLevelReporting, Component, gg)

 private:
  bool ended_ = false;
};

}  // namespace gz
