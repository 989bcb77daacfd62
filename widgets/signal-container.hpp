#pragma once

#include "shell/vyn-refs.hpp"

#include <QMetaType>

#include <memory>
#include <vector>

// A reference held together with the engine signals connected on its behalf; stored in a list
// entry, so that the connections go when the entry goes.
template <typename Ref> struct SignalContainer {
	Ref ref;
	std::vector<std::shared_ptr<VYNSignal>> handlers;
};

Q_DECLARE_METATYPE(SignalContainer<VYNScene>)
