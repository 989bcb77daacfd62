/*
 * Checks that nginx dies with the test process that started it, even when that process gets no
 * chance to clean up. The same test body plays two parts: a child copy starts the server, prints
 * its pid and waits, while the parent reads the pid, kills the child and watches nginx disappear.
 * Standard output carries the pid, and standard input keeps the child waiting.
 */
#include "harness/child-process.hpp"
#include "harness/eventually.hpp"
#include "harness/rtmp-test-server.hpp"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

// Running, not a zombie waiting for its reaper.
bool ProcessRuns(qint64 pid)
{
	QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
	if (!stat.open(QIODevice::ReadOnly))
		return false;
	const QByteArray line = stat.readAll();
	// The program name stands in parentheses and may itself contain spaces or ')', so the last ')'
	// is the reliable mark. In "42 (nginx) S 1" it is at index 9 and the state letter at 11.
	const qsizetype end = line.lastIndexOf(')');
	return end > 0 && line.size() > end + 2 && line[end + 2] != 'Z' && line[end + 2] != 'X';
}

} // namespace

TEST(RtmpTestServerTest, EndsWithItsTestProcessWhenThatIsKilled)
{
	if (!RtmpTestServer::missing().isEmpty())
		GTEST_SKIP() << RtmpTestServer::missing().toStdString();

	if (InTestAloneProcess()) {
		RtmpTestServer server;
		QString why;
		ASSERT_TRUE(server.start(&why)) << why.toStdString();
		std::printf("server %lld\n", static_cast<long long>(server.processId()));
		// Standard output is a pipe here and would be buffered; without the flush the parent might
		// wait for a line that never leaves the child.
		std::fflush(stdout);
		// Until it is killed, or its parent goes without killing it and the pipe closes.
		while (std::fgetc(stdin) != EOF) {
		}
		return;
	}

	QProcess child;
	StartTestAlone(child);
	ASSERT_TRUE(child.waitForStarted(10000));
	QByteArray output;
	// Other test output can come first and a read can end in the middle of the number, so the loop
	// goes on until a newline follows "server ".
	while (!output.contains("server ") || output.indexOf('\n', output.indexOf("server ")) < 0) {
		ASSERT_TRUE(child.waitForReadyRead(30000)) << output.toStdString();
		output += child.readAll();
	}
	const QByteArray line = output.mid(output.indexOf("server ") + 7).split('\n').first();
	const qint64 nginx = line.toLongLong();
	ASSERT_GT(nginx, 0) << output.toStdString();
	// Shows that nginx was alive before the kill, so that its absence later means something.
	ASSERT_TRUE(ProcessRuns(nginx));

	::kill(pid_t(child.processId()), SIGKILL);
	ASSERT_TRUE(child.waitForFinished(10000));
	EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
	EXPECT_EVENTUALLY(!ProcessRuns(nginx), 10000) << "nginx " << nginx << " outlived its test process";
	// When the check above fails, nginx is ended here so that it does not linger after the test.
	if (ProcessRuns(nginx))
		::kill(pid_t(nginx), SIGKILL);
}
