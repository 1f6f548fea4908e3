// Build settings of the hub: the app's store identity. The scene can override both through
// HomeController's PackageName and StoreWebPage fields.
#pragma once

namespace gz::hub_settings {

/// The app's package identifier in the store.
inline constexpr char kPackageName[] = "com.gazehub.app";
/// The store app's link scheme and path; the package identifier follows directly.
inline constexpr char kStoreAppLink[] = "market://details?id=";
/// The store's web page for an app, used when no store app can open the link; the package
/// identifier follows directly.
inline constexpr char kStoreWebPage[] = "https://play.google.com/store/apps/details?id=";

}  // namespace gz::hub_settings
