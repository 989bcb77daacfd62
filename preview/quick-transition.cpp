/*
 * Builds the text of a transition preset and, through a rename signal that carries the record's
 * address, rewrites the hotkey's description from that text.
 */
#include "preview/quick-transition.hpp"

#include "shell/locale-text.hpp"

#include <vyn.h>

QuickTransition::QuickTransition(vyn_source_t *source_, int duration, int id, bool fadeToBlack)
    : source(source_), duration(duration), id(id), fadeToBlack(fadeToBlack),
      renameConnection(
	  std::make_shared<VYNSignal>(vyn_source_get_signal_handler(source_), "rename", SourceNameChanged, this))
{
}

QString QuickTransition::Text() const
{
	QString text = fadeToBlack ? LocaleText("FadeToBlack") : QString::fromUtf8(vyn_source_get_name(source));
	// The source alone decides the suffix, so a fade to black gets it too: a duration of 300
	// appends " (300ms)".
	if (!vyn_transition_fixed(source))
		text += QStringLiteral(" (%1ms)").arg(duration);
	return text;
}

void QuickTransition::SourceNameChanged(void *data, calldata_t *)
{
	auto *qt = static_cast<QuickTransition *>(data);
	const QString description = LocaleText("QuickTransitions.HotkeyName").arg(qt->Text());
	vyn_hotkey_set_description(qt->hotkey, description.toUtf8().constData());
}
