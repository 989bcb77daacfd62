#pragma once

#include <functional>
#include <string>

class QObject;
class QWidget;
typedef struct config_data config_t;

// Calls cb (display name, absolute path) for each collection file below
// "vyn-studio/basic/scenes", in listing order, until it returns false.
void EnumSceneCollections(const std::function<bool(const char *name, const char *path)> &cb);

// True when a collection with exactly that display name exists (case-sensitive).
bool SceneCollectionExists(const char *findName);

// The name prompt for a new or renamed collection: true with a new, unused name and file name
// (without ".json"); false when cancelled or when no file name can be made.
bool GetSceneCollectionName(QWidget *parent, std::string &name, std::string &file, const char *oldName = nullptr);

// The global configuration's Basic/name text, empty when unset.
const char *GlobalString(config_t *global, const char *name);

// The path ("file_name") of the collection or profile entry a menu action chose; empty when there
// is none, or when the entry is the current one (Basic/currentKey), which is checked again instead.
std::string ChosenMenuEntryPath(QObject *sender, config_t *global, const char *currentKey);
