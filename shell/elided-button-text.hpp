#pragma once

class QPushButton;

// Draws the button's text with its middle left out while the button is narrower than the text;
// the button keeps its whole text (for its accessible name and its callers) and gets it as tip.
void ElideButtonText(QPushButton *button);
