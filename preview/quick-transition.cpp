#include "preview/quick-transition.hpp"

QuickTransition::QuickTransition(vyn_source_t *source_, int duration, int id, bool fadeToBlack)
    : source(source_), duration(duration), id(id), fadeToBlack(fadeToBlack),
      renameConnection(
	  std::make_shared<VYNSignal>(vyn_source_get_signal_handler(source_), "rename", SourceNameChanged, this))
{
}

void QuickTransition::SourceNameChanged(void *, calldata_t *)
{
	// The hotkey description follows once quick transitions register hotkeys.
}
