#pragma once

// Owning value types over the engine's reference-counted handles. No engine handle is ever
// released by hand: each one lives in one of these and goes back to the engine when its owner
// goes out of scope.

#include <vyn-data.h>
#include <vyn-encoder.h>
#include <vyn-object.h>
#include <vyn-output.h>
#include <vyn-scene.h>
#include <vyn-service.h>
#include <vyn-view.h>
#include <callback/signal.h>
#include <util/config-file.h>

#include <QMetaType>

class QDataStream;

#include <utility>

// A handle the caller already owns a reference to (a new object, a new reference returned by
// the engine): the reference type takes it over without adding one.
template <typename T> struct VYNAdopt {
	T handle;
};

template <typename T> VYNAdopt<T> Adopt(T handle)
{
	return VYNAdopt<T>{handle};
}

// Common part: one handle, possibly null, released at destruction (the engine's release
// functions accept null). Take is how a new reference is made from a borrowed handle; it
// returns the handle to keep (null when no reference could be taken).
template <typename T, T (*Take)(T), void (*Release)(T)> class VYNRefBase {
public:
	VYNRefBase() = default;
	VYNRefBase(std::nullptr_t) {}
	VYNRefBase(T handle) : value(handle ? Take(handle) : nullptr) {}
	VYNRefBase(VYNAdopt<T> adopted) : value(adopted.handle) {}
	VYNRefBase(const VYNRefBase &other) : value(other.value ? Take(other.value) : nullptr) {}
	VYNRefBase(VYNRefBase &&other) noexcept : value(std::exchange(other.value, nullptr)) {}
	~VYNRefBase() { Release(value); }

	// The new reference is taken before the old one goes, so assigning an object to the
	// reference that holds its last reference is safe.
	VYNRefBase &operator=(T handle)
	{
		T taken = handle ? Take(handle) : nullptr;
		Release(std::exchange(value, taken));
		return *this;
	}
	VYNRefBase &operator=(VYNAdopt<T> adopted)
	{
		Release(std::exchange(value, adopted.handle));
		return *this;
	}
	VYNRefBase &operator=(const VYNRefBase &other) { return *this = other.value; }
	VYNRefBase &operator=(VYNRefBase &&other) noexcept
	{
		if (this != &other)
			Release(std::exchange(value, std::exchange(other.value, nullptr)));
		return *this;
	}

	T Get() const { return value; }
	operator T() const { return value; }
	explicit operator bool() const { return value != nullptr; }

	bool operator==(const VYNRefBase &other) const { return value == other.value; }
	bool operator==(T handle) const { return value == handle; }
	bool operator==(std::nullptr_t) const { return value == nullptr; }

	// Gives up ownership: the caller now owns the reference.
	T Detach() { return std::exchange(value, nullptr); }

private:
	T value = nullptr;
};

namespace vyn_refs_detail {
template <typename T, void (*AddRef)(T)> T AddRefTake(T handle)
{
	AddRef(handle);
	return handle;
}
} // namespace vyn_refs_detail

// Reference taken with the engine's add-reference function.
template <typename T, void (*AddRef)(T), void (*Release)(T)>
using VYNRef = VYNRefBase<T, vyn_refs_detail::AddRefTake<T, AddRef>, Release>;

// Reference taken with the engine's get-reference function, which gives null for an object that
// is being destroyed; such a reference is empty and users test for that before use.
template <typename T, T (*GetRef)(T), void (*Release)(T)> using VYNSafeRef = VYNRefBase<T, GetRef, Release>;

// A reference type that can only adopt: it has no way of taking a reference itself, so it can
// be moved but not copied nor made from a borrowed handle.
template <typename T, void (*Release)(T)> class VYNAdoptedRef {
public:
	VYNAdoptedRef() = default;
	VYNAdoptedRef(std::nullptr_t) {}
	VYNAdoptedRef(VYNAdopt<T> adopted) : value(adopted.handle) {}
	VYNAdoptedRef(const VYNAdoptedRef &) = delete;
	VYNAdoptedRef &operator=(const VYNAdoptedRef &) = delete;
	VYNAdoptedRef(VYNAdoptedRef &&other) noexcept : value(std::exchange(other.value, nullptr)) {}
	VYNAdoptedRef &operator=(VYNAdoptedRef &&other) noexcept
	{
		if (this != &other)
			Release(std::exchange(value, std::exchange(other.value, nullptr)));
		return *this;
	}
	VYNAdoptedRef &operator=(VYNAdopt<T> adopted)
	{
		Release(std::exchange(value, adopted.handle));
		return *this;
	}
	~VYNAdoptedRef() { Release(value); }

	T Get() const { return value; }
	operator T() const { return value; }
	explicit operator bool() const { return value != nullptr; }
	T Detach() { return std::exchange(value, nullptr); }

private:
	T value = nullptr;
};

// Classes rather than aliases, so that their meta-types carry these names.
class VYNSource : public VYNSafeRef<vyn_source_t *, vyn_source_get_ref, vyn_source_release> {
public:
	using VYNRefBase::VYNRefBase;
	using VYNRefBase::operator=;
};

class VYNScene : public VYNSafeRef<vyn_scene_t *, vyn_scene_get_ref, vyn_scene_release> {
public:
	using VYNRefBase::VYNRefBase;
	using VYNRefBase::operator=;
};

// The engine's scene item (vyn_sceneitem, also known as vyn_scene_item).
class VYNSceneItem : public VYNRef<vyn_sceneitem_t *, vyn_sceneitem_addref, vyn_sceneitem_release> {
public:
	using VYNRefBase::VYNRefBase;
	using VYNRefBase::operator=;
};

// Outputs, encoders and services can be on their way out on another thread: always safe references.
using VYNOutput = VYNSafeRef<vyn_output_t *, vyn_output_get_ref, vyn_output_release>;
using VYNEncoder = VYNSafeRef<vyn_encoder_t *, vyn_encoder_get_ref, vyn_encoder_release>;
using VYNService = VYNSafeRef<vyn_service_t *, vyn_service_get_ref, vyn_service_release>;

using VYNWeakSource = VYNRef<vyn_weak_source_t *, vyn_weak_source_addref, vyn_weak_source_release>;
using VYNWeakObject = VYNAdoptedRef<vyn_weak_object_t *, vyn_weak_object_release>;
using VYNData = VYNRef<vyn_data_t *, vyn_data_addref, vyn_data_release>;
using VYNDataArray = VYNAdoptedRef<vyn_data_array_t *, vyn_data_array_release>;
using VYNView = VYNAdoptedRef<vyn_view_t *, vyn_view_destroy>;

// A scene or source travels through a data stream (a dragged list row) as its source's UUID; reading
// looks the source up again, and a UUID that names no source gives an empty reference. Declared
// before the meta-types so that they become their data-stream operations.
QDataStream &operator<<(QDataStream &out, const VYNScene &scene);
QDataStream &operator>>(QDataStream &in, VYNScene &scene);
QDataStream &operator<<(QDataStream &out, const VYNSource &source);
QDataStream &operator>>(QDataStream &in, VYNSource &source);

// Queued slot calls carry these; each queued copy holds its own reference.
Q_DECLARE_METATYPE(VYNSource)
Q_DECLARE_METATYPE(VYNScene)
Q_DECLARE_METATYPE(VYNSceneItem)

// The source of a weak reference, empty once the source is gone.
inline VYNSource GetStrongRef(vyn_weak_source_t *weak)
{
	return Adopt(vyn_weak_source_get_source(weak));
}

inline VYNWeakSource GetWeakRef(vyn_source_t *source)
{
	return Adopt(vyn_source_get_weak_source(source));
}

// One connection of a callback to a named signal of an engine signal handler; the connection
// keeps the handler alive and is undone when this goes. The name is not copied: pass a literal.
class VYNSignal {
public:
	VYNSignal() = default;
	VYNSignal(signal_handler_t *handler, const char *signal, signal_callback_t callback, void *param)
	    : handler(handler), signal(signal), callback(callback), param(param)
	{
		if (handler)
			signal_handler_connect_ref(handler, signal, callback, param);
	}
	~VYNSignal() { Disconnect(); }

	VYNSignal(const VYNSignal &) = delete;
	VYNSignal &operator=(const VYNSignal &) = delete;
	VYNSignal(VYNSignal &&other) noexcept
	    : handler(std::exchange(other.handler, nullptr)), signal(std::exchange(other.signal, nullptr)),
	      callback(std::exchange(other.callback, nullptr)), param(std::exchange(other.param, nullptr))
	{
	}
	VYNSignal &operator=(VYNSignal &&other) noexcept
	{
		if (this != &other) {
			Disconnect();
			handler = std::exchange(other.handler, nullptr);
			signal = std::exchange(other.signal, nullptr);
			callback = std::exchange(other.callback, nullptr);
			param = std::exchange(other.param, nullptr);
		}
		return *this;
	}

	// A second call does nothing.
	void Disconnect()
	{
		if (handler)
			signal_handler_disconnect(handler, signal, callback, param);
		handler = nullptr;
		signal = nullptr;
		callback = nullptr;
		param = nullptr;
	}

	bool Connected() const { return handler != nullptr; }

private:
	signal_handler_t *handler = nullptr;
	const char *signal = nullptr;
	signal_callback_t callback = nullptr;
	void *param = nullptr;
};

// Owner of one engine configuration file handle, closed (without saving) when this goes.
class ConfigHandle {
public:
	ConfigHandle() = default;
	~ConfigHandle() { Close(); }
	ConfigHandle(const ConfigHandle &) = delete;
	ConfigHandle &operator=(const ConfigHandle &) = delete;
	ConfigHandle(ConfigHandle &&other) noexcept : config(std::exchange(other.config, nullptr)) {}
	ConfigHandle &operator=(ConfigHandle &&other) noexcept
	{
		if (this != &other) {
			Close();
			config = std::exchange(other.config, nullptr);
		}
		return *this;
	}

	// Closes the file held before opening this one; the engine's result code.
	int Open(const char *path, enum config_open_type type)
	{
		Close();
		return config_open(&config, path, type);
	}
	void Close()
	{
		config_close(config);
		config = nullptr;
	}

	config_t *Get() const { return config; }
	operator config_t *() const { return config; }

private:
	config_t *config = nullptr;
};
