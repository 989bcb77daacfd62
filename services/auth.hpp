/*
 * Describes a service account and the static functions that register, create, load and save one. A
 * factory is registered along with its definition, and creation by service name calls it. Load and
 * Save work on the main window's account and leave the stored data itself to the subclass.
 */
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A streaming-service account. Always held through a shared pointer.
class Auth : public QObject {
	Q_OBJECT

public:
	enum class Type {
		NoAccount,
		StreamKeyAccount,
		LinkedAccount,
	};

	// Tables fill this by position, so swapping the two flags would still compile but change their
	// meaning. Flags left out are false.
	struct Def {
		std::string service;
		Type type;
		bool externalLogin = false;
		bool broadcastFlow = false;
	};

	struct ErrorInfo {
		std::string message;
		std::string error;
	};

	typedef std::function<std::shared_ptr<Auth>()> create_cb;

	explicit Auth(const Def &d) : def(d) {}
	~Auth() override = default;

	const std::string &service() const { return def.service; }
	Type type() const { return def.type; }
	bool external() const { return def.externalLogin; }
	bool broadcastFlow() const { return def.broadcastFlow; }

	virtual void LoadUI() {}
	virtual void OnStreamConfig() {}

	static std::shared_ptr<Auth> Create(const std::string &service);
	static Type AuthType(const std::string &service);
	static bool External(const std::string &service);
	static void Load();
	static void Save();

	static void RegisterAuth(const Def &d, create_cb create);

protected:
	virtual void SaveInternal() = 0;
	// On false, Load stops before LoadUI, though the account is already set on the main window.
	virtual bool LoadInternal() = 0;

	bool firstLoad = true;

private:
	Def def;
};

// The three YouTube service definitions (also known as YouTubeServiceDefs).
extern const std::vector<Auth::Def> youtubeServices;
