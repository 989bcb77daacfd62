/*
 * Tests the store that prefers the desktop's secret service and falls back to a file. Each
 * SecretServiceTest starts a private D-Bus daemon and, where needed, a keyring daemon, then runs
 * the SecretServiceChild test of its choice in a second process and judges it by exit code and
 * output. Parent and child share a temporary folder, whose path travels in an environment
 * variable, so the parent can prepare the credentials file that the child opens. The four cases
 * are a working keyring, tokens moving from the file to the keyring, no secret service, and one
 * that never answers.
 */
#include "harness/child-process.hpp"
#include "harness/temp-root.hpp"
#include "hung-secret-service.hpp"

#include <file-credential-store.hpp>
#include <secret-service-store.hpp>
#include <system-credential-store.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

// The secret service checks run in a child process of this test binary, so that the child's only
// session bus is the one its parent test started (a process keeps the first bus it connects to).
// The bus and the keyring daemon live in the parent test's temporary folder and end with it, also
// when it is killed.

namespace {

// Set by RunChild alone. Without it the child tests skip, so an ordinary run of the whole binary
// doesn't touch the user's own keyring.
const char *const kChildVariable = "VYN_SECRET_SERVICE_CHILD";

bool ChildRun()
{
	return qEnvironmentVariableIsSet(kChildVariable);
}

QString ChildFolder()
{
	return qEnvironmentVariable("VYN_SECRET_SERVICE_DIR");
}

// The same file that the parent reaches as credentials.json in its temporary folder.
std::string StorePath()
{
	return (ChildFolder() + "/credentials.json").toStdString();
}

// StartBus has to come first, because the keyring and the child both get their bus from address.
// Members are destroyed in reverse order, so dir, declared first, outlives the processes that use
// it.
struct SecretServiceTest : ::testing::Test {
	QTemporaryDir dir;
	QProcess bus;
	QProcess keyring;
	QString address;

	void TearDown() override
	{
		// The keyring is a client of the bus, so it is stopped first. Waiting after the kill makes
		// sure that the process is gone before its folder is removed.
		for (QProcess *process : {&keyring, &bus}) {
			if (process->state() != QProcess::NotRunning) {
				process->kill();
				process->waitForFinished(5000);
			}
		}
	}

	// A failed ASSERT returns from this helper but not from the test that called it, which is why
	// the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
	void StartBus()
	{
		ASSERT_TRUE(dir.isValid());
		EndWithTestProcess(bus);
		// A bus of the test's own that starts nothing by itself: no service files to activate.
		const QString config = dir.filePath("bus.conf");
		QFile file(config);
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		// %1 becomes the temporary folder, where the daemon creates its socket under a name it
		// picks. The policy lets every client own names and send to others, which the keyring and
		// the hung service both need.
		file.write(QStringLiteral(
			       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
			       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
			       "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
			       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
			       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
			       .arg(dir.path())
			       .toUtf8());
		file.close();
		// Staying in the foreground keeps the daemon a child that TearDown can kill, and the
		// address is printed to standard output for the loop below.
		bus.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--nosyslog", "--print-address=1"});
		ASSERT_TRUE(bus.waitForStarted(10000)) << "dbus-daemon: " << bus.errorString().toStdString();
		QElapsedTimer waited;
		waited.start();
		// Waits for a complete line in steps of 200 ms, for about 20 seconds at most. If none
		// comes, readLine returns nothing and the empty address fails the test.
		while (!bus.canReadLine() && waited.elapsed() < 20000)
			bus.waitForReadyRead(200);
		address = QString::fromUtf8(bus.readLine()).trimmed();
		ASSERT_FALSE(address.isEmpty())
		    << "dbus-daemon gave no address: " << bus.readAllStandardError().toStdString();
	}

	QProcessEnvironment Environment() const
	{
		QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
		env.insert("DBUS_SESSION_BUS_ADDRESS", address);
		// Home, data and runtime folders all point into the temporary folder, so the keyring
		// daemon neither reads nor changes the keyrings of the user running the tests.
		env.insert("HOME", dir.path());
		env.insert("XDG_DATA_HOME", dir.filePath("data"));
		env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
		return env;
	}

	void StartKeyring()
	{
		ASSERT_TRUE(QDir().mkpath(dir.filePath("run")));
		// The runtime directory has to belong to its owner alone, mode 0700, as the XDG rules
		// demand.
		ASSERT_TRUE(
		    QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
		EndWithTestProcess(keyring);
		keyring.setProcessEnvironment(Environment());
		keyring.setProcessChannelMode(QProcess::MergedChannels);
		keyring.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
		ASSERT_TRUE(keyring.waitForStarted(10000))
		    << "gnome-keyring-daemon: " << keyring.errorString().toStdString();
		// With --unlock the daemon reads the keyring's password from standard input up to its end,
		// so the channel must be closed for it to go on.
		keyring.write("test-password");
		keyring.waitForBytesWritten(5000);
		keyring.closeWriteChannel();
		// Ready once it holds the service's name on the bus.
		QElapsedTimer waited;
		waited.start();
		for (;;) {
			QProcess ask;
			EndWithTestProcess(ask);
			// Asks the bus itself and not the service, so the question gets an answer even while
			// the keyring is still starting.
			ask.start("dbus-send", {"--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
						"/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
						"string:org.freedesktop.secrets"});
			ask.setProcessChannelMode(QProcess::MergedChannels);
			ask.waitForFinished(5000);
			// Peeking leaves the reply in the buffer, so the failure message below can still print
			// it.
			if (ask.peek(4096).contains("boolean true"))
				return;
			// Checked after an unsuccessful question, so the daemon gets about 20 seconds, asked
			// again after pauses of 50 ms.
			ASSERT_LT(waited.elapsed(), 20000)
			    << "the keyring daemon never took its name ("
			    << (keyring.state() == QProcess::Running ? "running" : "ended")
			    << ", asked: " << ask.readAll().toStdString() << "): " << keyring.readAll().toStdString();
			QThread::msleep(50);
		}
	}

	// Runs one SecretServiceChild test in a child process on this test's bus.
	void RunChild(const char *name)
	{
		QProcess child;
		EndWithTestProcess(child);
		QProcessEnvironment env = Environment();
		env.insert(kChildVariable, "1");
		env.insert("VYN_TEST_SESSION_BUS", address);
		env.insert("VYN_SECRET_SERVICE_DIR", dir.path());
		child.setProcessEnvironment(env);
		child.setProcessChannelMode(QProcess::MergedChannels);
		// Starts this same test binary again with a filter that matches exactly one test.
		child.start(QCoreApplication::applicationFilePath(),
			    {QStringLiteral("--gtest_filter=SecretServiceChild.") + name});
		ASSERT_TRUE(child.waitForFinished(120000)) << "the child did not end";
		const QByteArray output = child.readAll();
		EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
		EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
		// A child that skipped its test or matched none would also exit with 0, so the output has
		// to say that one test passed.
		EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
	}
};

} // namespace

TEST_F(SecretServiceTest, TokensGoToTheKeyringAndNotTheFile)
{
	ASSERT_NO_FATAL_FAILURE(StartBus());
	ASSERT_NO_FATAL_FAILURE(StartKeyring());
	RunChild("TokensGoToTheKeyring");
}

TEST_F(SecretServiceTest, TokensOfTheFileMoveIntoTheKeyringOnce)
{
	ASSERT_NO_FATAL_FAILURE(StartBus());
	ASSERT_NO_FATAL_FAILURE(StartKeyring());
	// Written before the child starts, to the path that it will use as its own StorePath().
	FileCredentialStore before(dir.filePath("credentials.json").toStdString());
	ASSERT_TRUE(before.Set("Untitled", "Twitch", "Token", "old-token"));
	ASSERT_TRUE(before.Set("Other", "YouTube", "RefreshToken", "old-refresh"));
	RunChild("TokensOfTheFileMove");
}

TEST_F(SecretServiceTest, WithoutASecretServiceTheFileKeepsTheTokens)
{
	ASSERT_NO_FATAL_FAILURE(StartBus());
	// No keyring is started and the bus can't activate one, so nobody owns the secret service's
	// name.
	RunChild("FileWithoutSecretService");
}

TEST_F(SecretServiceTest, AKeyringThatNeverAnswersDoesNotHoldTheWindow)
{
	ASSERT_NO_FATAL_FAILURE(StartBus());
	// The child itself takes the service's name, so again no keyring is started here.
	RunChild("UnansweringKeyring");
}

// ---- The children, run only by the tests above.

TEST(SecretServiceChild, TokensGoToTheKeyring)
{
	if (!ChildRun())
		GTEST_SKIP() << "run in a child process by SecretServiceTest";
	SystemCredentialStore store(StorePath(), 10000);
	// Without this check the rest could pass with the tokens in the file.
	ASSERT_TRUE(store.UsesSecretService());
	ASSERT_TRUE(store.Set("Untitled", "Twitch", "Token", "secret-1"));
	ASSERT_TRUE(store.Set("Untitled", "Twitch", "RefreshToken", ""));
	EXPECT_EQ(store.Get("Untitled", "Twitch", "Token"), "secret-1");
	EXPECT_EQ(store.Get("Untitled", "Twitch", "RefreshToken"), "");
	EXPECT_EQ(store.Get("Untitled", "YouTube", "Token"), std::nullopt);
	EXPECT_FALSE(QFile::exists(QString::fromStdString(StorePath())));

	// Another store object, as after a restart, reads the same entries.
	SecretServiceStore again;
	// Reads through the keyring store directly, with no file to fall back on, so the value must
	// really be in the keyring.
	EXPECT_EQ(again.Get("Untitled", "Twitch", "Token"), "secret-1");
	ASSERT_TRUE(store.Set("Untitled", "Twitch", "Token", "secret-2"));
	// The second object had already read the old value, and it must return the new one and not
	// what it saw before.
	EXPECT_EQ(again.Get("Untitled", "Twitch", "Token"), "secret-2");

	ASSERT_TRUE(store.Set("B", "Twitch", "Token", "old"));
	ASSERT_TRUE(store.Set("B", "YouTube", "Token", "gone"));
	ASSERT_TRUE(store.CopyProfile("Untitled", "B"));
	EXPECT_EQ(store.Get("B", "Twitch", "Token"), "secret-2");
	EXPECT_EQ(store.Get("B", "Twitch", "RefreshToken"), "");
	// As with the file store, copying replaces the target profile and drops what the source
	// profile lacks.
	EXPECT_EQ(store.Get("B", "YouTube", "Token"), std::nullopt);

	ASSERT_TRUE(store.Delete("Untitled", "Twitch", "Token"));
	EXPECT_EQ(store.Get("Untitled", "Twitch", "Token"), std::nullopt);
	EXPECT_TRUE(store.Delete("Untitled", "Twitch", "Token"));
	ASSERT_TRUE(store.DeleteProfile("B"));
	EXPECT_EQ(store.Get("B", "Twitch", "Token"), std::nullopt);
	EXPECT_EQ(store.Get("Untitled", "Twitch", "RefreshToken"), "");
	// Checked again at the end, since deleting and copying must not create the file either.
	EXPECT_FALSE(QFile::exists(QString::fromStdString(StorePath())));
}

TEST(SecretServiceChild, TokensOfTheFileMove)
{
	if (!ChildRun())
		GTEST_SKIP() << "run in a child process by SecretServiceTest";
	FileCredentialStore file(StorePath());
	// Confirms that the parent's two entries are visible here before the move starts.
	ASSERT_EQ(file.Entries().size(), 2u);
	{
		SystemCredentialStore store(StorePath(), 10000);
		EXPECT_EQ(store.Get("Untitled", "Twitch", "Token"), "old-token");
		EXPECT_EQ(store.Get("Other", "YouTube", "RefreshToken"), "old-refresh");
		ASSERT_TRUE(store.UsesSecretService());
	}
	// The file object was created before the move, so an empty result shows that the entries were
	// taken out of the file and not merely copied.
	EXPECT_TRUE(file.Entries().empty());
	// The next run finds them in the keyring, and nothing to move.
	SystemCredentialStore next(StorePath(), 10000);
	EXPECT_EQ(next.Get("Untitled", "Twitch", "Token"), "old-token");
	EXPECT_TRUE(file.Entries().empty());
}

TEST(SecretServiceChild, FileWithoutSecretService)
{
	if (!ChildRun())
		GTEST_SKIP() << "run in a child process by SecretServiceTest";
	SystemCredentialStore store(StorePath(), 10000);
	ASSERT_TRUE(store.Set("Untitled", "Twitch", "Token", "in-the-file"));
	EXPECT_FALSE(store.UsesSecretService());
	FileCredentialStore file(StorePath());
	EXPECT_EQ(file.Get("Untitled", "Twitch", "Token"), "in-the-file");
}

TEST(SecretServiceChild, UnansweringKeyring)
{
	if (!ChildRun())
		GTEST_SKIP() << "run in a child process by SecretServiceTest";
	std::string error;
	// Has to run before the store is created. The service uses a bus connection of its own, so it
	// drops just the messages arriving there.
	ASSERT_TRUE(StartHungSecretService(error)) << error;

	// The UI thread keeps running its timers while the store waits for the keyring.
	int ticks = 0;
	QTimer timer;
	// Ticks are counted only while this thread's event loop runs, and the test never runs it
	// itself. They can come only from the store letting events through while it waits.
	QObject::connect(&timer, &QTimer::timeout, [&] { ticks++; });
	timer.start(10);
	QElapsedTimer clock;
	clock.start();
	SystemCredentialStore store(StorePath(), 1000);
	ASSERT_TRUE(store.Set("Untitled", "Twitch", "Token", "still-kept"));
	EXPECT_LT(clock.elapsed(), 20000);
	// At one tick every 10 ms, 20 ticks stand for at least about 200 ms of waiting with the event
	// loop alive.
	EXPECT_GE(ticks, 20) << "the window was held for " << clock.elapsed() << " ms";
	EXPECT_FALSE(store.UsesSecretService());
	// A separate store reads the file, which shows that the token was written there after the
	// keyring failed to answer.
	EXPECT_EQ(FileCredentialStore(StorePath()).Get("Untitled", "Twitch", "Token"), "still-kept");
}
