/*
 * Finds the files a source's settings name that are not on disk, and writes a replacement path
 * back into those settings. A source's type names the setting keys to check, and each missing path
 * becomes an entry that remembers its key and, for lists, its index. Issuing an entry's callback
 * uses these to build a settings update for the source. Entries injected by tests join the same
 * list but have no key, so their callback is only recorded. The graph lock guards the injected
 * entries and the callback records.
 */
#include "scene-internal.hpp"

#include "util/platform.h"

using namespace scenegraph;

struct vyn_missing_file {
	std::string path;
	std::string sourceName;
	// A weak reference, so an entry in a list does not keep its source alive. Each entry owns one
	// and releases it in destroyFile.
	vyn_weak_source_t *source = nullptr; // whose setting the callback rewrites
	std::string key;                     // the path setting, empty for injected entries
	int listIndex = -1;                  // entry of a list setting
};

struct vyn_missing_files {
	// Owns the entries: they are freed with the list, so a pointer from vyn_missing_files_get_file
	// must not be used afterwards.
	std::vector<vyn_missing_file *> files;
};

namespace {

struct CallbackRecord {
	vyn_source_t *source;
	std::string path;
};

std::vector<CallbackRecord> &callbackRecords()
{
	// Built on first use; the functions that touch it hold the graph lock.
	static std::vector<CallbackRecord> records;
	return records;
}

bool fileExists(const char *path)
{
	return os_file_exists(path);
}

vyn_missing_file *makeFile(const std::string &path, vyn_source_t *source, const std::string &key, int index)
{
	auto *file = new vyn_missing_file;
	file->path = path;
	file->sourceName = source ? source->name : "";
	file->source = source ? vyn_source_get_weak_source(source) : nullptr;
	file->key = key;
	file->listIndex = index;
	return file;
}

vyn_missing_file *copyFile(const vyn_missing_file *other)
{
	// The copy constructor duplicates only the pointer to the weak reference, so the extra count
	// below is needed for both entries to release it on their own.
	auto *file = new vyn_missing_file(*other);
	vyn_weak_source_addref(file->source);
	return file;
}

void destroyFile(vyn_missing_file *file)
{
	vyn_weak_source_release(file->source);
	delete file;
}

} // namespace

namespace scenegraph {

void resetMissingFileRecords()
{
	Guard guard(graphLock());
	callbackRecords().clear();
}

void setInjectedMissingFiles(vyn_source_t *source, std::vector<std::pair<std::string, std::string>> entries)
{
	Guard guard(graphLock());
	// Replaces the earlier injected entries instead of adding to them; an empty list removes them.
	source->injectedMissing = std::move(entries);
}

bool missingFileCallback(size_t index, vyn_source_t **source, const char **newPath)
{
	Guard guard(graphLock());
	auto &records = callbackRecords();
	if (index >= records.size())
		return false;
	// Both outputs are optional, so a caller can ask for just one of them.
	if (source)
		*source = records[index].source;
	if (newPath)
		*newPath = records[index].path.c_str();
	return true;
}

size_t missingFileCallbackCount()
{
	Guard guard(graphLock());
	return callbackRecords().size();
}

} // namespace scenegraph

extern "C" {

vyn_missing_files_t *vyn_missing_files_create(void)
{
	return new vyn_missing_files;
}

void vyn_missing_files_destroy(vyn_missing_files_t *files)
{
	if (!files)
		return;
	for (auto *file : files->files)
		destroyFile(file);
	delete files;
}

void vyn_missing_files_append(vyn_missing_files_t *files, vyn_missing_files_t *other)
{
	// A list appended to itself is refused, since pushing into the vector being walked would
	// invalidate the loop's iterators.
	if (!files || !other || files == other)
		return;
	for (auto *file : other->files)
		files->files.push_back(copyFile(file));
}

size_t vyn_missing_files_count(vyn_missing_files_t *files)
{
	return files ? files->files.size() : 0;
}

vyn_missing_file_t *vyn_missing_files_get_file(vyn_missing_files_t *files, size_t index)
{
	return files && index < files->files.size() ? files->files[index] : nullptr;
}

const char *vyn_missing_file_get_path(vyn_missing_file_t *file)
{
	return file ? file->path.c_str() : nullptr;
}

const char *vyn_missing_file_get_source_name(vyn_missing_file_t *file)
{
	return file ? file->sourceName.c_str() : nullptr;
}

void vyn_missing_file_issue_callback(vyn_missing_file_t *file, const char *new_path)
{
	if (!file)
		return;
	// Takes a strong reference for the length of the update, released at the end; null when the
	// source is gone.
	vyn_source_t *source = vyn_weak_source_get_source(file->source);
	{
		Guard guard(graphLock());
		// Recorded before the checks below, so calls for a vanished source or an entry without a
		// key are counted too.
		callbackRecords().push_back({source, new_path ? new_path : ""});
	}
	if (!source)
		return;
	if (!file->key.empty()) {
		vyn_data_t *update = vyn_data_create();
		const char *path = new_path ? new_path : "";
		if (file->listIndex < 0) {
			vyn_data_set_string(update, file->key.c_str(), path);
		} else {
			// Rewrite (or drop, for "") the one entry of the list setting.
			vyn_data_array_t *old = vyn_data_get_array(source->settings, file->key.c_str());
			// A new list is built because the update replaces the whole setting. With listIndex 1
			// of three entries, 0 and 2 are passed on and 1 gets the new path; an empty path
			// leaves two entries.
			vyn_data_array_t *list = vyn_data_array_create();
			for (size_t i = 0; i < vyn_data_array_count(old); i++) {
				vyn_data_t *entry = vyn_data_array_item(old, i);
				if (int(i) == file->listIndex) {
					// The path is changed in a copy, which keeps the entry's other values.
					vyn_data_t *changed = copyData(entry);
					vyn_data_set_string(changed, "value", path);
					if (*path)
						vyn_data_array_push_back(list, changed);
					vyn_data_release(changed);
				} else {
					vyn_data_array_push_back(list, entry);
				}
				vyn_data_release(entry);
			}
			vyn_data_array_release(old);
			vyn_data_set_array(update, file->key.c_str(), list);
			vyn_data_array_release(list);
		}
		// The update holds only the rewritten key.
		vyn_source_update(source, update);
		vyn_data_release(update);
	}
	vyn_source_release(source);
}

vyn_missing_files_t *vyn_source_get_missing_files(const vyn_source_t *constSource)
{
	if (!constSource)
		return nullptr;
	auto *source = const_cast<vyn_source_t *>(constSource);
	auto *files = new vyn_missing_files;
	if (const auto &type = source->type) {
		vyn_data_t *settings = source->settings;
		// A type without a condition key is checked in every case; otherwise the named boolean
		// setting has to be on. The condition applies to the single path, not to the list below.
		const bool condition =
		    type->missingCondition.empty() || vyn_data_get_bool(settings, type->missingCondition.c_str());
		if (!type->missingKey.empty() && condition) {
			const char *path = vyn_data_get_string(settings, type->missingKey.c_str());
			// An empty path means no file was chosen, which does not count as missing.
			if (*path && !fileExists(path))
				files->files.push_back(makeFile(path, source, type->missingKey, -1));
		}
		if (!type->missingListKey.empty()) {
			vyn_data_array_t *list = vyn_data_get_array(settings, type->missingListKey.c_str());
			for (size_t i = 0; i < vyn_data_array_count(list); i++) {
				vyn_data_t *entry = vyn_data_array_item(list, i);
				const char *path = vyn_data_get_string(entry, "value");
				// The index is the position in the full setting, including entries that exist,
				// because the callback counts the same way.
				if (*path && !fileExists(path))
					files->files.push_back(makeFile(path, source, type->missingListKey, int(i)));
				vyn_data_release(entry);
			}
			vyn_data_array_release(list);
		}
	}
	Guard guard(graphLock());
	for (auto &[path, name] : source->injectedMissing) {
		auto *file = makeFile(path, source, "", -1);
		// makeFile fills in the source's own name, which the injected one replaces. The disk is
		// not checked for these entries.
		file->sourceName = name;
		files->files.push_back(file);
	}
	return files;
}
}
