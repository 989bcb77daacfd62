// The video filter types every program run has.
#include "video-filter.hpp"

namespace standin::graphics {

void registerVideoFilters()
{
	for (const VideoFilterKind *kind :
	     {&colorCorrectionKind, &chromaKeyKind, &colorKeyKind, &lumaKeyKind, &cropKind, &scrollKind, &scaleKind,
	      &sharpenKind, &maskKind, &lutKind, &renderDelayKind, &asyncDelayKind})
		registerKind(*kind);
}

} // namespace standin::graphics
