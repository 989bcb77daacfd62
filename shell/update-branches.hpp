#pragma once

#include <QString>

#include <mutex>
#include <string>
#include <vector>

typedef struct config_data config_t;

// One update branch (channel) that the update framework may be allowed to offer.
struct UpdateBranch {
	QString name;
	QString displayName;
	QString description;
	bool isEnabled = false;
	bool isVisible = false;

	bool operator==(const UpdateBranch &) const = default;
};

// The built-in branch, always listed first.
UpdateBranch StableUpdateBranch();

// The branches of a branches file (a JSON array of objects) that are for this platform, in file
// order. On any error the error text says why and branches is left untouched.
void ParseUpdateBranches(const std::string &json, std::vector<UpdateBranch> &branches, std::string &error);

// Reads "vyn-studio/updates/branches.json"; true when it was read and gave at least one branch.
bool LoadCachedUpdateBranches(std::vector<UpdateBranch> &branches);

// The application's list of branches from the branches file. The UI thread and the update check
// use it at once, so every call holds its lock.
class UpdateBranchCache {
public:
	// "stable" first, then the file's branches; the cached file is read on the first call only.
	std::vector<UpdateBranch> ListUpdateBranches();
	// Takes the branches of a freshly fetched file; an invalid one keeps the old list.
	void ReplaceUpdateBranches(const std::string &json);

private:
	std::mutex mutex;
	std::vector<UpdateBranch> branchList;
	bool branchListLoaded = false;
};

// The run's one branch list.
UpdateBranchCache &AppUpdateBranches();

// branch comes preset to "stable". False only when General/UpdateBranch names a branch that is not
// listed; a listed one is used when enabled, otherwise branch stays "stable".
bool LookUpConfiguredBranch(config_t *global, UpdateBranchCache &branches, QString &branch);
