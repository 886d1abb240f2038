#pragma once

class QScrollArea;

// Keeps the keyboard focus in sight: a scroll area that follows the focus scrolls to the
// widget inside it that takes the focus by Tab, Shift+Tab, a shortcut or the program
// (a sheet that opens, a row that keeps its focus), wherever the focus came from. Qt
// scrolls only for Tab pressed inside the area; Tab from a sidebar or a header into it
// would leave the focus out of view. A click never scrolls: what was clicked is in view,
// and moving it under the pointer would lose the click.
namespace ScrollToFocus {

// Makes `area` follow the focus for as long as it lives; nested areas each do their part.
void follow(QScrollArea *area);

} // namespace ScrollToFocus
