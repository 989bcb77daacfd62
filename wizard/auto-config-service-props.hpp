#pragma once

#include <vyn-properties.h>
#include <vyn-service.h>

#include <memory>

struct ServicePropertiesDeleter {
	void operator()(vyn_properties_t *props) const { vyn_properties_destroy(props); }
};

// A property set of the engine's common streaming service, destroyed when it goes.
using ServiceProperties = std::unique_ptr<vyn_properties_t, ServicePropertiesDeleter>;

inline ServiceProperties CommonServiceProperties()
{
	return ServiceProperties(vyn_get_service_properties("rtmp_common"));
}
