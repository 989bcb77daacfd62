#pragma once

namespace Ui {
class VYNBasic;
}

// The pictures of the docks' buttons and actions, read when first drawn: the theme gives most
// of the buttons its own before the window shows.
void SetDockIcons(Ui::VYNBasic &ui);
