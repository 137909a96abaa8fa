#pragma once

class QColor;
class QColorDialog;

// Runs a colour dialog as both programs use it: it opens on *last, the colour
// picked last in this run; OK stores the pick in *last and returns true.
// Custom colours defined in the dialog are kept only when it closes with OK
// (Qt keeps them for the process either way, so a cancel puts them back).
bool pickColor(QColorDialog *dialog, QColor *last);
