// Kept apart from Qt: GLib's headers use names that Qt's keywords take.
#include "hung-secret-service.hpp"

#include <gio/gio.h>

namespace {

// Every incoming message is dropped, so no call ever gets a reply.
GDBusMessage *Swallow(GDBusConnection *, GDBusMessage *message, gboolean incoming, gpointer)
{
	if (!incoming)
		return message;
	g_object_unref(message);
	return nullptr;
}

} // namespace

bool StartHungSecretService(std::string &error)
{
	GError *failure = nullptr;
	gchar *address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
	GDBusConnection *connection = address
					  ? g_dbus_connection_new_for_address_sync(
						address,
						GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
								     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
						nullptr, nullptr, &failure)
					  : nullptr;
	g_free(address);
	GVariant *reply =
	    connection
		? g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
					      "org.freedesktop.DBus", "RequestName",
					      g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */),
					      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure)
		: nullptr;
	guint32 result = 0;
	if (reply) {
		g_variant_get(reply, "(u)", &result);
		g_variant_unref(reply);
	}
	if (failure) {
		error = failure->message;
		g_error_free(failure);
		return false;
	}
	if (result != 1) {
		error = "the name is owned already";
		return false;
	}
	// The connection stays open for the rest of the process.
	g_dbus_connection_add_filter(connection, Swallow, nullptr, nullptr);
	return true;
}
