#include "shell/vyn-app-sigint.hpp"
#include "shell/vyn-app.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

bool Readable(int fd)
{
	pollfd entry = {fd, POLLIN, 0};
	return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

TEST(VYNAppSigIntTest, SignalBecomesOneByteOnTheOpenPair)
{
	const int watched = OpenSigIntSockets();
	ASSERT_GE(watched, 0);
	EXPECT_FALSE(Readable(watched));

	HandleSigInt(SIGINT);
	EXPECT_TRUE(Readable(watched));
	ReadSigIntByte();
	EXPECT_FALSE(Readable(watched));
	CloseSigIntSockets();
}

// The program opens the pair before its handlers; the application object, made later, gets the
// same pair, with a stop that came in between still on it.
TEST(VYNAppSigIntTest, AStopBeforeTheApplicationObjectWaitsOnThePairItGets)
{
	const int early = OpenSigIntSockets();
	ASSERT_GE(early, 0);
	HandleSigInt(SIGTERM);
	EXPECT_EQ(OpenSigIntSockets(), early);
	EXPECT_TRUE(Readable(early));
	ReadSigIntByte();
	EXPECT_FALSE(Readable(early));
	CloseSigIntSockets();
	EXPECT_NE(OpenSigIntSockets(), -1) << "a closed pair is opened anew";
	CloseSigIntSockets();
}

TEST(VYNAppSigIntTest, SignalAfterThePairIsClosedWritesNowhere)
{
	const int watched = OpenSigIntSockets();
	ASSERT_GE(watched, 0);
	CloseSigIntSockets();

	// The closed pair's descriptor numbers come back for the next files opened: a byte written
	// to the old number would arrive on the other end of this pair.
	int reused[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, reused), 0);
	HandleSigInt(SIGINT);
	EXPECT_FALSE(Readable(reused[0]));
	EXPECT_FALSE(Readable(reused[1]));
	close(reused[0]);
	close(reused[1]);
}

} // namespace
