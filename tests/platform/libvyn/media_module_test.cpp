// The engine opens FFmpeg only once something needs it: a start with a colour source maps none
// of FFmpeg's libraries, and the first media source, the formats and the encoders open it.
#include "standin/graphics-control.h"
#include "vyn.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Probe {
	int status = -1;
	std::vector<std::string> lines;
	bool has(const std::string &line) const
	{
		for (const auto &l : lines)
			if (l == line)
				return true;
		return false;
	}
	std::string starting(const std::string &prefix) const
	{
		for (const auto &l : lines)
			if (l.rfind(prefix, 0) == 0)
				return l.substr(prefix.size());
		return {};
	}
};

// Runs the probe to its end; it dies with this process.
Probe runProbe(const std::string &mediaFile)
{
	Probe probe;
	int fds[2];
	if (pipe(fds) != 0)
		return probe;
	const pid_t parent = getpid();
	const pid_t pid = fork();
	if (pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != parent)
			_exit(1);
		dup2(fds[1], STDOUT_FILENO);
		close(fds[0]);
		close(fds[1]);
		execl(VYN_MEDIA_LOAD_PROBE, VYN_MEDIA_LOAD_PROBE, mediaFile.c_str(), static_cast<char *>(nullptr));
		_exit(127);
	}
	close(fds[1]);
	std::string out;
	char buffer[4096];
	for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) != 0;)
		if (got > 0)
			out.append(buffer, size_t(got));
	close(fds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	probe.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	std::istringstream text(out);
	for (std::string line; std::getline(text, line);)
		probe.lines.push_back(line);
	return probe;
}

TEST(MediaModuleTest, AColourStartMapsNoFFmpegAndTheFirstMediaSourceShownOpensItAndPlaysAtOnce)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	const std::string clip = dir.filePath("clip.mkv").toStdString();
	ASSERT_TRUE(standin_make_media_file(clip.c_str(), "matroska", 2.0, STANDIN_MEDIA_VIDEO | STANDIN_MEDIA_AUDIO));

	const Probe probe = runProbe(clip);
	ASSERT_EQ(probe.status, 0);
	EXPECT_TRUE(probe.has("asked 0 0"));
	EXPECT_TRUE(probe.has("before 0"));
	EXPECT_TRUE(probe.has("unshown 0")) << "a media source not shown opens nothing";
	int state = -1;
	long long duration = 0;
	ASSERT_EQ(std::sscanf(probe.starting("state ").c_str(), "%d duration %lld", &state, &duration), 2);
	EXPECT_EQ(state, int(VYN_MEDIA_STATE_PLAYING));
	EXPECT_GE(duration, 1900);
	EXPECT_LE(duration, 2200);
	EXPECT_NE(probe.starting("after "), "0");
	EXPECT_NE(probe.starting("log [media] FFmpeg module loaded in "), "");
	// What Settings > Output lists: the file formats and the encoders.
	EXPECT_TRUE(probe.has("muxer mp4"));
	EXPECT_TRUE(probe.has("muxer matroska"));
	EXPECT_NE(probe.starting("encoders "), "0");
	// Listing the encoder types opens FFmpeg's own beside the engine's.
	EXPECT_TRUE(probe.has("type vyn_x264"));
	EXPECT_TRUE(probe.has("type ffmpeg_flac"));
}

} // namespace
