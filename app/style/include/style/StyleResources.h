#pragma once

namespace Vemra::Style {

// Makes the skins' compiled-in artwork available (":/Styles/", ":/OldStyle/", ":/cursors/",
// ":/appicon/") and the bundled ":/fonts/Roboto-Medium.ttf". Idempotent; the first skin object calls it, and so does the application
// object before it reads its icon.
void registerStyleResources();

} // namespace Vemra::Style
