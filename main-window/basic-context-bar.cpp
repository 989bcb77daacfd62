#include "main-window/vyn-basic.hpp"

// Stubs: replaced by the context bar.
void VYNBasic::UpdateContextBar(bool) {}
void VYNBasic::on_sourcePropertiesButton_clicked() {}
void VYNBasic::on_sourceFiltersButton_clicked() {}
void VYNBasic::on_sourceInteractButton_clicked() {}
void VYNBasic::ThemeChanged() {}
