// scripts/bench: whole-process figures of the studio, each the median of several runs and each
// beside a floor measured in the same run on the same machine (or a limit of its own).
//   vyn-bench [--runs N] [--sizes 1000,4000,16000,64000] [--idle-seconds S] [--keep] [--only GROUPS]
// Exits 1 when a figure is over its limit, 2 when a run failed.
#include "bench-collections.hpp"
#include "bench-common.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace bench {

fs::path work;
bool keep = false;

[[noreturn]] void Fail(const std::string &what)
{
	std::fprintf(stderr, "vyn-bench: %s\n", what.c_str());
	if (!keep && !work.empty())
		fs::remove_all(work);
	std::exit(2);
}

std::string ReadFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

void WriteFile(const fs::path &path, const std::string &text)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << text;
	if (!out)
		Fail("cannot write " + path.string());
}

} // namespace bench

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

int runs = 5;
std::vector<int> sizes{1000, 4000, 16000, 64000};
int idleSeconds = 10;
// Figure groups to run; empty runs them all.
std::set<std::string> only;

const char *const groups = "start,version,large,one-scene,media-scenes,sizes,idle,idle-30,record,switches,wall,busy,"
			   "video";

bool Want(const char *group)
{
	return only.empty() || only.count(group);
}

// The media figures take longer a run; three runs give their median.
int MediaRuns()
{
	return std::min(runs, 3);
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	const size_t n = values.size();
	return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Ms(Clock::duration d)
{
	return std::chrono::duration<double, std::milli>(d).count();
}

// --- processes ---

struct Exit {
	int status = -1;
	double wallMs = 0;
	double peakMiB = 0;
	double cpuSeconds = 0;
};

Exit Run(const std::string &program, const std::vector<std::string> &args,
	 const std::map<std::string, std::string> &overrides)
{
	std::map<std::string, std::string> env;
	for (char **e = environ; *e; e++) {
		const char *eq = std::strchr(*e, '=');
		if (eq)
			env[std::string(*e, size_t(eq - *e))] = eq + 1;
	}
	for (const auto &[k, v] : overrides)
		env[k] = v;
	if (!env.count("QT_QPA_PLATFORM"))
		env["QT_QPA_PLATFORM"] = "offscreen";
	std::vector<std::string> envText;
	for (const auto &[k, v] : env)
		envText.push_back(k + "=" + v);
	std::vector<char *> envp, argv;
	for (auto &t : envText)
		envp.push_back(t.data());
	envp.push_back(nullptr);
	std::string prog = program;
	argv.push_back(prog.data());
	std::vector<std::string> argCopy = args;
	for (auto &a : argCopy)
		argv.push_back(a.data());
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	Exit result;
	pid_t pid = 0;
	const Clock::time_point start = Clock::now();
	if (posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
		Fail("cannot start " + program);
	posix_spawn_file_actions_destroy(&actions);
	int status = 0;
	rusage usage{};
	if (wait4(pid, &status, 0, &usage) != pid)
		Fail("lost " + program);
	result.wallMs = Ms(Clock::now() - start);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	result.peakMiB = double(usage.ru_maxrss) / 1024.0;
	auto seconds = [](const timeval &tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
	result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
	return result;
}

// A floor's own run, which must end well.
Exit Floor(const std::string &program, const std::vector<std::string> &args, const std::string &what)
{
	const Exit exit = Run(program, args, {});
	if (exit.status != 0)
		Fail(what + " ended with status " + std::to_string(exit.status));
	return exit;
}

Exit Bare(const std::vector<std::string> &args = {})
{
	return Floor(VYN_BENCH_BARE_WINDOW, args, "the bare window");
}

// --- the studio's runs ---

using Env = std::map<std::string, std::string>;

const fs::path &ResultFile()
{
	static const fs::path result = work / "result";
	return result;
}

Env StudioEnv(const fs::path &home, const std::string &probe, const Env &extra)
{
	Env env{{"HOME", home.string()},
		{"XDG_CONFIG_HOME", (home / ".config").string()},
		{"VYN_PLUGINS_PATH", VYN_BENCH_PLUGIN_DIR},
		{"VYN_PLUGINS_DATA_PATH", (work / "plugin-data").string()},
		{"VYN_BENCH_PROBE", probe},
		{"VYN_BENCH_RESULT", ResultFile().string()},
		{"VYN_BENCH_IDLE_SECONDS", std::to_string(idleSeconds)}};
	env.insert(extra.begin(), extra.end());
	return env;
}

// One start of the studio; the probe says what it measures before it closes the window.
Exit RunStudio(const fs::path &home, const std::string &probe, const Env &extra = {})
{
	fs::remove(ResultFile());
	Exit exit = Run(VYN_STUDIO_BINARY, {"--disable-updater", "--disable-missing-files-check"},
			StudioEnv(home, probe, extra));
	if (exit.status != 0)
		Fail("the studio ended with status " + std::to_string(exit.status) + " (home " + home.string() + ")");
	return exit;
}

// The probe's "name value" lines; each of `needed` must be there.
std::map<std::string, double> ProbeResult(const std::vector<std::string> &needed)
{
	std::map<std::string, double> values;
	std::istringstream in(ReadFile(ResultFile()));
	std::string key;
	double value = 0;
	while (in >> key >> value)
		values[key] = value;
	for (const std::string &name : needed)
		if (!values.count(name))
			Fail("no " + name + " from the studio's probe");
	return values;
}

// The newest log's profiler line for the collection's load.
double LoadMsFromLog(const fs::path &home)
{
	fs::path newest;
	fs::file_time_type when{};
	for (const auto &entry : fs::directory_iterator(ConfigDir(home) / "logs"))
		if (entry.is_regular_file() && (newest.empty() || entry.last_write_time() > when)) {
			newest = entry.path();
			when = entry.last_write_time();
		}
	static const std::regex line(R"(profiler: VYNBasic::Load: \d+ calls, ([0-9.]+) ms)");
	const std::string text = ReadFile(newest);
	std::smatch m;
	if (newest.empty() || !std::regex_search(text, m, line))
		Fail("no load time in the log of " + home.string());
	return std::stod(m[1]);
}

// A copy of the prepared home `base` that opens `collection`, saved under `name`; with
// `recordings`, on a 1080p30 canvas recording there.
fs::path Home(const fs::path &base, const std::string &folder, const std::string &name, const std::string &collection,
	      const std::optional<fs::path> &recordings = std::nullopt)
{
	const fs::path home = work / folder;
	fs::copy(base, home, fs::copy_options::recursive);
	if (recordings) {
		fs::create_directories(*recordings);
		UseMediaProfile(home, *recordings);
	}
	UseCollection(home, name);
	WriteFile(ConfigDir(home) / "basic" / "scenes" / (name + ".json"), collection);
	return home;
}

void Done(const fs::path &home)
{
	if (!keep)
		fs::remove_all(home);
}

// --- media files ---

// Runs ffmpeg quietly; its CPU time.
double Ffmpeg(const std::vector<std::string> &args)
{
	std::vector<std::string> all{"-y", "-v", "error"};
	all.insert(all.end(), args.begin(), args.end());
	return Floor("/usr/bin/ffmpeg", all, "ffmpeg").cpuSeconds;
}

// The video's packet times of a file, as ffprobe reads them, in seconds.
std::vector<double> VideoTimes(const fs::path &file)
{
	const std::string command =
	    "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" + file.string() + "'";
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe)
		Fail("cannot run ffprobe");
	std::vector<double> times;
	for (double t = 0; std::fscanf(pipe, "%lf", &t) == 1;)
		times.push_back(t);
	pclose(pipe);
	return times;
}

struct Frames {
	int count = 0;
	// Of the frame times from the first to the last, the share the file holds, in per cent: a
	// frame the studio lost leaves its time empty.
	double keptPercent = 0;
};

Frames CountFrames(const fs::path &file, double fps)
{
	std::set<long long> slots;
	for (double t : VideoTimes(file))
		slots.insert(std::llround(t * fps));
	Frames frames;
	frames.count = int(slots.size());
	if (!slots.empty())
		frames.keptPercent = 100.0 * double(slots.size()) / double(*slots.rbegin() - *slots.begin() + 1);
	return frames;
}

// --- one helper per kind of figure ---

struct Against {
	std::vector<double> wall, peak, floorWall, floorPeak;

	// A child's peak memory starts at this process's own (Linux keeps the high-water mark across
	// exec): a peak row is measured only while this process stays below the floor's peak.
	double PeakOrFail(const std::vector<double> &values) const
	{
		rusage self{};
		getrusage(RUSAGE_SELF, &self);
		if (double(self.ru_maxrss) / 1024.0 >= *std::min_element(floorPeak.begin(), floorPeak.end()))
			Fail("the benchmark's own memory hides the peak memory of its runs");
		return Median(values);
	}
};

// The studio's run and its floor's, in turn, so that a machine slower for a while slows both.
Against RunAgainst(int n, const std::function<Exit()> &studio, const std::function<Exit()> &floor)
{
	Against samples;
	for (int r = 0; r < n; r++) {
		const Exit a = studio();
		samples.wall.push_back(a.wallMs);
		samples.peak.push_back(a.peakMiB);
		const Exit b = floor();
		samples.floorWall.push_back(b.wallMs);
		samples.floorPeak.push_back(b.peakMiB);
	}
	return samples;
}

// The studio's CPU over the probe's idle time, as a share of one core.
double IdleShare(const fs::path &home)
{
	std::vector<double> share;
	for (int r = 0; r < MediaRuns(); r++) {
		RunStudio(home, "idle");
		const auto result = ProbeResult({"idle_cpu_s", "idle_wall_s"});
		if (result.at("idle_wall_s") <= 0)
			Fail("no idle time from the studio");
		share.push_back(100.0 * result.at("idle_cpu_s") / result.at("idle_wall_s"));
	}
	return Median(share);
}

struct Recorded {
	std::vector<double> frames, keptPercent, cpuPerFrameMs;
};

// Recordings of `seconds` at 30 fps into `recordings`, with `switches` scene switches on the way;
// `each` runs after every recording (a floor measured in turn).
Recorded Record(const fs::path &home, const fs::path &recordings, int seconds, int switches,
		const std::function<void()> &each = {})
{
	Recorded out;
	for (int r = 0; r < MediaRuns(); r++) {
		for (const auto &entry : fs::directory_iterator(recordings))
			fs::remove(entry.path());
		RunStudio(home, "record",
			  {{"VYN_BENCH_RECORD_SECONDS", std::to_string(seconds)},
			   {"VYN_BENCH_SWITCHES", std::to_string(switches)}});
		const auto result = ProbeResult({"record_cpu_s"});
		fs::path file;
		for (const auto &entry : fs::directory_iterator(recordings))
			file = entry.path();
		if (file.empty())
			Fail("no recording from the studio (home " + home.string() + ")");
		const Frames frames = CountFrames(file, 30.0);
		out.frames.push_back(frames.count);
		out.keptPercent.push_back(frames.keptPercent);
		out.cpuPerFrameMs.push_back(1000.0 * result.at("record_cpu_s") / std::max(frames.count, 1));
		if (each)
			each();
	}
	return out;
}

// --- floors of the collection sizes ---

double ParseFloorMs(const std::string &text)
{
	const Clock::time_point start = Clock::now();
	json parsed = json::parse(text);
	const double ms = Ms(Clock::now() - start);
	if (parsed.is_discarded())
		Fail("the generated collection does not parse");
	return ms;
}

double DumpFloorMs(const std::string &text, const fs::path &out)
{
	const json parsed = json::parse(text);
	const Clock::time_point start = Clock::now();
	const std::string dumped = parsed.dump(4);
	const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	if (fd < 0)
		Fail("cannot write " + out.string());
	size_t done = 0;
	while (done < dumped.size()) {
		const ssize_t n = ::write(fd, dumped.data() + done, dumped.size() - done);
		if (n <= 0)
			Fail("cannot write " + out.string());
		done += size_t(n);
	}
	::fsync(fd);
	::close(fd);
	return Ms(Clock::now() - start);
}

// --- the table ---

struct Row {
	std::string figure;
	double value;
	std::optional<double> floor;
	double limit; // of the ratio, or of the value when there is no floor
	std::string unit;
	bool atLeast = false; // the limit is a least value
};

std::string Number(double v, const std::string &unit)
{
	char text[64];
	if (unit == "%")
		std::snprintf(text, sizeof(text), "%.1f %%", v);
	else if (unit.empty())
		std::snprintf(text, sizeof(text), "%.0f", v);
	else if (v >= 100)
		std::snprintf(text, sizeof(text), "%.0f %s", v, unit.c_str());
	else
		std::snprintf(text, sizeof(text), "%.1f %s", v, unit.c_str());
	return text;
}

std::string Thousands(int n)
{
	const std::string digits = std::to_string(n);
	std::string out;
	for (size_t i = 0; i < digits.size(); i++) {
		if (i > 0 && (digits.size() - i) % 3 == 0)
			out += ',';
		out += digits[i];
	}
	return out;
}

// Prints the rows; true when one is over its limit.
bool PrintRows(const std::vector<Row> &rows)
{
	bool over = false;
	std::printf("\n%-60s %12s %12s %8s %10s\n", "figure", "studio", "floor", "ratio", "limit");
	for (const Row &row : rows) {
		const double measure = row.floor ? row.value / std::max(row.floor.value(), 1e-6) : row.value;
		const bool bad = row.atLeast ? measure < row.limit : measure > row.limit;
		over = over || bad;
		char ratio[32] = "-", limit[32];
		if (row.floor) {
			std::snprintf(ratio, sizeof(ratio), "%.2f", measure);
			std::snprintf(limit, sizeof(limit), "%gx", row.limit);
		} else {
			std::snprintf(limit, sizeof(limit), "%s%s", row.atLeast ? ">= " : "",
				      Number(row.limit, row.unit).c_str());
		}
		std::printf("%-60s %12s %12s %8s %10s%s\n", row.figure.c_str(), Number(row.value, row.unit).c_str(),
			    row.floor ? Number(row.floor.value(), row.unit).c_str() : "-", ratio, limit,
			    bad ? "  OVER" : "");
	}
	return over;
}

void Usage(FILE *to)
{
	std::fprintf(to,
		     "usage: vyn-bench [--runs N] [--sizes 1000,4000,16000,64000] [--idle-seconds S] [--keep]\n"
		     "       [--only GROUPS]\n"
		     "  --runs N          runs a figure, the median printed (default 5; media figures at most 3)\n"
		     "  --sizes LIST      collection sizes of the load and save figures\n"
		     "  --idle-seconds S  length of the idle and preview measurements (default 10)\n"
		     "  --keep            keep the work folder with its homes, recordings and logs\n"
		     "  --only GROUPS     only these groups, comma-separated, of:\n"
		     "                    %s\n",
		     groups);
}

} // namespace

int main(int argc, char **argv)
{
	for (int i = 1; i < argc; i++) {
		const std::string arg = argv[i];
		auto next = [&]() -> std::string {
			if (i + 1 >= argc)
				Fail(arg + " needs a value");
			return argv[++i];
		};
		if (arg == "--runs") {
			runs = std::max(1, std::atoi(next().c_str()));
		} else if (arg == "--sizes") {
			sizes.clear();
			std::istringstream list(next());
			std::string item;
			while (std::getline(list, item, ','))
				if (std::atoi(item.c_str()) >= 10)
					sizes.push_back(std::atoi(item.c_str()));
		} else if (arg == "--idle-seconds") {
			idleSeconds = std::max(1, std::atoi(next().c_str()));
		} else if (arg == "--keep") {
			keep = true;
		} else if (arg == "--only") {
			std::istringstream list(next());
			std::string item;
			std::set<std::string> known;
			std::istringstream all(groups);
			for (std::string group; std::getline(all, group, ',');)
				known.insert(group);
			while (std::getline(list, item, ',')) {
				if (!known.count(item))
					Fail("no figure group " + item + " (groups: " + groups + ")");
				only.insert(item);
			}
		} else if (arg == "-h" || arg == "--help") {
			Usage(stdout);
			return 0;
		} else {
			Usage(stderr);
			return 2;
		}
	}

	if (const char *tmp = std::getenv("TMPDIR"); tmp && *tmp)
		work = fs::path(tmp) / "vyn-bench-XXXXXX";
	else
		work = "/tmp/vyn-bench-XXXXXX";
	std::string workText = work.string();
	if (!mkdtemp(workText.data()))
		Fail("cannot make a work folder");
	work = workText;
	fs::create_directories(work / "plugin-data");

	double load[3] = {};
	getloadavg(load, 3);
	std::printf("Machine: %u cores, load average %.1f; %d runs a figure (median)\n",
		    std::thread::hardware_concurrency(), load[0], runs);
	std::fflush(stdout);

	// A prepared home: one first start makes the default profile and collection.
	const fs::path base = work / "base";
	fs::create_directories(ConfigDir(base));
	WriteFile(ConfigDir(base) / "global.ini", "[General]\nMacOSPermissionsDialogLastShown=1\n");
	RunStudio(base, "start");

	std::vector<Row> rows;
	if (Want("start")) {
		const Against s = RunAgainst(
		    runs, [&] { return RunStudio(base, "start"); }, [] { return Bare(); });
		rows.push_back({"start-up to loaded and exit, wall", Median(s.wall), Median(s.floorWall), 3.0, "ms"});
		rows.push_back({"start-up to loaded and exit, peak memory", s.PeakOrFail(s.peak),
				s.PeakOrFail(s.floorPeak), 2.0, "MiB"});
	}
	if (Want("version")) {
		const Against s = RunAgainst(
		    runs,
		    [&] {
			    const Exit exit = Run(VYN_STUDIO_BINARY, {"--version"}, StudioEnv(base, "", {}));
			    if (exit.status != 0)
				    Fail("vyn-studio --version ended with status " + std::to_string(exit.status));
			    return exit;
		    },
		    [] { return Bare({"--version"}); });
		rows.push_back({"--version, wall", Median(s.wall), Median(s.floorWall), 1.5, "ms"});
	}
	// Pictures: a 1080p30 video and a picture, made by ffmpeg.
	const fs::path video = work / "video-1080p30.mp4", picture = work / "picture.png";
	if (Want("idle-30") || Want("record") || Want("switches") || Want("wall") || Want("media-scenes") ||
	    Want("busy") || Want("video")) {
		Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", "12", "-c:v", "libx264",
			"-preset", "veryfast", "-pix_fmt", "yuv420p", video.string()});
		Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=400x225", "-frames:v", "1", picture.string()});
	}

	if (Want("media-scenes")) {
		// Twenty scenes each holding a video, from start to exit, against the bare window. Before
		// the large collections: a child's peak memory starts at this process's own, and the size
		// floors below parse 64,000 sources here.
		const fs::path home = Home(base, "home-media-scenes", "MediaScenes", MediaScenesCollection(video, 20));
		const Against s = RunAgainst(
		    runs, [&] { return RunStudio(home, "start"); }, [] { return Bare(); });
		rows.push_back({"start-up, 20 scenes of a 1080p video each, wall", Median(s.wall), Median(s.floorWall),
				2.5, "ms"});
		rows.push_back({"start-up, 20 scenes of a 1080p video each, peak memory", s.PeakOrFail(s.peak),
				s.PeakOrFail(s.floorPeak), 2.0, "MiB"});
		Done(home);
	}
	if (Want("large")) {
		// A large collection from start to exit, against the bare window parsing the same file.
		const std::string text = ColourCollection("Large", 200, 10);
		const fs::path home = Home(base, "home-2000", "Large", text);
		const fs::path file = ConfigDir(home) / "basic" / "scenes" / "Large.json";
		const Against s = RunAgainst(
		    runs,
		    [&] {
			    WriteFile(file, text);
			    return RunStudio(home, "start");
		    },
		    [&] { return Bare({file.string()}); });
		rows.push_back({"2,000 sources in 200 scenes, start to exit, wall", Median(s.wall), Median(s.floorWall),
				2.0, "ms"});
		Done(home);
	}
	if (Want("one-scene")) {
		// One scene of 10,000 items from start to exit, against the same items in scenes of ten:
		// the source list's work grows with the current scene's items, never with their square.
		const std::string one = ColourCollection("OneScene", 1, 10000);
		const std::string tens = ColourCollection("OneScene", 1000, 10);
		const fs::path home = Home(base, "home-one-scene", "OneScene", one);
		const fs::path file = ConfigDir(home) / "basic" / "scenes" / "OneScene.json";
		const Against s = RunAgainst(
		    runs,
		    [&] {
			    WriteFile(file, one);
			    return RunStudio(home, "start");
		    },
		    [&] {
			    WriteFile(file, tens);
			    return RunStudio(home, "start");
		    });
		rows.push_back({"10,000 items in one scene vs scenes of ten, wall", Median(s.wall), Median(s.floorWall),
				3.0, "ms"});
		Done(home);
	}

	// The rounds go over all sizes in turn, so that a machine slower for a while slows every size
	// alike and the growth from one size to the next stays a figure of the studio.
	struct SizeRun {
		int size = 0;
		int scenes = 0;
		std::string text;
		fs::path home, file;
		std::vector<double> load, save, parse, dump;
	};
	std::vector<SizeRun> sizeRuns;
	for (int size : Want("sizes") ? sizes : std::vector<int>{}) {
		SizeRun run;
		run.size = size;
		run.scenes = std::max(1, size / 10);
		run.text = ColourCollection("Bench", run.scenes, 10);
		run.home = Home(base, "home-" + std::to_string(size), "Bench", run.text);
		run.file = ConfigDir(run.home) / "basic" / "scenes" / "Bench.json";
		sizeRuns.push_back(std::move(run));
	}
	for (int r = 0; r < runs; r++) {
		for (SizeRun &run : sizeRuns) {
			WriteFile(run.file, run.text);
			fs::remove(fs::path(run.file.string() + ".bak"));
			fs::remove_all(ConfigDir(run.home) / "logs");
			RunStudio(run.home, "save");
			run.load.push_back(LoadMsFromLog(run.home));
			run.save.push_back(ProbeResult({"save_ms"}).at("save_ms"));
			run.parse.push_back(ParseFloorMs(run.text));
			run.dump.push_back(DumpFloorMs(run.text, work / "dump.json"));
		}
	}
	for (SizeRun &run : sizeRuns) {
		const std::string n = Thousands(run.scenes * 10);
		rows.push_back({"load " + n + " sources", Median(run.load), Median(run.parse), 3.0, "ms"});
		rows.push_back({"save " + n + " sources", Median(run.save), Median(run.dump), 3.0, "ms"});
		Done(run.home);
	}

	const std::string idle = "idle " + std::to_string(idleSeconds) + " s, ";
	if (Want("idle")) {
		const fs::path home = Home(base, "home-idle", "Idle", ColourCollection("Idle", 1, 5));
		rows.push_back({idle + "preview on, CPU of one core", IdleShare(home), std::nullopt, 10.0, "%"});
		Done(home);
	}

	if (Want("idle-30")) {
		const fs::path home = Home(base, "home-idle-30", "Plain", BusyCollection(picture, true));
		rows.push_back(
		    {idle + "preview of 30 sources, CPU of one core", IdleShare(home), std::nullopt, 5.0, "%"});
		Done(home);
	}
	if (Want("record")) {
		// 10 s at 1080p30 of a colour, a text and the video, against ffmpeg encoding its own test
		// picture with the same encoder options.
		const fs::path recordings = work / "recordings";
		const fs::path home = Home(base, "home-record", "Record", RecordCollection(video), recordings);
		std::vector<double> floorPerFrame;
		const Recorded rec = Record(home, recordings, 10, 0, [&] {
			const fs::path floor = work / "floor.mkv";
			const double cpu =
			    Ffmpeg({"-f",          "lavfi",    "-i",           "testsrc2=size=1920x1080:rate=30",
				    "-t",          "10",       "-c:v",         "libx264",
				    "-preset",     "veryfast", "-b:v",         "2500k",
				    "-minrate",    "2500k",    "-maxrate",     "2500k",
				    "-bufsize",    "2500k",    "-x264-params", "nal-hrd=cbr:filler=1",
				    floor.string()});
			floorPerFrame.push_back(1000.0 * cpu / std::max(CountFrames(floor, 30.0).count, 1));
		});
		rows.push_back({"record 10 s 1080p30, frames in the file (of 300)", Median(rec.frames), std::nullopt,
				299.0, "", true});
		rows.push_back({"record 10 s 1080p30, CPU per frame written", Median(rec.cpuPerFrameMs),
				Median(floorPerFrame), 2.0, "ms"});
		Done(home);
	}
	if (Want("switches")) {
		// 20 s at 1080p30 switching ten times between two scenes of a looping video, by Cut and
		// Fade in turn: every frame time from the first to the last is in the file.
		const fs::path recordings = work / "recordings-switches";
		const fs::path home = Home(base, "home-switches", "Switch", SwitchCollection(video), recordings);
		const Recorded rec = Record(home, recordings, 20, 10);
		rows.push_back({"record 20 s 1080p30, 10 scene switches, frames kept", Median(rec.keptPercent),
				std::nullopt, 100.0, "%", true});
		Done(home);
	}
	if (Want("wall")) {
		// 10 s at 1080p30 of 40 video sources of one file in a grid, as a video wall is made.
		const fs::path recordings = work / "recordings-wall";
		const fs::path home = Home(base, "home-wall", "Wall", WallCollection(video, 40), recordings);
		const Recorded rec = Record(home, recordings, 10, 0);
		rows.push_back({"record 10 s 1080p30, 40 video sources, frames kept", Median(rec.keptPercent),
				std::nullopt, 99.0, "%", true});
		Done(home);
	}
	if (Want("busy")) {
		const fs::path home = Home(base, "home-busy", "Busy", BusyCollection(picture, false), work);
		std::vector<double> frameMs, fps;
		for (int r = 0; r < MediaRuns(); r++) {
			RunStudio(home, "frames");
			const auto result = ProbeResult({"frame_ms", "fps"});
			frameMs.push_back(result.at("frame_ms"));
			fps.push_back(result.at("fps"));
		}
		rows.push_back({"preview, 30 sources + 10 filters at 1080p, frame time", Median(frameMs), std::nullopt,
				1000.0 / 30.0, "ms"});
		rows.push_back({"preview, 30 sources + 10 filters at 1080p, frames a second", Median(fps), std::nullopt,
				29.0, "", true});
		Done(home);
	}
	if (Want("video")) {
		const fs::path home = Home(base, "home-video", "Video", VideoCollection(video), work);
		rows.push_back(
		    {idle + "1080p video playing, CPU of one core", IdleShare(home), std::nullopt, 25.0, "%"});
		Done(home);
	}

	bool over = PrintRows(rows);
	// Growth: each size against the one before it in the same round, the median of the rounds,
	// beside the growth of the sources.
	for (size_t i = 1; i < sizeRuns.size(); i++) {
		const SizeRun &larger = sizeRuns[i], &smaller = sizeRuns[i - 1];
		std::vector<double> rounds;
		for (size_t r = 0; r < larger.load.size(); r++)
			rounds.push_back(larger.load[r] / std::max(smaller.load[r], 1e-6));
		const double growth = Median(rounds);
		const double expected = double(larger.size) / double(smaller.size);
		const bool bad = growth > expected * 1.1;
		over = over || bad;
		std::printf("load growth %s -> %s sources: %.2fx (sources %.0fx)%s\n", Thousands(smaller.size).c_str(),
			    Thousands(larger.size).c_str(), growth, expected, bad ? "  OVER" : "");
	}
	getloadavg(load, 3);
	std::printf("Load average at the end: %.1f\n", load[0]);
	if (!keep)
		fs::remove_all(work);
	else
		std::printf("Work folder kept: %s\n", work.c_str());
	return over ? 1 : 0;
}
