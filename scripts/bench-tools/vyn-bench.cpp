// scripts/bench: whole-process figures of the studio, each the median of several runs and each
// beside a floor measured in the same run on the same machine (or a limit of its own).
//   vyn-bench [--runs N] [--sizes 1000,4000,16000,64000] [--idle-seconds S] [--keep]
// Exits 1 when a figure is over its limit, 2 when a run failed.
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

int runs = 5;
std::vector<int> sizes{1000, 4000, 16000, 64000};
int idleSeconds = 10;
bool keep = false;
// Figure groups to run; empty runs them all.
std::set<std::string> only;

bool Want(const char *group)
{
	return only.empty() || only.count(group);
}
fs::path work;

[[noreturn]] void Fail(const std::string &what)
{
	std::fprintf(stderr, "vyn-bench: %s\n", what.c_str());
	if (!keep && !work.empty())
		fs::remove_all(work);
	std::exit(2);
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

// --- the studio's home ---

fs::path ConfigDir(const fs::path &home)
{
	return home / ".config" / "vyn-studio";
}

std::map<std::string, std::string> StudioEnv(const fs::path &home, const std::string &probe, const fs::path &result)
{
	return {{"HOME", home.string()},
		{"XDG_CONFIG_HOME", (home / ".config").string()},
		{"VYN_PLUGINS_PATH", VYN_BENCH_PLUGIN_DIR},
		{"VYN_PLUGINS_DATA_PATH", (work / "plugin-data").string()},
		{"VYN_BENCH_PROBE", probe},
		{"VYN_BENCH_RESULT", result.string()},
		{"VYN_BENCH_IDLE_SECONDS", std::to_string(idleSeconds)}};
}

Exit RunStudio(const fs::path &home, const std::string &probe, const fs::path &result)
{
	fs::remove(result);
	Exit exit = Run(VYN_STUDIO_BINARY, {"--disable-updater", "--disable-missing-files-check"},
			StudioEnv(home, probe, result));
	if (exit.status != 0)
		Fail("the studio ended with status " + std::to_string(exit.status) + " (home " + home.string() + ")");
	return exit;
}

Exit RunVersion(const fs::path &home)
{
	Exit exit = Run(VYN_STUDIO_BINARY, {"--version"}, StudioEnv(home, "", work / "result"));
	if (exit.status != 0)
		Fail("vyn-studio --version ended with status " + std::to_string(exit.status));
	return exit;
}

std::map<std::string, double> ReadResult(const fs::path &result)
{
	std::map<std::string, double> values;
	std::istringstream in(ReadFile(result));
	std::string key;
	double value = 0;
	while (in >> key >> value)
		values[key] = value;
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

// Sets the collection the next start opens.
void UseCollection(const fs::path &home, const std::string &name)
{
	const fs::path ini = ConfigDir(home) / "global.ini";
	std::istringstream in(ReadFile(ini));
	std::string out, line;
	while (std::getline(in, line)) {
		if (line.rfind("SceneCollection=", 0) == 0)
			line = "SceneCollection=" + name;
		else if (line.rfind("SceneCollectionFile=", 0) == 0)
			line = "SceneCollectionFile=" + name;
		out += line + "\n";
	}
	WriteFile(ini, out);
}

// --- generated collections: colour sources, ten items a scene, each item its own source ---

std::string Uuid(uint64_t n)
{
	char text[40];
	std::snprintf(text, sizeof(text), "be4c0000-0000-4000-8000-%012llx", (unsigned long long)n);
	return text;
}

json SourceRecord(const std::string &id, const std::string &versioned, const std::string &name, const std::string &uuid,
		  json settings, json hotkeys)
{
	return {{"id", id},
		{"versioned_id", versioned},
		{"name", name},
		{"uuid", uuid},
		{"settings", std::move(settings)},
		{"private_settings", json::object()},
		{"volume", 1.0},
		{"balance", 0.5},
		{"muted", false},
		{"mixers", 63},
		{"sync", 0},
		{"flags", 0},
		{"enabled", true},
		{"monitoring_type", 0},
		{"push-to-mute", false},
		{"push-to-mute-delay", 0},
		{"push-to-talk", false},
		{"push-to-talk-delay", 0},
		{"deinterlace_mode", 0},
		{"deinterlace_field_order", 0},
		{"hotkeys", std::move(hotkeys)},
		{"filters", json::array()}};
}

json Vec(double x, double y)
{
	return {{"x", x}, {"y", y}};
}

json ItemRecord(const std::string &name, const std::string &uuid, int id)
{
	return {{"name", name},
		{"source_uuid", uuid},
		{"id", id},
		{"visible", true},
		{"locked", false},
		{"pos", Vec(40.0 * id, 30.0 * id)},
		{"rot", 0.0},
		{"scale", Vec(1.0, 1.0)},
		{"align", 5},
		{"bounds_type", 0},
		{"bounds_align", 0},
		{"bounds", Vec(0.0, 0.0)},
		{"crop_left", 0},
		{"crop_top", 0},
		{"crop_right", 0},
		{"crop_bottom", 0},
		{"scale_filter", 0},
		{"blend_method", 0},
		{"blend_type", 0},
		{"private_settings", json::object()},
		{"show_transition", json::object()},
		{"hide_transition", json::object()}};
}

std::string Collection(const std::string &name, int scenes, int perScene)
{
	json sources = json::array(), order = json::array();
	uint64_t serial = 0;
	for (int s = 1; s <= scenes; s++) {
		json items = json::array();
		for (int i = 1; i <= perScene; i++) {
			const std::string sourceName = "Colour " + std::to_string(s) + "." + std::to_string(i);
			const std::string uuid = Uuid(++serial);
			const uint32_t colour = 0xFF000000u | uint32_t((s * 7919u + i * 104729u) & 0xFFFFFFu);
			sources.push_back(SourceRecord("color_source", "color_source_v3", sourceName, uuid,
						       {{"color", colour}, {"width", 160}, {"height", 90}},
						       json::object()));
			items.push_back(ItemRecord(sourceName, uuid, i));
		}
		const std::string sceneName = "Scene " + std::to_string(s);
		sources.push_back(SourceRecord("scene", "scene", sceneName, Uuid(++serial),
					       {{"items", std::move(items)}, {"id_counter", perScene}},
					       {{"VYNBasic.SelectScene", json::array()}}));
		order.push_back({{"name", sceneName}});
	}
	json data = {{"current_scene", "Scene 1"},
		     {"current_program_scene", "Scene 1"},
		     {"scene_order", std::move(order)},
		     {"name", name},
		     {"sources", std::move(sources)},
		     {"groups", json::array()},
		     {"quick_transitions", json::array()},
		     {"transitions", json::array()},
		     {"saved_projectors", json::array()},
		     {"current_transition", "Fade"},
		     {"transition_duration", 300},
		     {"preview_locked", false},
		     {"scaling_enabled", false},
		     {"scaling_level", 0},
		     {"scaling_off_x", 0.0},
		     {"scaling_off_y", 0.0},
		     {"modules", json::object()}};
	return data.dump(4);
}

// --- media figures: a 1080p30 canvas with real pictures ---

// Sets key=value in [section] of an ini file, adding either where missing.
void SetIni(const fs::path &path, const std::string &section, const std::string &key, const std::string &value)
{
	std::istringstream in(ReadFile(path));
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	const std::string header = "[" + section + "]";
	auto start = std::find(lines.begin(), lines.end(), header);
	if (start == lines.end()) {
		lines.push_back(header);
		lines.push_back(key + "=" + value);
	} else {
		auto it = start + 1;
		for (; it != lines.end() && !(it->size() && it->front() == '['); ++it) {
			if (it->rfind(key + "=", 0) == 0) {
				*it = key + "=" + value;
				break;
			}
		}
		if (it == lines.end() || it->empty() || it->front() == '[')
			lines.insert(it, key + "=" + value);
	}
	std::string out;
	for (const std::string &line : lines)
		out += line + "\n";
	WriteFile(path, out);
}

// A 1080p30 canvas, and recordings of the stream's x264 at veryfast and CBR 2,500 kb/s.
void UseMediaProfile(const fs::path &home, const fs::path &recordings)
{
	const fs::path ini = ConfigDir(home) / "basic" / "profiles" / "Untitled" / "basic.ini";
	for (const auto &[key, value] : std::vector<std::pair<std::string, std::string>>{{"BaseCX", "1920"},
											 {"BaseCY", "1080"},
											 {"OutputCX", "1920"},
											 {"OutputCY", "1080"},
											 {"FPSType", "0"},
											 {"FPSCommon", "30"}})
		SetIni(ini, "Video", key, value);
	SetIni(ini, "Output", "Mode", "Simple");
	for (const auto &[key, value] :
	     std::vector<std::pair<std::string, std::string>>{{"FilePath", recordings.string()},
							      {"RecFormat2", "mkv"},
							      {"RecQuality", "Stream"},
							      {"VBitrate", "2500"},
							      {"StreamEncoder", "x264"},
							      {"RecEncoder", "x264"},
							      {"UseAdvanced", "true"},
							      {"Preset", "veryfast"}})
		SetIni(ini, "SimpleOutput", key, value);
}

// Runs ffmpeg quietly; its CPU time.
double Ffmpeg(const std::vector<std::string> &args)
{
	std::vector<std::string> all{"-y", "-v", "error"};
	all.insert(all.end(), args.begin(), args.end());
	const Exit exit = Run("/usr/bin/ffmpeg", all, {});
	if (exit.status != 0)
		Fail("ffmpeg ended with status " + std::to_string(exit.status));
	return exit.cpuSeconds;
}

// Video packets in a file, as ffprobe counts them.
int VideoFrames(const fs::path &file)
{
	const std::string command = "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
				    "stream=nb_read_packets -of csv=p=0 '" +
				    file.string() + "'";
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe)
		Fail("cannot run ffprobe");
	int frames = 0;
	if (std::fscanf(pipe, "%d", &frames) != 1)
		frames = 0;
	pclose(pipe);
	return frames;
}

json Source(const std::string &id, const std::string &versioned, const std::string &name, uint64_t n, json settings,
	    json filters = json::array())
{
	json record = SourceRecord(id, versioned, name, Uuid(n), std::move(settings), json::object());
	record["filters"] = std::move(filters);
	return record;
}

json Filter(const std::string &id, const std::string &name, uint64_t n, json settings)
{
	return SourceRecord(id, id, name, Uuid(n), std::move(settings), json::object());
}

json Placed(const std::string &name, uint64_t n, int id, double x, double y)
{
	json item = ItemRecord(name, Uuid(n), id);
	item["pos"] = Vec(x, y);
	return item;
}

std::string SceneCollection(const std::string &name, json sources, json items)
{
	sources.push_back(SourceRecord("scene", "scene", "Scene", Uuid(999),
				       {{"items", items}, {"id_counter", items.size()}},
				       {{"VYNBasic.SelectScene", json::array()}}));
	json data = {{"current_scene", "Scene"},
		     {"current_program_scene", "Scene"},
		     {"scene_order", json::array({{{"name", "Scene"}}})},
		     {"name", name},
		     {"sources", std::move(sources)},
		     {"groups", json::array()},
		     {"quick_transitions", json::array()},
		     {"transitions", json::array()},
		     {"saved_projectors", json::array()},
		     {"current_transition", "Fade"},
		     {"transition_duration", 300},
		     {"preview_locked", false},
		     {"scaling_enabled", false},
		     {"scaling_level", 0},
		     {"scaling_off_x", 0.0},
		     {"scaling_off_y", 0.0},
		     {"modules", json::object()}};
	return data.dump(4);
}

json Media(const fs::path &file, uint64_t n)
{
	return Source("ffmpeg_source", "ffmpeg_source", "Video", n,
		      {{"is_local_file", true}, {"local_file", file.string()}, {"looping", true}});
}

json Text(const std::string &name, uint64_t n, const std::string &text)
{
	return Source("text_ft2_source", "text_ft2_source_v2", name, n,
		      {{"text", text}, {"font", {{"face", "Sans Serif"}, {"size", 72}, {"flags", 0}}}});
}

json Colour(const std::string &name, uint64_t n, uint32_t abgr, int cx, int cy, json filters = json::array())
{
	return Source("color_source", "color_source_v3", name, n, {{"color", abgr}, {"width", cx}, {"height", cy}},
		      std::move(filters));
}

// The recorded scene: a colour, a text and a 1080p video.
std::string RecordCollection(const fs::path &video)
{
	json sources = json::array({Colour("Backdrop", 1, 0xFF402010u, 1920, 1080), Media(video, 2),
				    Text("Title", 3, "VYN Studio benchmark")});
	json items =
	    json::array({Placed("Backdrop", 1, 1, 0, 0), Placed("Video", 2, 2, 0, 0), Placed("Title", 3, 3, 80, 60)});
	return SceneCollection("Record", sources, items);
}

// Thirty sources, ten of them filtered unless plain: colours, texts and pictures over the canvas.
std::string BusyCollection(const fs::path &picture, bool plain = false)
{
	json sources = json::array(), items = json::array();
	uint64_t n = 1;
	for (int i = 0; i < 30; i++, n++) {
		const std::string name = "Source " + std::to_string(i + 1);
		const double x = 60.0 + (i % 6) * 300.0, y = 40.0 + (i / 6) * 200.0;
		json filters = json::array();
		if (i % 3 == 0 && !plain)
			filters.push_back(i % 2
					      ? Filter("standin_tint_filter", "Tint", 100 + n, {{"color", 0xFF80C0FFu}})
					      : Filter("standin_video_filter", "Fade", 100 + n, {{"opacity", 70}}));
		if (i % 3 == 0)
			sources.push_back(Colour(name, n, 0xFF000000u | uint32_t(i * 0x070B13), 480, 270, filters));
		else if (i % 3 == 1)
			sources.push_back(Text(name, n, "Source " + std::to_string(i + 1)));
		else
			sources.push_back(
			    Source("image_source", "image_source", name, n, {{"file", picture.string()}}));
		items.push_back(Placed(name, n, i + 1, x, y));
	}
	return SceneCollection(plain ? "Plain" : "Busy", sources, items);
}

std::string VideoCollection(const fs::path &video)
{
	return SceneCollection("Video", json::array({Media(video, 1)}), json::array({Placed("Video", 1, 1, 0, 0)}));
}

// --- floors ---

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
			while (std::getline(list, item, ','))
				only.insert(item);
		} else {
			std::fprintf(
			    stderr,
			    "usage: vyn-bench [--runs N] [--sizes 1000,4000,16000,64000] "
			    "[--idle-seconds S] [--keep]\n"
			    "       [--only start,version,large,one-scene,sizes,idle,idle-30,record,busy,video]\n");
			return 2;
		}
	}

	char pattern[] = "/tmp/vyn-bench-XXXXXX";
	if (const char *tmp = std::getenv("TMPDIR"); tmp && *tmp)
		work = fs::path(tmp) / "vyn-bench-XXXXXX";
	else
		work = pattern;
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
	RunStudio(base, "start", work / "result");

	std::vector<Row> rows;
	if (Want("start")) {
		std::vector<double> wall, peak, bareWall, barePeak;
		for (int r = 0; r < runs; r++) {
			const Exit studio = RunStudio(base, "start", work / "result");
			wall.push_back(studio.wallMs);
			peak.push_back(studio.peakMiB);
			const Exit bare = Run(VYN_BENCH_BARE_WINDOW, {}, {});
			if (bare.status != 0)
				Fail("the bare window ended with status " + std::to_string(bare.status));
			bareWall.push_back(bare.wallMs);
			barePeak.push_back(bare.peakMiB);
		}
		rows.push_back({"start-up to loaded and exit, wall", Median(wall), Median(bareWall), 3.0, "ms"});
		rows.push_back(
		    {"start-up to loaded and exit, peak memory", Median(peak), Median(barePeak), 2.0, "MiB"});
	}
	if (Want("version")) {
		std::vector<double> wall, bareWall;
		for (int r = 0; r < runs; r++) {
			wall.push_back(RunVersion(base).wallMs);
			const Exit bare = Run(VYN_BENCH_BARE_WINDOW, {"--version"}, {});
			if (bare.status != 0)
				Fail("the bare --version ended with status " + std::to_string(bare.status));
			bareWall.push_back(bare.wallMs);
		}
		rows.push_back({"--version, wall", Median(wall), Median(bareWall), 1.5, "ms"});
	}
	if (Want("large")) {
		// A large collection from start to exit, against the bare window parsing the same file.
		const fs::path home = work / "home-2000";
		fs::copy(base, home, fs::copy_options::recursive);
		UseCollection(home, "Large");
		const fs::path file = ConfigDir(home) / "basic" / "scenes" / "Large.json";
		const std::string text = Collection("Large", 200, 10);
		std::vector<double> wall, floorWall;
		for (int r = 0; r < runs; r++) {
			WriteFile(file, text);
			wall.push_back(RunStudio(home, "start", work / "result").wallMs);
			const Exit bare = Run(VYN_BENCH_BARE_WINDOW, {file.string()}, {});
			if (bare.status != 0)
				Fail("the bare window did not parse " + file.string());
			floorWall.push_back(bare.wallMs);
		}
		rows.push_back(
		    {"2,000 sources in 200 scenes, start to exit, wall", Median(wall), Median(floorWall), 2.0, "ms"});
		if (!keep)
			fs::remove_all(home);
	}

	if (Want("one-scene")) {
		// One scene of 10,000 items from start to exit, against the same items in scenes of ten:
		// the source list's work grows with the current scene's items, never with their square.
		const fs::path home = work / "home-one-scene";
		fs::copy(base, home, fs::copy_options::recursive);
		UseCollection(home, "OneScene");
		const fs::path file = ConfigDir(home) / "basic" / "scenes" / "OneScene.json";
		const std::string one = Collection("OneScene", 1, 10000);
		const std::string tens = Collection("OneScene", 1000, 10);
		std::vector<double> wall, floorWall;
		for (int r = 0; r < runs; r++) {
			WriteFile(file, one);
			wall.push_back(RunStudio(home, "start", work / "result").wallMs);
			WriteFile(file, tens);
			floorWall.push_back(RunStudio(home, "start", work / "result").wallMs);
		}
		rows.push_back(
		    {"10,000 items in one scene vs scenes of ten, wall", Median(wall), Median(floorWall), 3.0, "ms"});
		if (!keep)
			fs::remove_all(home);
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
		run.text = Collection("Bench", run.scenes, 10);
		run.home = work / ("home-" + std::to_string(size));
		fs::copy(base, run.home, fs::copy_options::recursive);
		UseCollection(run.home, "Bench");
		run.file = ConfigDir(run.home) / "basic" / "scenes" / "Bench.json";
		sizeRuns.push_back(std::move(run));
	}
	for (int r = 0; r < runs; r++) {
		for (SizeRun &run : sizeRuns) {
			WriteFile(run.file, run.text);
			fs::remove(fs::path(run.file.string() + ".bak"));
			fs::remove_all(ConfigDir(run.home) / "logs");
			RunStudio(run.home, "save", work / "result");
			run.load.push_back(LoadMsFromLog(run.home));
			const auto result = ReadResult(work / "result");
			if (!result.count("save_ms"))
				Fail("no save time from the studio");
			run.save.push_back(result.at("save_ms"));
			run.parse.push_back(ParseFloorMs(run.text));
			run.dump.push_back(DumpFloorMs(run.text, work / "dump.json"));
		}
	}
	for (SizeRun &run : sizeRuns) {
		const std::string n = Thousands(run.scenes * 10);
		rows.push_back({"load " + n + " sources", Median(run.load), Median(run.parse), 3.0, "ms"});
		rows.push_back({"save " + n + " sources", Median(run.save), Median(run.dump), 3.0, "ms"});
		if (!keep)
			fs::remove_all(run.home);
	}

	if (Want("idle")) {
		const fs::path home = work / "home-idle";
		fs::copy(base, home, fs::copy_options::recursive);
		UseCollection(home, "Idle");
		WriteFile(ConfigDir(home) / "basic" / "scenes" / "Idle.json", Collection("Idle", 1, 5));
		std::vector<double> share;
		for (int r = 0; r < std::min(runs, 3); r++) {
			RunStudio(home, "idle", work / "result");
			const auto result = ReadResult(work / "result");
			if (!result.count("idle_cpu_s") || result.at("idle_wall_s") <= 0)
				Fail("no idle figure from the studio");
			share.push_back(100.0 * result.at("idle_cpu_s") / result.at("idle_wall_s"));
		}
		rows.push_back({"idle " + std::to_string(idleSeconds) + " s, preview on, CPU of one core",
				Median(share), std::nullopt, 10.0, "%"});
	}

	// Pictures: a 1080p30 video and a picture, made by ffmpeg.
	const fs::path video = work / "video-1080p30.mp4", picture = work / "picture.png";
	if (Want("idle-30") || Want("record") || Want("busy") || Want("video")) {
		Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", "12", "-c:v", "libx264",
			"-preset", "veryfast", "-pix_fmt", "yuv420p", video.string()});
		Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=400x225", "-frames:v", "1", picture.string()});
	}

	if (Want("idle-30")) {
		const fs::path home = work / "home-idle-30";
		fs::copy(base, home, fs::copy_options::recursive);
		UseCollection(home, "Plain");
		WriteFile(ConfigDir(home) / "basic" / "scenes" / "Plain.json", BusyCollection(picture, true));
		std::vector<double> share;
		for (int r = 0; r < std::min(runs, 3); r++) {
			RunStudio(home, "idle", work / "result");
			const auto result = ReadResult(work / "result");
			if (!result.count("idle_cpu_s") || result.at("idle_wall_s") <= 0)
				Fail("no idle figure from the studio");
			share.push_back(100.0 * result.at("idle_cpu_s") / result.at("idle_wall_s"));
		}
		rows.push_back({"idle " + std::to_string(idleSeconds) + " s, preview of 30 sources, CPU of one core",
				Median(share), std::nullopt, 5.0, "%"});
	}
	if (Want("record")) {
		// 10 s at 1080p30 of a colour, a text and the video, against ffmpeg encoding its own test
		// picture with the same encoder options.
		const fs::path home = work / "home-record", recordings = work / "recordings";
		fs::copy(base, home, fs::copy_options::recursive);
		fs::create_directories(recordings);
		UseMediaProfile(home, recordings);
		UseCollection(home, "Record");
		WriteFile(ConfigDir(home) / "basic" / "scenes" / "Record.json", RecordCollection(video));
		std::vector<double> frames, perFrame, floorPerFrame;
		for (int r = 0; r < std::min(runs, 3); r++) {
			for (const auto &entry : fs::directory_iterator(recordings))
				fs::remove(entry.path());
			RunStudio(home, "record", work / "result");
			const auto result = ReadResult(work / "result");
			fs::path file;
			for (const auto &entry : fs::directory_iterator(recordings))
				file = entry.path();
			if (!result.count("record_cpu_s") || file.empty())
				Fail("no recording from the studio (home " + home.string() + ")");
			const int n = VideoFrames(file);
			frames.push_back(n);
			perFrame.push_back(1000.0 * result.at("record_cpu_s") / std::max(n, 1));
			const double ffmpegCpu = Ffmpeg({"-f",
							 "lavfi",
							 "-i",
							 "testsrc2=size=1920x1080:rate=30",
							 "-t",
							 "10",
							 "-c:v",
							 "libx264",
							 "-preset",
							 "veryfast",
							 "-b:v",
							 "2500k",
							 "-minrate",
							 "2500k",
							 "-maxrate",
							 "2500k",
							 "-bufsize",
							 "2500k",
							 "-x264-params",
							 "nal-hrd=cbr:filler=1",
							 (work / "floor.mkv").string()});
			floorPerFrame.push_back(1000.0 * ffmpegCpu / std::max(VideoFrames(work / "floor.mkv"), 1));
		}
		rows.push_back({"record 10 s 1080p30, frames in the file (of 300)", Median(frames), std::nullopt, 299.0,
				"", true});
		rows.push_back(
		    {"record 10 s 1080p30, CPU per frame written", Median(perFrame), Median(floorPerFrame), 2.0, "ms"});
	}
	if (Want("busy")) {
		const fs::path home = work / "home-busy";
		fs::copy(base, home, fs::copy_options::recursive);
		UseMediaProfile(home, work);
		UseCollection(home, "Busy");
		WriteFile(ConfigDir(home) / "basic" / "scenes" / "Busy.json", BusyCollection(picture));
		std::vector<double> frameMs, fps;
		for (int r = 0; r < std::min(runs, 3); r++) {
			RunStudio(home, "frames", work / "result");
			const auto result = ReadResult(work / "result");
			if (!result.count("frame_ms"))
				Fail("no frame time from the studio");
			frameMs.push_back(result.at("frame_ms"));
			fps.push_back(result.at("fps"));
		}
		rows.push_back({"preview, 30 sources + 10 filters at 1080p, frame time", Median(frameMs), std::nullopt,
				1000.0 / 30.0, "ms"});
		rows.push_back({"preview, 30 sources + 10 filters at 1080p, frames a second", Median(fps), std::nullopt,
				29.0, "", true});
	}
	if (Want("video")) {
		const fs::path home = work / "home-video";
		fs::copy(base, home, fs::copy_options::recursive);
		UseMediaProfile(home, work);
		UseCollection(home, "Video");
		WriteFile(ConfigDir(home) / "basic" / "scenes" / "Video.json", VideoCollection(video));
		std::vector<double> share;
		for (int r = 0; r < std::min(runs, 3); r++) {
			RunStudio(home, "idle", work / "result");
			const auto result = ReadResult(work / "result");
			if (!result.count("idle_cpu_s") || result.at("idle_wall_s") <= 0)
				Fail("no idle figure from the studio");
			share.push_back(100.0 * result.at("idle_cpu_s") / result.at("idle_wall_s"));
		}
		rows.push_back({"idle " + std::to_string(idleSeconds) + " s, 1080p video playing, CPU of one core",
				Median(share), std::nullopt, 25.0, "%"});
	}

	bool over = false;
	std::printf("\n%-56s %12s %12s %8s %10s\n", "figure", "studio", "floor", "ratio", "limit");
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
		std::printf("%-56s %12s %12s %8s %10s%s\n", row.figure.c_str(), Number(row.value, row.unit).c_str(),
			    row.floor ? Number(row.floor.value(), row.unit).c_str() : "-", ratio, limit,
			    bad ? "  OVER" : "");
	}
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
