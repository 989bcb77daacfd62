/*
 * Restarts the running test's own executable with a filter for that one test and turns the outcome
 * into checks in the calling test. The test's name travels to the new process in an environment
 * variable, and that is how the same test body knows there to do the real work instead of starting
 * yet another process.
 */
#include "child-process.hpp"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char *const aloneVariable = "VYN_TEST_ALONE";

QString CurrentTestName()
{
	const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
	if (!info)
		return {};
	return QString::fromUtf8(info->test_suite_name()) + '.' + QString::fromUtf8(info->name());
}

} // namespace

void EndWithTestProcess(QProcess &process)
{
	// Read before the fork: in the child, getpid() would give the child's own number.
	const pid_t parent = getpid();
	process.setChildProcessModifier([parent] {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		// The parent may have gone before the line above.
		if (getppid() != parent)
			_exit(127);
	});
}

bool InTestAloneProcess()
{
	const QString name = CurrentTestName();
	// An unset variable reads as empty, so without the first check an empty name, outside a test,
	// would match it.
	return !name.isEmpty() && qEnvironmentVariable(aloneVariable) == name;
}

void StartTestAlone(QProcess &child)
{
	const QString name = CurrentTestName();
	QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
	env.insert(aloneVariable, name);
	child.setProcessEnvironment(env);
	child.setProcessChannelMode(QProcess::MergedChannels);
	EndWithTestProcess(child);
	child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + name});
}

void RunTestAlone(int timeoutMs)
{
	QProcess child;
	StartTestAlone(child);
	ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
	const bool finished = child.waitForFinished(timeoutMs);
	const std::string output = child.readAll().toStdString();
	if (!finished) {
		child.kill();
		// Collects the killed child, so that the QProcess isn't destroyed while it still runs.
		child.waitForFinished(5000);
		FAIL() << "the test alone did not finish in " << timeoutMs << " ms:\n" << output;
	}
	EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
	EXPECT_EQ(child.exitCode(), 0) << output;
	// A filter that matched nothing passes too.
	EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}
