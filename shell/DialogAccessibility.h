#pragma once

// Lets screen readers meet the countdown's window as a dialog named by its title, and its icon
// as an image named for the stock icon it shows.
void installDialogAccessibility();
