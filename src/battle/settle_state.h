// Unsaved state of the enemies' actions, the allies and the settlement.
#pragma once

namespace seirei {

struct SettleState {};

}  // namespace seirei
