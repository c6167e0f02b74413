#pragma once

namespace Vemra::Style {

// Forgets the automatic factor worked out so far, as if the process had just started.
void forgetAutoUiScale();

} // namespace Vemra::Style
