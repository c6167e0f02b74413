#pragma once
// The program's built-in resources (translations and the offered-language list under
// ":/translate/Translations"). Registration is counted by Qt: every register needs its
// unregister.

namespace Vemra {
void registerBuiltInResources();
void unregisterBuiltInResources();
} // namespace Vemra
