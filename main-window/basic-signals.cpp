#include "main-window/vyn-basic.hpp"

// Stubs, replaced by the engine signal hookup.
void VYNBasic::InitVYNCallbacks() {}

void VYNBasic::InitPrimitives() {}

void VYNBasic::SourceCreated(void *, calldata_t *) {}
void VYNBasic::SourceRemoved(void *, calldata_t *) {}
void VYNBasic::SourceActivated(void *, calldata_t *) {}
void VYNBasic::SourceDeactivated(void *, calldata_t *) {}
void VYNBasic::SourceAudioActivated(void *, calldata_t *) {}
void VYNBasic::SourceAudioDeactivated(void *, calldata_t *) {}
void VYNBasic::SourceRenamed(void *, calldata_t *) {}
