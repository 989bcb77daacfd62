#pragma once

class BrowserCookieStore;
typedef struct config_data config_t;

// The process-wide cookie manager of the current profile's store; null until first needed.
BrowserCookieStore *PanelCookieManager();

// Opens the current profile's cookie store when the browser panel exists and none is open.
void InitPanelCookieManager();
// Flushes and closes the open cookie store.
void DestroyPanelCookieManager();
// Deletes every cookie of the open store.
void DeletePanelCookies();
// Copies the current profile's store for a duplicate: the new profile (newConfig) keeps the open
// store's identifier, the current profile continues with the copy.
void DuplicateCurrentCookieProfile(config_t *newConfig);
